/*
 * Checks that the combined search settings load from and save to one profile: the connection keys
 * in [MAIN], [ICHI] and [RI] together with the nested option records. Loading overwrites the
 * settings passed in, except that the library folder is read only on request. The selected
 * libraries are saved in the same call, but a LibraryList reads them back by itself.
 */
#include "tolvan/engine_client/search_settings.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

TEST(SearchSettings, EmptyProfileGivesTheDefaults) {
  TempDir dir;
  SearchSettings settings;
  // Every value set here differs from what the load must produce, including one in each of two
  // nested records, so a skipped record would show.
  settings.inchiOn = false;
  settings.unspecifiedRiType = 0;
  settings.searchOptions.reverse = true;
  settings.riSearch.window = 9;
  // No file is written in this test, so the profile has no keys to offer.
  LoadSearchSettings(platform::Profile(dir / "tolvan.ini"), true, settings);
  EXPECT_TRUE(settings.inchiOn);
  EXPECT_TRUE(settings.inchiIsotope);
  EXPECT_FALSE(settings.inchiStereo);
  EXPECT_FALSE(settings.inchiDerivative);
  EXPECT_EQ(settings.unspecifiedRiType, 1);
  EXPECT_EQ(settings.libraryFolder, "");
  EXPECT_FALSE(settings.searchOptions.reverse);  // every record is read
  EXPECT_EQ(settings.riSearch, RiSearchOptions());
}

// Unspecified RI has two different results: an absent key gives 1, while a value outside 0 to 2,
// such as 7 or -1, gives 3. A folder ends in exactly one slash, but an empty one stays empty.
TEST(SearchSettings, ConnectionKeysAreCheckedWhenRead) {
  struct Case {
    const char* profileText;
    bool readFolder;
    const char* folder;
    int32_t riType;
    bool inchiOn;
    bool stereo;
  } cases[] = {
      {"[MAIN]\nLibrary Directory=/srv/libs\n", true, "/srv/libs/", 1, true, false},
      {"[MAIN]\nLibrary Directory=/srv/libs/\n", true, "/srv/libs/", 1, true, false},
      {"[MAIN]\nLibrary Directory=/srv/libs\n", false, "/kept/", 1, true, false},  // folder not read
      {"[RI]\nUnspecified RI=7\n", true, "", 3, true, false},
      {"[RI]\nUnspecified RI=-1\n", true, "", 3, true, false},
      {"[RI]\nUnspecified RI=0\n", true, "", 0, true, false},
      {"[RI]\nUnspecified RI=2\n", true, "", 2, true, false},
      {"[ICHI]\nOn=0\nStereo=5\n", true, "", 1, false, true},  // any non-zero value is true
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteTextFile(dir / "tolvan.ini", c.profileText);
    SearchSettings settings;
    // Set without a slash: the row that does not read the folder still expects "/kept/", so the
    // slash is added to whatever the settings hold. Rows that do read it with no key stored must
    // lose this value.
    settings.libraryFolder = "/kept";
    LoadSearchSettings(platform::Profile(dir / "tolvan.ini"), c.readFolder, settings);
    EXPECT_EQ(settings.libraryFolder, c.folder) << c.profileText;
    EXPECT_EQ(settings.unspecifiedRiType, c.riType) << c.profileText;
    EXPECT_EQ(settings.inchiOn, c.inchiOn) << c.profileText;
    EXPECT_EQ(settings.inchiStereo, c.stereo) << c.profileText;
  }
}

TEST(SearchSettings, SavedSettingsReadBack) {
  TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  SearchSettings saved;
  saved.libraryFolder = "/srv/libs/";
  saved.searchOptions.reverse = true;
  saved.searchOptions.hitsToPrint = 7;
  saved.otherSearch.formulaText = "C6H6";
  saved.anyPeaks.hitListSize = 250;
  saved.riSearch.window = 12;
  saved.inchiOn = false;
  saved.inchiStereo = true;
  saved.inchiDerivative = true;
  saved.unspecifiedRiType = 2;
  LibraryList libraries;
  libraries.AddLibrary("/srv/libs/baseref", "baseref", kLibraryKindMain);
  libraries.AddLibrary("/srv/libs/mine", "mine", kLibraryKindUser);
  // Selected in the opposite order to the one they were added in, so a list that fell back to its
  // own order would fail below.
  libraries.SetSelectionFromNames({"mine", "baseref"}, 8);
  ASSERT_TRUE(SaveSearchSettings(saved, libraries, profile));

  EXPECT_EQ(profile.GetString("MAIN", "Library Directory", ""), "/srv/libs/");
  EXPECT_EQ(profile.GetString("ICHI", "On", ""), "0");
  EXPECT_EQ(profile.GetString("RI", "Unspecified RI", ""), "2");
  // Two libraries are selected: first the one added second, then the one added first.
  EXPECT_EQ(profile.GetString("Libraries", "Order_7", ""), "2 2 1");

  SearchSettings read;
  LoadSearchSettings(profile, true, read);
  EXPECT_EQ(read, saved);
  LibraryList readLibraries;
  // LoadSearchSettings has no list to fill, so the selection needs its own load from the same
  // profile.
  readLibraries.LoadFromProfile(profile);
  EXPECT_EQ(readLibraries.ListSelectedNames(8), (std::vector<std::string>{"mine", "baseref"}));
}

}  // namespace

}  // namespace tolvan
