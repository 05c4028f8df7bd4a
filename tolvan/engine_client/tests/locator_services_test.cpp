/*
 * Checks what a spectrum locator, an identifier plus a library number, says about its source.
 * Numbers from 0 up index the library list, and there the identifier must be positive and the
 * index inside the list. Negative numbers mean in-memory sources, which need neither. The answers
 * depend on the list passed in, so a locator stored with one list has to be remapped by library
 * name before it is used with another.
 */
#include "tolvan/engine_client/locator_services.h"

#include <gtest/gtest.h>

#include "tolvan/testing/library_test_support.h"

namespace tolvan {

namespace {

using namespace librarian_testing;

SpectrumLocator SpectrumLocatorOf(int32_t id, int8_t library, uint8_t extra = 0) {
  SpectrumLocator l;
  l.id = id;
  l.library = library;
  l.extra = extra;
  return l;
}

TEST(LocatorServices, SourcesTagsAndDisplayNames) {
  LibraryList list = LoadedList({Main(), Replicate(), User("x"), User("mylib"), User("\xC3\xA9t\xC3\xA9")});
  // Flags are set on "mylib" alone, so the other rows show that they do not spill over to its
  // neighbours.
  list.record(3).flags = kLibraryReadOnly | kLibraryMsMsTree;

  // The tag is a fixed letter for the main, replicate and in-memory sources, and up to two
  // characters of the name for a user library. The display name does not look at the identifier:
  // {0, 0} is unknown with tag "?" and still shows "baseref". Numbers below -4 count as known but
  // have neither a tag nor a name.
  struct Case {
    SpectrumLocator locator;
    bool known;
    bool readOnly;
    bool tree;
    const char* tag;
    const char* display;
  } cases[] = {
      {SpectrumLocatorOf(5, 0), true, false, false, "M", "baseref"},
      {SpectrumLocatorOf(5, 1), true, false, false, "R", "twinref"},
      {SpectrumLocatorOf(5, 2), true, false, false, "x", "x"},  // one-character name
      {SpectrumLocatorOf(5, 3), true, true, true, "my", "mylib"},
      {SpectrumLocatorOf(5, 4), true, false, false, "\xC3\xA9t", "\xC3\xA9t\xC3\xA9"},  // characters, not bytes
      {SpectrumLocatorOf(0, 0), false, false, false, "?", "baseref"},   // no spectrum
      {SpectrumLocatorOf(-7, 3), false, false, false, "?", "mylib"},
      {SpectrumLocatorOf(5, 5), false, false, false, "?", ""},          // past the list
      {SpectrumLocatorOf(5, -1), true, false, false, "E", "Spec. Edit"},
      {SpectrumLocatorOf(5, -2), true, false, false, "A", "Text File"},
      {SpectrumLocatorOf(0, -3), true, false, false, "H", "History"},
      {SpectrumLocatorOf(5, -4), true, false, false, "L", "Spec. List"},
      {SpectrumLocatorOf(5, -5), true, false, false, "?", ""},
      {SpectrumLocatorOf(5, -128), true, false, false, "?", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.locator.id << " library " << int(c.locator.library));
    EXPECT_EQ(IsKnownSource(c.locator, list), c.known);
    EXPECT_EQ(IsInReadOnlyLibrary(c.locator, list), c.readOnly);
    EXPECT_EQ(IsInMsMsTreeLibrary(c.locator, list), c.tree);
    EXPECT_EQ(GetLibraryTag(c.locator, list), c.tag);
    EXPECT_EQ(GetLibraryDisplayName(list, c.locator), c.display);
  }
  EXPECT_TRUE(IsInUserLibrary(SpectrumLocatorOf(1, 2), list));
  EXPECT_FALSE(IsInUserLibrary(SpectrumLocatorOf(1, 0), list));
  EXPECT_TRUE(IsInBaserefLibrary(SpectrumLocatorOf(1, 0), list));
  EXPECT_TRUE(IsInReplicateLibrary(SpectrumLocatorOf(1, 1), list));

  // The tag of a library whose record is of no library kind (read from the profile).
  LibraryList profileList;
  // Kind 0 makes the source unknown even though the index and the identifier are both valid.
  profileList.AddLibrary("", "plain", 0);
  EXPECT_EQ(GetLibraryTag(SpectrumLocatorOf(1, 0), profileList), "?");
  EXPECT_FALSE(IsKnownSource(SpectrumLocatorOf(1, 0), profileList));
}

TEST(LocatorServices, MainLibraryAndLibrariesByName) {
  // With no main library the answer is -1, which as a library number would mean an in-memory
  // source, so callers have to test for it.
  EXPECT_EQ(FindBaserefLibrary(LoadedList({User("a"), User("b")})), -1);
  const LibraryList list = LoadedList({User("a"), Replicate(), Main(), User("kesp_ri")});
  EXPECT_EQ(FindBaserefLibrary(list), 2);
  // Names are compared without regard to case, and the display names of in-memory sources can be
  // matched in the same way.
  EXPECT_TRUE(IsInNamedLibrary(list, SpectrumLocatorOf(1, 3), "KESP_RI"));
  EXPECT_FALSE(IsInNamedLibrary(list, SpectrumLocatorOf(1, 0), "KESP_RI"));
  EXPECT_TRUE(IsInNamedLibrary(list, SpectrumLocatorOf(1, -4), "spec. list"));
  EXPECT_FALSE(IsInNamedLibrary(list, SpectrumLocatorOf(1, 9), ""));  // a library the list lacks names nothing
  EXPECT_FALSE(IsInReplicateLibrary(SpectrumLocatorOf(0, 1), list));    // no identifier
  EXPECT_FALSE(IsInReplicateLibrary(SpectrumLocatorOf(1, -1), list));
}

// Both the name and the flag are required: "kesp_msms" without the flag fails, and so does "msms"
// with it.
TEST(LocatorServices, TandemTreeLibraryIsFoundByName) {
  LibraryList list = LoadedList({Main(), User("kesp_msms")});
  EXPECT_FALSE(HasMsMsTreeLibrary(list));
  list.record(1).flags = kLibraryMsMsTree;
  EXPECT_TRUE(HasMsMsTreeLibrary(list));
  LibraryList other = LoadedList({Main(), User("msms")});
  other.record(1).flags = kLibraryMsMsTree;
  EXPECT_FALSE(HasMsMsTreeLibrary(other));
}

TEST(LocatorServices, StoredLocatorsFollowTheirLibraryByName) {
  // Library "b" has index 3 in the stored list and 1 in the current one, where it is spelled "B";
  // the locator {11, 3} must become {11, 1} and keep its extra byte.
  const LibraryList stored = LoadedList({Main(), Replicate(), User("a"), User("b")});
  const LibraryList current = LoadedList({Main(), User("B"), User("c")});  // replicate and "a" gone

  struct Case {
    SpectrumLocator before;
    bool mapped;
    SpectrumLocator after;
  } cases[] = {
      {SpectrumLocatorOf(10, 0, 9), true, SpectrumLocatorOf(10, 0, 9)},
      {SpectrumLocatorOf(11, 3, 9), true, SpectrumLocatorOf(11, 1, 9)},   // b moved from 3 to 1
      {SpectrumLocatorOf(12, 1, 9), false, SpectrumLocatorOf(0, 0, 0)},   // library gone
      {SpectrumLocatorOf(13, 2, 9), false, SpectrumLocatorOf(0, 0, 0)},
      {SpectrumLocatorOf(14, 4, 9), false, SpectrumLocatorOf(0, 0, 0)},   // beyond the stored list
      {SpectrumLocatorOf(15, -2, 9), false, SpectrumLocatorOf(0, 0, 0)},  // in-memory spectra do not survive
  };
  for (const Case& c : cases) {
    SpectrumLocator l = c.before;
    l.padding[0] = 0x5A;
    EXPECT_EQ(RemapLocatorLibrary(stored.records(), l, current), c.mapped) << c.before.id;
    // When the library cannot be found the whole locator is cleared. With identifier 0 it is no
    // known source, so it cannot point at an unrelated spectrum in library 0.
    EXPECT_EQ(l.id, c.after.id) << c.before.id;
    EXPECT_EQ(l.extra, c.after.extra) << c.before.id;
    EXPECT_EQ(l.library, c.after.library) << c.before.id;
  }
}

}  // namespace

}  // namespace tolvan
