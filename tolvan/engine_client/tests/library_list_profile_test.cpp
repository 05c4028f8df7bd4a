/*
 * Tests how a LibraryList is written to and read from the [Libraries] section of a profile. Names
 * are stored under Library_0 onward, and the order of search type t under Order_(t-1). An order
 * value is a count followed by record numbers that start at 1, in rank order. Reading has to cope
 * with hand-edited values, and a list read back is then used to pass its orders on to a freshly
 * loaded one.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/testing/library_test_support.h"

namespace tolvan {

namespace {

using namespace librarian_testing;
using testing_support::TempDir;
using testing_support::WriteTextFile;

TEST(LibraryListProfile, SavedListReadsBackWithItsOrders) {
  TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  LibraryList list = LoadedList({Main(), Replicate(), User("a"), User("b")});
  // The records are baseref 1, twinref 2, a 3 and b 4 in the profile's numbering, so this order is
  // saved as "3 4 1 3": three libraries, then b, baseref, a.
  list.SetSelectionFromNames({"b", "baseref", "a"}, 2);
  list.SetSelectionFromNames({}, 4);
  list.SetSelectionFromNames({"a"}, 12);
  ASSERT_TRUE(list.SaveToProfile(profile));

  EXPECT_EQ(profile.GetString("Libraries", "Library_0", "?"), "baseref");
  EXPECT_EQ(profile.GetString("Libraries", "Library_3", "?"), "b");
  // All 127 name slots are written, the unused ones as empty strings. That is how a shorter list
  // wipes the names of a longer one saved earlier.
  EXPECT_TRUE(profile.HasKey("Libraries", "Library_126"));
  EXPECT_EQ(profile.GetString("Libraries", "Library_4", "?"), "");
  EXPECT_FALSE(profile.HasKey("Libraries", "Library_127"));
  EXPECT_EQ(profile.GetString("Libraries", "Order_1", ""), "3 4 1 3");
  EXPECT_EQ(profile.GetString("Libraries", "Order_3", ""), "0");
  EXPECT_EQ(profile.GetString("Libraries", "Order_7", ""), "2 1 2");
  EXPECT_EQ(profile.GetString("Libraries", "Order_11", ""), "1 3");
  EXPECT_FALSE(profile.HasKey("Libraries", "Order_12"));

  LibraryList read;
  read.LoadFromProfile(profile);
  ASSERT_EQ(read.size(), 4);
  for (int i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read.record(i).name, list.record(i).name);
    // Only names and orders are stored, so path and kind come back empty and 0.
    EXPECT_EQ(read.record(i).path, "");
    EXPECT_EQ(read.record(i).kind, 0);
    EXPECT_EQ(read.record(i).order, list.record(i).order) << i;
  }

  // A shorter list saved over it leaves no stale names behind.
  LoadedList({Main()}).SaveToProfile(profile);
  read.LoadFromProfile(profile);
  EXPECT_EQ(read.size(), 1);
}

TEST(LibraryListProfile, StartUpWithARepeatedLibraryInASavedOrder) {
  TempDir dir;
  WriteTextFile(dir / "tolvan.ini",
                "[Libraries]\r\nLibrary_0=baseref\r\nLibrary_1=twinref\r\nLibrary_2=mylib\r\nLibrary_3=\r\n"
                "Order_7=3 3 1 2\r\nOrder_0=1 1\r\n");
  platform::Profile profile(dir / "tolvan.ini");
  LibraryList saved;
  saved.LoadFromProfile(profile);
  EXPECT_TRUE(AllRanksDense(saved));
  // "3 3 1 2" is a count of 3, then records 3, 1 and 2.
  EXPECT_EQ(saved.ListSelectedNames(8), (std::vector<std::string>{"mylib", "baseref", "twinref"}));

  // The replicate library is gone from the folder.
  LibraryList current = LoadedList({Main(), User("mylib")});
  // twinref had rank 3 and has no record in the current list, so mylib and baseref keep ranks 1
  // and 2.
  saved.CopySearchOrderTo(current);
  LibrarySelection s;
  ASSERT_EQ(current.FillSelection(s, 8), 2);
  EXPECT_EQ(int32_t{s.positions[0]}, 1);  // mylib first
  EXPECT_EQ(int32_t{s.positions[1]}, 0);  // then the main library
  EXPECT_EQ(current.ListSelectedNames(1), std::vector<std::string>{"baseref"});
  // The file has no Order_1, so type 2 was read as empty, and the copy replaces the default order
  // of the current list with that.
  EXPECT_TRUE(current.ListSelectedNames(2).empty());
}

TEST(LibraryListProfile, BadValuesAreCutOrIgnored) {
  struct Case {
    const char* order4;  // the value of Order_3 (search type 4)
    const char* names;   // its order afterwards
  } cases[] = {
      {"0", ""},
      {"", ""},
      {"-3 1 2", ""},
      {"500 1", "r1"},            // count cut to 127; missing numbers read as 0 and are ignored
      {"3 2 9 1", "r2,r1"},       // 9 names no record
      {"4 0 -1 3 3", "r3"},       // 0, negative and repeated numbers take no rank
      {"2  3   1", "r3,r1"},      // extra blanks
      {"2 x 1", ""},              // reading stops at the first bad character
      {"1 2junk", "r2"},
  };
  // The first number is the count and limits how many of the following ones are used. In "3 2 9 1"
  // record 2 takes rank 1, 9 is dropped, and record 1 takes rank 2 rather than 3.
  for (const Case& c : cases) {
    TempDir dir;
    WriteTextFile(dir / "tolvan.ini",
                  std::string("[Libraries]\nLibrary_0=R1\nLibrary_1=r2\nLibrary_2=r3\nOrder_3=") + c.order4 + "\n");
    LibraryList list;
    list.LoadFromProfile(platform::Profile(dir / "tolvan.ini"));
    ASSERT_EQ(list.size(), 3);
    std::string names;
    for (const std::string& n : list.ListSelectedNames(4)) names += (names.empty() ? "" : ",") + n;
    EXPECT_EQ(names, c.names) << c.order4;
    EXPECT_TRUE(AllRanksDense(list)) << c.order4;
  }
}

TEST(LibraryListProfile, NamesEndAtTheFirstEmptyOne) {
  TempDir dir;
  WriteTextFile(dir / "tolvan.ini", "[Libraries]\nLibrary_0=a\nLibrary_1=\nLibrary_2=c\nOrder_0=2 1 3\n");
  LibraryList list;
  // Reading replaces the content, so this record must be gone afterwards.
  list.AddLibrary("/x", "stale", kLibraryKindMain);
  list.LoadFromProfile(platform::Profile(dir / "tolvan.ini"));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.record(0).name, "a");
  // "2 1 3" names records 1 and 3, but the list ended before "c", so only record 1 gets a rank.
  EXPECT_EQ(list.ListSelectedNames(1), std::vector<std::string>{"a"});

  LibraryList none;
  // A profile file that does not exist gives an empty list.
  none.LoadFromProfile(platform::Profile(dir / "missing.ini"));
  EXPECT_TRUE(none.empty());
}

}  // namespace

}  // namespace tolvan
