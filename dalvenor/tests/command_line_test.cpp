// The command line, the library folder found through win.ini and Tolvan's settings, and
// the libraries a folder offers.

#include <gtest/gtest.h>

#include <filesystem>

#include "dalvenor/command_line.h"
#include "dalvenor/library_folder.h"
#include "dalvenor/library_list.h"
#include "dalvenor/tests/fake_engine.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"

namespace dalvenor {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, OptionsNamesAndTheAutomaticRun) {
  using Names = std::vector<std::string>;
  const struct {
    std::vector<std::string> args;
    std::string folder, log;
    Names names;
    bool all, autoRun;
  } kCases[] = {
      {{}, "", "", {}, false, false},                                                   // interactive
      {{"/D:/data/libs/", "/N"}, "/data/libs/", "", {}, false, false},                  // as Tolvan starts it
      {{"/D:/l/", "/L:/tmp/x.log", "mine", "Other"}, "/l/", "/tmp/x.log", {"mine", "Other"}, false, true},
      {{"/N", "/D:/l/", "/L:log", "a"}, "/l/", "log", {"a"}, false, false},             // /N anywhere
      {{"/a", "/d:/x", "/DX", "/Q:1", "/", "/A:yes"}, "", "", {}, true, true},          // only /A:yes counts
      {{"/A"}, "", "", {}, true, true},
      {{"/D:", "lib one"}, "", "", {"lib one"}, false, true},
      {{"/D:/first", "/D:/second"}, "/second", "", {}, false, true},                    // the last wins
      {{"/N:x"}, "", "", {}, false, false},                                             // a value after /N is ignored
  };
  for (const auto& c : kCases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.libraryFolder, c.folder);
    EXPECT_EQ(line.logFileName, c.log);
    EXPECT_EQ(line.libraryNames, c.names);
    EXPECT_EQ(line.buildAll, c.all);
    EXPECT_EQ(line.autoRun, c.autoRun);
  }
}

TEST(LibraryFolder, FromTolvansSettingsThroughWinIniElseTheProgramFolder) {
  testing_support::TempDir dir;
  const fs::path winIni = dir / "win.ini";
  const fs::path work = dir / "work", program = dir / "program";
  fs::create_directories(work);
  fs::create_directories(program);
  platform::Profile links(winIni);

  EXPECT_EQ(LibraryFolderFromProfile(winIni, program), program.string());  // no win.ini
  ASSERT_TRUE(links.WriteString("TOLVAN", "Path32", program.string()));
  EXPECT_EQ(LibraryFolderFromProfile(winIni, program), program.string());  // no tolvan.ini there
  // The settings file is found whatever the case of its name.
  ASSERT_TRUE(platform::Profile(program / "TOLVAN.INI").WriteString("MAIN", "Library Directory", "/libs/a/"));
  EXPECT_EQ(LibraryFolderFromProfile(winIni, dir / "elsewhere"), "/libs/a/");
  // The working folder goes before the program folder.
  ASSERT_TRUE(platform::Profile(work / "tolvan.ini").WriteString("MAIN", "Library Directory", "/libs/b/"));
  ASSERT_TRUE(links.WriteString("TOLVAN", "WorkDir32", work.string()));
  EXPECT_EQ(LibraryFolderFromProfile(winIni, program), "/libs/b/");
  ASSERT_TRUE(platform::Profile(work / "tolvan.ini").WriteString("MAIN", "Library Directory", std::nullopt));
  EXPECT_EQ(LibraryFolderFromProfile(winIni, program), program.string());
}

// Which entries of a discovery are offered, and which main library is the reference: it is
// found anew for every folder, so a folder without one has none.
TEST(LibraryOffer, UsableUserLibrariesWithSpectraAndTheMainLibrary) {
  dalvenor_test::FakeEngine engine;
  StructureRecord empty{};
  for (const char* path : {"/f/main", "/f/user", "/f/twin", "/f/bad", "/g/user"})
    engine.libraries[path].records[1] = empty;
  engine.libraries["/f/nospectra"];
  engine.libraries["/f/closed"].registrable = false;

  const std::vector<DiscoveredEntry> entries = {
      {"main", "/f/main", 0, 2},       {"twin", "/f/twin", 0, 4},      {"user", "/f/user", 1, 8},
      {"bad", "/f/bad", 16, 8},        {"plain", "/f/plain", 32, 8},   {"nospectra", "/f/nospectra", 0, 8},
      {"closed", "/f/closed", 0, 8},
  };
  LibraryOffer offer = OfferLibraries(engine.Function(), entries);
  EXPECT_EQ(offer.referencePath, "/f/main");
  ASSERT_EQ(offer.libraries.size(), 2u);
  EXPECT_EQ(offer.libraries[0].library.name, "main");
  EXPECT_TRUE(offer.libraries[0].library.mainLibrary);
  EXPECT_EQ(offer.libraries[1].library.name, "user");
  EXPECT_EQ(offer.libraries[1].entryIndex, 2);
  EXPECT_FALSE(offer.libraries[1].library.upToDate);

  offer = OfferLibraries(engine.Function(), {{"user", "/g/user", 0, 8}});
  EXPECT_EQ(offer.referencePath, "");
  ASSERT_EQ(offer.libraries.size(), 1u);
  offer = OfferLibraries(engine.Function(), {});
  EXPECT_TRUE(offer.libraries.empty());
}

}  // namespace
}  // namespace dalvenor
