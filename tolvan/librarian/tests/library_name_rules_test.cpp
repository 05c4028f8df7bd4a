// The names the library pick and create dialogs accept.

#include "tolvan/librarian/library_name_rules.h"

#include <gtest/gtest.h>

#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

// Builds the list the tests check names against: four fixed libraries at indexes 0 to 3, then
// `userCount` writable user libraries named u0, u1 and so on. The fixed four count towards the
// capacity, so a caller that wants a full list passes the capacity less four.
LibraryList Libraries(int userCount) {
  LibraryList list;
  list.AddLibrary("/libs/BASEREF", "BASEREF", kLibraryKindMain);
  list.AddLibrary("/libs/TWINREF", "TWINREF", kLibraryKindReplicate);
  list.AddLibrary("/libs/MyLib", "MyLib", kLibraryKindUser);
  list.AddLibrary("/libs/Frozen", "Frozen", kLibraryKindUser);
  // The index depends on the order of the calls above: "Frozen" is added fourth and so has index
  // 3. A library inserted before it would move the read-only mark to the wrong one.
  list.MarkReadOnlyLibrary(3);
  for (int i = 0; i < userCount; ++i) {
    list.AddLibrary("/libs/u" + std::to_string(i), "u" + std::to_string(i), kLibraryKindUser);
  }
  return list;
}

// The verdict depends on the kind of library behind a known name as well as on its spelling:
// "MyLib" and "Frozen" are both user libraries, yet the read-only mark turns the second into
// NotWritable.
TEST(LibraryNameRules, PickWithCreateTakesWritableUserLibrariesAndPlainNewNames) {
  const LibraryList list = Libraries(0);
  struct Case {
    const char* text;
    PickedLibraryName verdict;
  };
  const Case cases[] = {
      {"", PickedLibraryName::Empty},
      {"   ", PickedLibraryName::Empty},
      {"MyLib", PickedLibraryName::Existing},
      {"mylib", PickedLibraryName::Existing},  // names compare without case
      {"BASEREF", PickedLibraryName::NotWritable},
      {"twinref", PickedLibraryName::NotWritable},
      {"Frozen", PickedLibraryName::NotWritable},
      {"New Lib", PickedLibraryName::New},
      {"Ester \xc3\xa4", PickedLibraryName::New},  // a-umlaut: in the code page
      {"..", PickedLibraryName::BadName},
      {".hidden", PickedLibraryName::BadName},
      {"a/b", PickedLibraryName::BadName},
      {"a\\b", PickedLibraryName::BadName},
      {"tab\there", PickedLibraryName::BadName},
      {"trailing.", PickedLibraryName::BadName},
      {"\xe2\x82\xac\xe4\xb8\xad", PickedLibraryName::BadName},  // a CJK character: not in the code page
  };
  // The text is streamed into the failure message because the cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(CheckPickedLibraryName(list, c.text), c.verdict) << c.text;
}

TEST(LibraryNameRules, AFullListTakesNoNewName) {
  const LibraryList full = Libraries(kLibraryListCapacity - 4);
  ASSERT_EQ(full.size(), kLibraryListCapacity);
  EXPECT_EQ(CheckPickedLibraryName(full, "One more"), PickedLibraryName::ListFull);
  // A full list still takes a name it already holds, since picking "u7" adds no library.
  EXPECT_EQ(CheckPickedLibraryName(full, "u7"), PickedLibraryName::Existing);
  EXPECT_EQ(PickedLibraryNameMessage(PickedLibraryName::ListFull),
            "cannot create aditional library.\nToo many libraries.");
}

TEST(LibraryNameRules, CreateRefusesTakenEmptyAndUnsafeNames) {
  const LibraryList list = Libraries(0);
  EXPECT_EQ(CheckNewLibraryName(list, "Fresh"), NewLibraryName::Ok);
  // The create dialog refuses a name in use whatever the kind of library, and compares without
  // case, so "baseref" collides with "BASEREF".
  EXPECT_EQ(CheckNewLibraryName(list, "baseref"), NewLibraryName::Taken);
  EXPECT_EQ(CheckNewLibraryName(list, " "), NewLibraryName::Empty);
  EXPECT_EQ(CheckNewLibraryName(list, "../up"), NewLibraryName::BadName);
  EXPECT_EQ(NewLibraryNameMessage(NewLibraryName::Taken), "Library already exist.Please select a new name.");
  EXPECT_EQ(NewLibraryNameMessage(NewLibraryName::Ok), "");
}

}  // namespace

}  // namespace tolvan
