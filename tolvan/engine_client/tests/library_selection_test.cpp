/*
 * Checks how a library list turns into the packed selection block that goes to the engine. For a
 * search, the names chosen for a search type become ranks on the records, and the block gets list
 * indexes and kinds in rank order with no gaps. For registration, the block gets every library in
 * list order plus narrow texts for the paths and the working folder. Those texts belong to a
 * separate owner object that must outlive the use of the block. Several tests fill the block with
 * garbage first, so that unused slots are shown to be cleared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/library_records_stream.h"
#include "tolvan/testing/library_test_support.h"

namespace tolvan {

namespace {

using namespace librarian_testing;

// Fields of the packed selection, read by value (a reference to them may be misaligned).
const char* Paths(const LibrarySelection& s) { return s.paths; }
const char* Extra(const LibrarySelection& s) { return s.extra; }
int32_t Count(const LibrarySelection& s) { return s.count; }

// "index:kind" for each filled position, then the count.
std::string Slots(const LibrarySelection& s) {
  std::string text;
  for (int p = 0; p < s.count; ++p) text += std::to_string(s.positions[p]) + ":" + std::to_string(s.kinds[p]) + " ";
  return text + "n=" + std::to_string(s.count);
}

// Checks the slots from the given position up to the capacity, and two of the reserved entries.
bool RestIsZero(const LibrarySelection& s, int from) {
  for (int p = from; p < kSelectionCapacity; ++p) {
    if (s.positions[p] != 0 || s.kinds[p] != 0) return false;
  }
  return s.reserved[0] == 0 && s.reserved[3] == 0;
}

TEST(LibrarySelection, EachSearchTypeGetsItsOrder) {
  // The indexes are 0 main, 1 replicate, 2 "a" and 3 "b"; the kinds appear in the texts below as 1
  // main, 2 user and 4 replicate. Type 2 with "b" before "baseref" therefore reads "3:2 0:1".
  LibraryList list = LoadedList({Main(), Replicate(), User("a"), User("b")});
  list.SetSelectionFromNames({"b", "baseref"}, 2);
  // An empty choice is kept as empty; it does not bring back the default.
  list.SetSelectionFromNames({}, 4);
  list.SetSelectionFromNames({"a", "twinref", "b", "baseref"}, 5);
  list.SetSelectionFromNames({"a"}, 12);

  // Types that were given no names show the defaults: the main library alone, except for type 8.
  const char* expected[kSearchTypeCount] = {
      "0:1 n=1",          // 1 names
      "3:2 0:1 n=2",      // 2 formula
      "0:1 n=1",          // 3
      "n=0",              // 4 nothing chosen
      "2:2 1:4 3:2 0:1 n=4",
      "0:1 n=1",
      "0:1 n=1",
      "0:1 1:4 n=2",      // 8: main, then replicate
      "0:1 n=1",
      "0:1 n=1",
      "0:1 n=1",
      "2:2 n=1",
  };
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    LibrarySelection s;
    std::memset(&s, 0xAB, sizeof s);  // whatever was there before
    const int n = list.FillSelection(s, t);
    EXPECT_EQ(Slots(s), expected[t - 1]) << "type " << t;
    EXPECT_EQ(n, Count(s));
    EXPECT_TRUE(RestIsZero(s, n)) << "type " << t;
    EXPECT_EQ(Paths(s), nullptr);
    EXPECT_EQ(Extra(s), nullptr);
  }
  // Types run from 1 to 12, so 13 and 0 select nothing.
  LibrarySelection none;
  EXPECT_EQ(list.FillSelection(none, 13), 0);
  EXPECT_EQ(list.FillSelection(none, 0), 0);
}

TEST(LibrarySelection, RanksReadFromOutsideNeverLeaveAnEmptySlot) {
  // Records as a damaged hit-list file may hold them: a repeated rank, a gap, a rank past the
  // capacity and a negative one.
  std::vector<LibraryRecord> records(5);
  // The two libraries with rank 2 keep their list order and 5 follows, so the three fill slots 0
  // to 2 without a gap. Ranks 500 and -1 count as not chosen.
  const int32_t ranks[] = {2, 2, 5, 500, -1};
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].name = "lib" + std::to_string(i);
    records[i].order.fill(ranks[i]);
  }
  OutStream out;
  WriteLibraryRecords(out, records);
  std::vector<LibraryRecord> read;
  InStream in(out.bytes());
  ReadLibraryRecords(in, read);
  ASSERT_TRUE(in.good());
  LibraryList list;
  for (const LibraryRecord& r : read) {
    list.AddLibrary(r.path, r.name, kLibraryKindUser);
    // AddLibrary takes no ranks, so the ones read are put on the new record afterwards.
    list.record(list.size() - 1).order = r.order;
  }
  LibrarySelection s;
  EXPECT_EQ(list.FillSelection(s, 8), 3);
  EXPECT_EQ(Slots(s), "0:2 1:2 2:2 n=3");
  EXPECT_EQ(list.ListSelectedNames(8), (std::vector<std::string>{"lib0", "lib1", "lib2"}));
}

TEST(LibrarySelection, FullListFillsPositions1To127) {
  std::vector<DiscoveredLibrary> entries{Main()};
  // Adding 1000 gives every name four digits, so sorting by name agrees with sorting by number.
  for (int i = 1; i < kLibraryListCapacity; ++i) entries.push_back(User("u" + std::to_string(1000 + i)));
  LibraryList list = LoadedList(entries);
  std::vector<std::string> names = list.ListNamesByKind(kLibraryKindUser, 0);
  names.insert(names.begin(), "baseref");
  // Reversed, so that slot 0 must hold the last index, 126, and the main library moves to slot
  // 126; an order left as listed would fail.
  std::reverse(names.begin(), names.end());
  list.SetSelectionFromNames(names, 3);
  LibrarySelection s;
  EXPECT_EQ(list.FillSelection(s, 3), 127);
  EXPECT_EQ(int32_t{s.positions[0]}, 126);
  EXPECT_EQ(int32_t{s.positions[126]}, 0);
  EXPECT_EQ(s.kinds[126], kLibraryKindMain);
  EXPECT_EQ(int32_t{s.positions[127]}, 0);  // the last slot stays empty
  EXPECT_EQ(s.kinds[127], 0);
}

TEST(LibraryRegistration, PathsAndWorkingFolderAsNarrowTexts) {
  LibraryList list;
  list.AddLibrary("/libs/BASEREF", "baseref", kLibraryKindMain);
  list.AddLibrary("/libs/twinref", "twinref", kLibraryKindReplicate);
  list.AddLibrary("/libs/caf\xC3\xA9", "caf\xC3\xA9", kLibraryKindUser);  // café
  list.SetSelectionFromNames({"caf\xC3\xA9"}, 8);  // search orders play no part

  LibrarySelection s;
  std::memset(&s, 0xAB, sizeof s);
  RegistrationTexts texts = list.FillRegistrationRequest(s, "/work/d\xC3\xA9j\xC3\xA0");  // déjà
  EXPECT_TRUE(texts.complete());
  EXPECT_EQ(Slots(s), "0:1 1:4 2:2 n=3");
  EXPECT_TRUE(RestIsZero(s, 3));
  ASSERT_NE(Paths(s), nullptr);
  ASSERT_NE(Extra(s), nullptr);
  // The block holds the owner's own pointers, not copies.
  EXPECT_EQ(Paths(s), texts.paths());
  EXPECT_EQ(Extra(s), texts.workingFolder());
  // Every path ends with a carriage return, the last one too, and each accented letter is one
  // byte.
  EXPECT_STREQ(s.paths, "/libs/BASEREF\r/libs/twinref\r/libs/caf\xE9\r");
  EXPECT_STREQ(s.extra, "/work/d\xE9j\xE0");

  // The owner can be moved to whoever sends the request; the texts stay where they are.
  RegistrationTexts moved = std::move(texts);
  EXPECT_EQ(moved.paths(), Paths(s));
  EXPECT_STREQ(s.paths, "/libs/BASEREF\r/libs/twinref\r/libs/caf\xE9\r");
}

TEST(LibraryRegistration, EmptyListAndUnrepresentablePaths) {
  LibraryList empty;
  LibrarySelection s;
  RegistrationTexts texts = empty.FillRegistrationRequest(s, "/work");
  // With no libraries the path text is empty but still a valid string, and the working folder is
  // sent all the same.
  EXPECT_EQ(Count(s), 0);
  EXPECT_STREQ(s.paths, "");
  EXPECT_STREQ(s.extra, "/work");

  LibraryList list;
  list.AddLibrary("/libs/\xD0\x96", "zhe", kLibraryKindUser);  // Cyrillic: not in Windows-1252
  list.AddLibrary("/libs/line\rbreak", "broken", kLibraryKindUser);
  list.AddLibrary("/libs/fine", "fine", kLibraryKindUser);
  RegistrationTexts partial = list.FillRegistrationRequest(s, "/work/\xE2\x82\xAC");  // the euro sign is in it
  EXPECT_FALSE(partial.complete());
  // The failing libraries are reported by name in list order. A carriage return inside a path
  // counts as a failure because it would split that path into two entries.
  EXPECT_EQ(partial.unrepresentable, (std::vector<std::string>{"zhe", "broken"}));
  EXPECT_STREQ(s.paths, "/libs/?\r/libs/line?break\r/libs/fine\r");  // still one line per library
  EXPECT_STREQ(s.extra, "/work/\x80");
  EXPECT_EQ(Count(s), 3);
}

}  // namespace

}  // namespace tolvan
