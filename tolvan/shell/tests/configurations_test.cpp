// Saved configurations: which files are configurations, the copy over the profile that
// leaves the profile alone when anything is wrong, the recent list of six, and the
// application's save and restore with the engine connection open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/show_message.h"
#include "tolvan/shell/configurations.h"
#include "tolvan/shell/tolvan_app.h"
#include "tolvan/testing/startup_fixture.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

// An unreadable file yields the text "<missing>", so a comparison with the expected content fails
// with a readable value.
std::string Bytes(const fs::path& file) { return platform::ReadWholeFile(file).value_or("<missing>"); }

// gtest builds a new fixture object for each test, so dir_ and the files written into it are not
// carried from one test to the next.
class ConfigurationCopyTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_.path() / name;
    testing_support::WriteTextFile(path, text);
    return path;
  }

  testing_support::TempDir dir_;
};

TEST_F(ConfigurationCopyTest, OnlyAConfigurationReplacesTheProfile) {
  const std::string profileText = "[MAIN]\r\nProgram=Tolvan\r\nActive Frame=2\r\n";
  struct Case {
    const char* what;
    std::string source;  // file text; empty: no file
    ConfigurationCopy result;
  };
  // In the last row the section, key and program value are all in lower case and the file still
  // counts as a configuration, so these names are matched without regard to case.
  const std::vector<Case> cases = {
      {"missing file", "", ConfigurationCopy::kMissing},
      {"no MAIN section", "[Library Search]\r\nProgram=Tolvan\r\n", ConfigurationCopy::kNotConfiguration},
      {"another program", "[MAIN]\r\nProgram=Brenzik\r\n", ConfigurationCopy::kNotConfiguration},
      {"empty program", "[MAIN]\r\nProgram=\r\n", ConfigurationCopy::kNotConfiguration},
      {"program in lower case", "[main]\r\nprogram=tolvan\r\nActive Frame=4\r\n", ConfigurationCopy::kCopied},
  };
  for (const Case& c : cases) {
    // Written anew for each row, because a row that ends in kCopied replaces the profile.
    const fs::path profile = Write("tolvan.ini", profileText);
    const fs::path source = dir_.path() / "chosen.ini";
    // Clears the previous row's file, so that a row with empty source text really runs without
    // one; removing an absent file is no error.
    fs::remove(source);
    if (!c.source.empty()) Write("chosen.ini", c.source);
    EXPECT_EQ(CopyConfigurationToProfile(source, profile), c.result) << c.what;
    // A copy must match the source byte for byte: the last row leaves "Active Frame=4" and the
    // lower-case names in the profile. Every other result must leave "Active Frame=2" as it was.
    EXPECT_EQ(Bytes(profile), c.result == ConfigurationCopy::kCopied ? c.source : profileText) << c.what;
  }
}

TEST_F(ConfigurationCopyTest, TheProfileItselfIsNotCopiedAndAFailedCopyKeepsTheTarget) {
  const fs::path profile = Write("tolvan.ini", "[MAIN]\r\nProgram=Tolvan\r\n");
  // The folder has to exist, since a path through "sub/.." may not resolve without it.
  fs::create_directories(dir_.path() / "sub");
  // The two paths differ as text but lead to one file, so comparing the strings would not be
  // enough here.
  EXPECT_EQ(CopyConfigurationToProfile(dir_.path() / "sub" / ".." / "tolvan.ini", profile), ConfigurationCopy::kSameFile);

  // A profile path that cannot be replaced (a folder stands there): nothing changes.
  const fs::path source = Write("chosen.ini", "[MAIN]\r\nProgram=Tolvan\r\n");
  const fs::path blocked = dir_.path() / "blocked.ini";
  // The inner folder keeps blocked.ini from being empty, so it can be neither overwritten by a
  // file nor removed by a plain delete.
  fs::create_directories(blocked / "inside");
  EXPECT_EQ(CopyConfigurationToProfile(source, blocked), ConfigurationCopy::kCopyFailed);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_FALSE(CopyFileAtomically(dir_.path() / "nothing.ini", profile));
  EXPECT_EQ(Bytes(profile), "[MAIN]\r\nProgram=Tolvan\r\n");
}

TEST_F(ConfigurationCopyTest, TheRecentListKeepsSixNewestFirstWithoutRepeats) {
  RecentConfigurations recent;
  // Seven additions to a list of six: c1.ini, the oldest, drops out.
  for (int i = 1; i <= 7; ++i) recent.Add(dir_.path() / ("c" + std::to_string(i) + ".ini"));
  // Reduces the entries to file names, because the temporary folder differs from run to run. The
  // list is captured by reference, so each call sees its current state.
  auto names = [&recent] {
    std::vector<std::string> out;
    for (const std::string& entry : recent.Entries()) out.push_back(fs::path(entry).filename().string());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"c7.ini", "c6.ini", "c5.ini", "c4.ini", "c3.ini", "c2.ini"}));

  // The same file by another spelling moves to the front.
  fs::create_directories(dir_.path() / "sub");
  recent.Add(dir_.path() / "sub" / ".." / "c4.ini");
  EXPECT_EQ(names(), (std::vector<std::string>{"c4.ini", "c7.ini", "c6.ini", "c5.ini", "c3.ini", "c2.ini"}));
  recent.Remove(dir_.path() / "c6.ini");
  // Removing a path that is not in the list changes nothing.
  recent.Remove(dir_.path() / "never.ini");
  EXPECT_EQ(names(), (std::vector<std::string>{"c4.ini", "c7.ini", "c5.ini", "c3.ini", "c2.ini"}));

  // Kept in the profile: a shorter list leaves no old entry behind.
  const fs::path profile = Write("tolvan.ini", "[Recent File List]\r\nFile6=old.ini\r\n");
  platform::Profile ini(profile);
  ASSERT_TRUE(recent.Save(ini));
  // Five entries remain after the removal, so saving fills File1 to File5 and has to delete the
  // old File6; otherwise the next load would bring old.ini back.
  EXPECT_FALSE(ini.HasKey(kRecentConfigurationSection, "File6"));
  RecentConfigurations read;
  read.Load(ini);
  EXPECT_EQ(read.Entries(), recent.Entries());
}

class ConfigurationAppTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so it must be checked again before
    // the application starts.
    if (IsSkipped()) return;
    app_.Services().reloadWindowSettings = [this] { ++reloads_; };
    ASSERT_TRUE(app_.InitInstance(std::vector<std::string>{}));
  }
  void TearDown() override {
    // The application exits before the base fixture cleans up what it runs on.
    app_.ExitInstance();
    StartupFixture::TearDown();
  }

  RecordingMessageSink messages_;
  // Members are destroyed in reverse order: app_ goes first, while the sink is still installed,
  // and messages_ outlives the installation that refers to it.
  ScopedMessageSink installed_{messages_};
  CTolvanApp app_{TolvanAppServices{}, program_};
  int reloads_ = 0;
};

TEST_F(ConfigurationAppTest, ASavedConfigurationComesBackWithItsSettings) {
  const fs::path saved = dir_ / "first.ini";
  app_.Settings().webPermission = kWebAlwaysAllow;
  app_.GetSearchContext()->settings.otherSearch.mw = 178;
  ASSERT_TRUE(app_.SaveConfiguration(saved));
  EXPECT_TRUE(IsConfigurationFile(saved));
  EXPECT_EQ(platform::Profile(saved).GetInt("Other Searches Options", "MW", 0), 178) << "the settings were saved first";
  EXPECT_EQ(platform::Profile(saved).GetInt("MAIN", "Web Permission", 0), kWebAlwaysAllow);
  ASSERT_EQ(app_.Recent().Entries().size(), 1u);
  EXPECT_TRUE(SameFilePath(app_.Recent().Entries()[0], saved));

  // Settings change and are saved; restoring the configuration brings the old ones back.
  app_.Settings().webPermission = kWebNeverSend;
  app_.GetSearchContext()->settings.otherSearch.mw = 300;
  // This save also puts second.ini in the recent list, which first.ini, written earlier, cannot
  // know about.
  ASSERT_TRUE(app_.SaveConfiguration(dir_ / "second.ini"));
  ASSERT_TRUE(app_.RestoreConfiguration(saved));
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(app_.Settings().webPermission, kWebAlwaysAllow);
  EXPECT_EQ(app_.GetSearchContext()->settings.otherSearch.mw, 178);
  EXPECT_EQ(reloads_, 1);
  // The program's own list survives the copy of the configuration's profile.
  RecentConfigurations inProfile;
  inProfile.Load(platform::Profile(Ini()));
  ASSERT_EQ(inProfile.Entries().size(), 2u);
  // Restoring moves the chosen file to the front, ahead of the more recently saved second.ini.
  EXPECT_TRUE(SameFilePath(inProfile.Entries()[0], saved));
  EXPECT_TRUE(SameFilePath(inProfile.Entries()[1], dir_ / "second.ini"));

  // The profile itself: nothing copied, every setting read again.
  platform::Profile(Ini()).WriteInt("MAIN", "Web Permission", kWebNeverSend);
  ASSERT_TRUE(app_.RestoreConfiguration(Ini()));
  EXPECT_EQ(app_.Settings().webPermission, kWebNeverSend);
  EXPECT_EQ(reloads_, 2);
}

TEST_F(ConfigurationAppTest, AFileThatIsNoConfigurationIsRefusedAndTheProfileKept) {
  ASSERT_TRUE(app_.SaveConfiguration(dir_ / "good.ini"));
  // Taken after the save, which may itself change the profile.
  const std::string profile = Bytes(Ini());
  const fs::path other = dir_ / "brenzik.ini";
  testing_support::WriteTextFile(other, "[MAIN]\r\nProgram=Brenzik\r\n");
  EXPECT_FALSE(app_.RestoreConfiguration(other));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4050u);
  EXPECT_NE(messages_.messages[0].text.find(other.string()), std::string::npos) << messages_.messages[0].text;
  EXPECT_EQ(Bytes(Ini()), profile);
  EXPECT_EQ(reloads_, 0);

  // A recent configuration deleted meanwhile: 4051, and it leaves the list.
  fs::remove(dir_ / "good.ini");
  EXPECT_FALSE(app_.RestoreConfiguration(dir_ / "good.ini"));
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.messages[1].id, 4051u);
  app_.ForgetRecentConfiguration(dir_ / "good.ini");
  EXPECT_TRUE(app_.Recent().Entries().empty());
  // Forgetting an entry reaches the profile at once, without a separate save.
  EXPECT_FALSE(platform::Profile(Ini()).HasKey(kRecentConfigurationSection, "File1"));
  EXPECT_EQ(reloads_, 0);
}

}  // namespace
}  // namespace tolvan
