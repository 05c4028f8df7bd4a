/*
 * Tests the LibraryList in memory: loading it from discovery entries, setting and copying search
 * orders, adding and removing libraries, and listing names. Most tests build a list with
 * LoadedList, change it, and compare names joined by commas. Each record holds one rank for each
 * of the twelve search types, where 0 means that the type does not search it. Ranks start at 1 and
 * must stay without gaps through every change, which AllRanksDense checks after the operations
 * that could open one.
 */
#include "tolvan/engine_client/library_list.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan/testing/library_test_support.h"

namespace tolvan {

namespace {

using namespace librarian_testing;

// The comma goes before each name but the first, so an empty list gives an empty string.
std::string CommaJoined(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
  return text;
}

// Gives the names in record order, which is independent of the rank order that ListSelectedNames
// follows.
std::string RecordNames(const LibraryList& list) {
  std::vector<std::string> names;
  for (const LibraryRecord& r : list.records()) names.push_back(r.name);
  return CommaJoined(names);
}

// By default a type searches the main library alone. Type 8 adds the replicate library, and can
// also have it without a main one. User libraries are listed but get no rank until an order is
// set.
TEST(LibraryList, LoadsWhatDiscoveryFoundWithDefaultOrders) {
  // The orders text has one part per search type, divided by '|', with '-' for a type that
  // searches nothing.
  struct Case {
    const char* what;
    std::vector<DiscoveredLibrary> entries;
    const char* records;
    const char* orders;  // types 1..12
    const char* failed;
  } cases[] = {
      {"main, replicate and two user libraries",
       {Main("BASEREF"), Replicate("TWINREF"), User("Alpha"), User("beta")},
       "baseref,twinref,alpha,beta",
       "baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref,twinref|baseref|baseref|baseref|baseref",
       ""},
      {"no main library: the replicate library alone for the spectrum search",
       {Replicate(), User("mine")},
       "twinref,mine",
       "-|-|-|-|-|-|-|twinref|-|-|-|-",
       ""},
      {"statuses: partly working listed, failed and bad names reported, no library skipped",
       {Main(), User("part", kDiscoveredPartlyWorking), User("broken", kDiscoveredFailedTest),
        User("notlib", kDiscoveredNoLibrary), User("badname", kDiscoveredUnusableName)},
       "baseref,part",
       "baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref",
       "broken,badname"},
      {"folder names that differ only in case give one library",
       {Main(), User("MyLib"), User("mylib")},
       "baseref,mylib",
       "baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref",
       ""},
      {"an entry of a kind discovery does not give is skipped",
       {Main(), DiscoveredLibrary{"odd", "/libs/odd", 0, 3}},
       "baseref",
       "baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref|baseref",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedDiscovery discovery{c.entries};
    LibraryList list;
    // A load replaces the list, so this record must not show up in any of the expected texts.
    list.AddLibrary("/old", "stale", kLibraryKindUser);
    std::vector<std::string> failed;
    EXPECT_TRUE(list.LoadFromFolder("/work/dir", "/libs", failed, discovery.Function()));
    EXPECT_EQ(RecordNames(list), c.records);
    EXPECT_EQ(AllOrders(list), c.orders);
    // An entry with kDiscoveredNoLibrary is dropped silently; only the failed test and the
    // unusable name are reported.
    EXPECT_EQ(CommaJoined(failed), c.failed);
    EXPECT_TRUE(AllRanksDense(list));
    EXPECT_EQ(discovery.askedFolder, "/libs");
    // The log path handed to discovery is the work folder plus a fixed file name.
    EXPECT_EQ(discovery.askedLog, "/work/dir/TOLVAN20.WRN");
  }
}

TEST(LibraryList, RecordsKeepPathKindAndLowerCaseName) {
  const LibraryList list = LoadedList({Main("BASEREF"), Replicate("TwinRef"), User("\xC3\x89tudes")});  // Études
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list.record(0), (LibraryRecord("/libs/BASEREF", "baseref", kLibraryKindMain)));
  EXPECT_EQ(list.record(1).path, "/libs/TwinRef");
  EXPECT_EQ(list.record(1).kind, kLibraryKindReplicate);
  // Lowering reaches beyond ASCII: C3 89 (É) becomes C3 A9 (é).
  EXPECT_EQ(list.record(2).name, "\xC3\xA9tudes");
  EXPECT_EQ(list.record(2).kind, kLibraryKindUser);
  EXPECT_EQ(list.record(2).flags, 0);
}

TEST(LibraryList, NothingDiscoveredGivesAnEmptyList) {
  // Covers both ways to end up with nothing: discovery itself returns false, or it succeeds but
  // its one entry cannot be listed. In both cases the old record must go.
  for (bool discoveryResult : {false, true}) {
    FixedDiscovery discovery{{}, discoveryResult};
    if (discoveryResult) discovery.entries = {User("broken", kDiscoveredFailedTest)};
    LibraryList list;
    list.AddLibrary("/old", "stale", kLibraryKindMain);
    std::vector<std::string> failed;
    EXPECT_FALSE(list.LoadFromFolder("/work", "/libs", failed, discovery.Function()));
    EXPECT_TRUE(list.empty());
  }
  LibraryList list;
  std::vector<std::string> failed;
  // Without a discovery function to call, the load returns false.
  EXPECT_FALSE(list.LoadFromFolder("/work", "/libs", failed, LibraryDiscovery()));
}

TEST(LibraryList, HoldsAtMost127Libraries) {
  std::vector<DiscoveredLibrary> entries{Main()};
  // Counting from 1000 gives every name four digits, so text order and number order agree.
  for (int i = 0; i < 130; ++i) entries.push_back(User("u" + std::to_string(1000 + i)));
  LibraryList list = LoadedList(entries);
  EXPECT_EQ(list.size(), kLibraryListCapacity);
  // 131 entries are offered and 127 kept. Record 0 is the main library and record 1 is u1000, so
  // record 126 is u1125.
  EXPECT_EQ(list.record(126).name, "u1125");
  EXPECT_FALSE(list.AddLibrary("/x", "one more", kLibraryKindUser));
  EXPECT_EQ(list.size(), kLibraryListCapacity);

  LibraryList scanned = LoadedList({User("fresh")});
  // A full list takes in nothing, and the name that found no room is not returned as added.
  EXPECT_TRUE(list.AddNewUserLibraries(scanned).empty());
  EXPECT_EQ(list.size(), kLibraryListCapacity);
}

TEST(LibraryList, SettingAnOrderFromNamesLeavesNoGap) {
  LibraryList list = LoadedList({Main(), Replicate(), User("a"), User("b")});
  // Names match without regard to case, and the first mention decides the rank. "nosuch" and the
  // repeated "b" and "BASEREF" use up no rank, so b, baseref and a get 1, 2 and 3.
  list.SetSelectionFromNames({"B", "nosuch", "baseref", "b", "A", "BASEREF"}, 4);
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(4)), "b,baseref,a");
  EXPECT_EQ(list.record(3).Position(4), 1);
  EXPECT_EQ(list.record(0).Position(4), 2);
  EXPECT_EQ(list.record(2).Position(4), 3);
  // A library that is not named loses its place in this type.
  EXPECT_EQ(list.record(1).Position(4), 0);
  EXPECT_TRUE(AllRanksDense(list));
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(8)), "baseref,twinref");  // other types untouched

  list.SetSelectionFromNames({}, 4);
  EXPECT_TRUE(list.ListSelectedNames(4).empty());
  // Valid types run from 1 to 12, so 13 and 0 test both edges.
  list.SetSelectionFromNames({"a"}, 13);  // no such type: nothing changes
  list.SetSelectionFromNames({"a"}, 0);
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(1)), "baseref");
}

TEST(LibraryList, RemovingALibraryClosesTheGapsOfEveryOrder) {
  LibraryList list = LoadedList({Main(), Replicate(), User("a"), User("b")});
  // The three orders put "a" in the middle, at the front and nowhere, so its removal has to close
  // a gap in type 2, move twinref up in type 5 and leave type 9 as it is.
  list.SetSelectionFromNames({"baseref", "a", "b"}, 2);
  list.SetSelectionFromNames({"a", "twinref"}, 5);
  list.SetSelectionFromNames({"b", "baseref"}, 9);

  EXPECT_FALSE(list.RemoveByName("nosuch"));
  EXPECT_EQ(list.size(), 4);
  EXPECT_TRUE(list.RemoveByName("A"));
  EXPECT_EQ(RecordNames(list), "baseref,twinref,b");
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(2)), "baseref,b");
  // "b" also moved from record 3 to record 2, so indexes held from before a removal no longer fit.
  EXPECT_EQ(list.record(2).Position(2), 2);  // was 3
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(5)), "twinref");
  EXPECT_EQ(list.record(1).Position(5), 1);
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(9)), "b,baseref");
  EXPECT_TRUE(AllRanksDense(list));
}

TEST(LibraryList, SavedOrdersCarryOverByName) {
  LibraryList saved = LoadedList({Main(), Replicate(), User("mylib"), User("gone")});
  // "gone" sits between two libraries that stay, so baseref has to move up from rank 3 to 2 in the
  // copy.
  saved.SetSelectionFromNames({"mylib", "gone", "baseref"}, 8);
  saved.SetSelectionFromNames({"gone"}, 2);

  // The replicate library and "gone" have disappeared, "newlib" and "other" are new.
  LibraryList current = LoadedList({Main(), User("MyLib"), User("newlib"), User("other")});
  saved.CopySearchOrderTo(current);
  EXPECT_EQ(CommaJoined(current.ListSelectedNames(8)), "mylib,baseref");
  // Type 2 searched only "gone". It ends up empty and does not fall back to the default order.
  EXPECT_TRUE(current.ListSelectedNames(2).empty());
  EXPECT_EQ(CommaJoined(current.ListSelectedNames(4)), "baseref");
  // Copying changes orders only; all three user libraries stay in the list.
  EXPECT_EQ(current.ListNamesByKind(kLibraryKindUser, 0).size(), 3u);
  for (int t = 1; t <= kSearchTypeCount; ++t) EXPECT_EQ(current.record(2).Position(t), 0) << t;  // new: not searched
  EXPECT_TRUE(AllRanksDense(current));

  // A main library that is new since the last save is not searched either.
  LibraryList withoutMain = LoadedList({User("mylib")});
  withoutMain.SetSelectionFromNames({"mylib"}, 8);
  LibraryList later = LoadedList({Main(), User("mylib")});
  withoutMain.CopySearchOrderTo(later);
  // The saved list is not empty, so it overrides the defaults: baseref had no saved rank and gets
  // none in any type.
  EXPECT_EQ(AllOrders(later), "-|-|-|-|-|-|-|mylib|-|-|-|-");

  // First start: nothing saved, the defaults stay.
  LibraryList fresh = LoadedList({Main(), Replicate()});
  // An empty source is the exception: copying from it must not clear the target's orders.
  LibraryList().CopySearchOrderTo(fresh);
  EXPECT_EQ(CommaJoined(fresh.ListSelectedNames(8)), "baseref,twinref");
}

TEST(LibraryList, RepeatedNamesInASavedListTakeOneRank) {
  // Two saved records of one name (a hand-edited profile) point at one library.
  LibraryList saved;
  saved.AddLibrary("", "mylib", 0);
  saved.AddLibrary("", "baseref", 0);
  // AddLibrary accepts a name that is already there in another case, which lets the test build the
  // repeated record.
  saved.AddLibrary("", "MYLIB", 0);
  saved.record(0).SetPosition(8, 1);
  saved.record(1).SetPosition(8, 2);
  saved.record(2).SetPosition(8, 3);
  LibraryList current = LoadedList({Main(), User("mylib")});
  saved.CopySearchOrderTo(current);
  // mylib keeps rank 1 from its first record. The saved rank 3 leads to the same library and is
  // ignored.
  EXPECT_EQ(CommaJoined(current.ListSelectedNames(8)), "mylib,baseref");
  EXPECT_TRUE(AllRanksDense(current));
}

TEST(LibraryList, NewUserLibrariesAreAppended) {
  LibraryList list = LoadedList({Main(), User("a")});
  list.SetSelectionFromNames({"a"}, 3);
  LibraryList scanned = LoadedList({Main(), Replicate(), User("A"), User("b"), User("c")});
  // Ranks set in the scanned list must not travel with the new libraries; type 5 is checked for
  // this below.
  scanned.SetSelectionFromNames({"c", "b"}, 5);
  const std::vector<std::string> added = list.AddNewUserLibraries(scanned);
  // "A" is already known as "a", and the main and replicate libraries are passed over because only
  // user libraries are added.
  EXPECT_EQ(CommaJoined(added), "b,c");
  EXPECT_EQ(RecordNames(list), "baseref,a,b,c");
  EXPECT_EQ(list.record(2).path, "/libs/b");
  EXPECT_EQ(list.record(2).kind, kLibraryKindUser);
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(3)), "a");
  for (int t = 1; t <= kSearchTypeCount; ++t) {  // new libraries are searched by no type
    EXPECT_EQ(list.record(2).Position(t), 0) << t;
    EXPECT_EQ(list.record(3).Position(t), 0) << t;
  }
  EXPECT_EQ(CommaJoined(list.ListSelectedNames(5)), "baseref");
  // A second run finds every name present, so repeating the call is harmless to the list.
  EXPECT_TRUE(list.AddNewUserLibraries(scanned).empty());
}

TEST(LibraryList, NameListsByKindFlagsAndSearchType) {
  LibraryList list = LoadedList({Main(), Replicate(), User("u1"), User("u2"), User("u3")});
  // Flags are set by hand so that types 10, 11 and 12 each have a different set of libraries to
  // find.
  list.record(1).flags = kLibraryRegistrySearch;
  list.record(2).flags = kLibraryRegistrySearch | kLibraryExactMassSearch | kLibraryReadOnly;
  list.record(3).flags = kLibraryPrecursorSearch;
  list.record(0).flags = kLibraryExactMassSearch;

  // These are the libraries a type could search, not the ones ranked for it. Types 0 to 9 choose
  // by kind: 0 takes the main library only, and 3, 5, 7 and 8 also take the replicate one. Types
  // 10 to 12 choose by flag whatever the kind, so 11 gives the main library and u1. Numbers
  // outside the range give no names.
  struct Case {
    int searchType;
    const char* names;
  } cases[] = {
      {0, "baseref"},
      {1, "baseref,u1,u2,u3"},
      {2, "baseref,u1,u2,u3"},
      {3, "baseref,twinref,u1,u2,u3"},
      {4, "baseref,u1,u2,u3"},
      {5, "baseref,twinref,u1,u2,u3"},
      {6, "baseref,u1,u2,u3"},
      {7, "baseref,twinref,u1,u2,u3"},
      {8, "baseref,twinref,u1,u2,u3"},
      {9, "baseref,u1,u2,u3"},
      {10, "twinref,u1"},
      {11, "baseref,u1"},
      {12, "u2"},
      {13, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommaJoined(list.ListNamesForSearchType(c.searchType)), c.names) << c.searchType;

  // u1 is left out because it carries kLibraryReadOnly.
  EXPECT_EQ(CommaJoined(list.ListWritableUserLibraries()), "u2,u3");
  // The second argument is a flag the library must have: twinref fits the kind mask but lacks the
  // flag.
  EXPECT_EQ(CommaJoined(list.ListNamesByKind(kLibraryKindUser | kLibraryKindReplicate, kLibraryReadOnly)), "u1");

  // With the kind mask exactly "main", each name goes to the front.
  LibraryList twoMains;
  twoMains.AddLibrary("/a", "first", kLibraryKindMain);
  twoMains.AddLibrary("/b", "user", kLibraryKindUser);
  twoMains.AddLibrary("/c", "second", kLibraryKindMain);
  EXPECT_EQ(CommaJoined(twoMains.ListNamesByKind(kLibraryKindMain, 0)), "second,first");
  EXPECT_EQ(CommaJoined(twoMains.ListNamesByKind(kLibraryKindMain | kLibraryKindUser, 0)), "first,user,second");
}

TEST(LibraryList, FindsNamesWithoutCase) {
  const LibraryList list = LoadedList({Main(), User("\xC3\x89tudes")});
  EXPECT_EQ(list.FindByName("BASEREF"), 0);
  EXPECT_EQ(list.FindByName("\xC3\xA9TUDES"), 1);
  // The whole name has to match; a leading part of it is not enough.
  EXPECT_EQ(list.FindByName("base"), -1);
  EXPECT_EQ(list.FindByName(""), -1);
}

TEST(LibraryList, ReadOnlyMarksAndTheTandemLibrary) {
  testing_support::TempDir dir;
  for (const char* name : {"KESP_MSMS", "notree", "other"}) std::filesystem::create_directory(dir / name);
  testing_support::WriteTextFile(dir / "KESP_MSMS" / "tree.txt", "Root\n");
  testing_support::WriteTextFile(dir / "other" / "tree.txt", "Root\n");
  LibraryList list;
  // The tree flag needs two things, the name kesp_msms and a tree.txt in the library's folder. The
  // records here cover both together, neither, and the file alone.
  list.AddLibrary((dir / "KESP_MSMS").string(), "KESP_MSMS", kLibraryKindUser);
  list.AddLibrary((dir / "notree").string(), "kesp_msms_copy", kLibraryKindUser);
  list.AddLibrary((dir / "other").string(), "other", kLibraryKindUser);
  list.AddLibrary((dir / "main").string(), "baseref", kLibraryKindMain);

  // -1 and 4 lie just outside the four records and must be ignored.
  for (int i : {-1, 0, 1, 2, 3, 4}) list.MarkReadOnlyLibrary(i);
  EXPECT_EQ(list.record(0).flags, kLibraryReadOnly | kLibraryMsMsTree);  // name stored in lower case
  EXPECT_EQ(list.record(1).flags, kLibraryReadOnly);
  EXPECT_EQ(list.record(2).flags, kLibraryReadOnly);  // a tree text, but not the tandem library
  EXPECT_EQ(list.record(3).flags, 0);                 // only user libraries are marked

  // The remaining combination: the right name, but a folder without tree.txt.
  LibraryList noTree;
  noTree.AddLibrary((dir / "notree").string(), "kesp_msms", kLibraryKindUser);
  noTree.MarkReadOnlyLibrary(0);
  EXPECT_EQ(noTree.record(0).flags, kLibraryReadOnly);
}

}  // namespace

}  // namespace tolvan
