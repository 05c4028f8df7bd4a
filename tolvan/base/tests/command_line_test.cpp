/*
 * Checks how start arguments become a CommandLine value and what its flags lead to. A table of
 * argument lists runs through ReadCommandLineSwitches and compares flags, weight and path; two
 * further tests take the flag helpers and the working folder on their own. The folder test alters
 * a process-wide environment variable, so it puts the old state back before it ends.
 */
#include "tolvan/base/command_line.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

TEST(CommandLine, SwitchesAreMatchedWithoutCaseAndValuesKeepTheirCase) {
  struct Case {
    std::vector<std::string> args;
    int32_t flags;
    int32_t molecularWeight;
    std::string molPath;
  };
  // Flags from several arguments accumulate (32 and 1 give 33), whereas a later weight or path
  // replaces the earlier one. A number too large for int32_t ends at 0x7FFFFFFF.
  const Case cases[] = {
      {{"/par=6"}, 6, 0, ""},
      {{"/PAR=12"}, 12, 0, ""},
      {{"/PAR= 32", "/Par=+1"}, 33, 0, ""},          // blanks and a sign before the digits
      {{"/PAR=abc", "/MW=abc"}, 0, 0, ""},           // no number: nothing
      {{"x/PAR=4", " /MW=5"}, 0, 0, ""},             // the switch must start the argument
      {{"/INSTRUMENT"}, 1, 0, ""},
      {{"/instrument=yes", "/PAR=2"}, 3, 0, ""},     // a prefix is enough
      {{"/MW=180", "/mw=200"}, 0, 200, ""},          // a later weight replaces an earlier one
      {{"/MW=180.7"}, 0, 180, ""},
      {{"/MOL=/home/Ann/Data/Caffeine.mol"}, 0, 0, "/home/Ann/Data/Caffeine.mol"},
      {{"/mol=c:\\data\\a.mol"}, 0, 0, "c:\\data\\a.mol"},
      {{"/MOL=/a/First.mol", "/MOL=/b/Second.MOL"}, 0, 0, "/b/Second.MOL"},
      {{"/MOL="}, 0, 0, ""},
      {{"spectrum.msp", "-PAR=4", "/PAR"}, 0, 0, ""},  // unknown arguments are ignored
      {{"/MW=/MOL=x.mol"}, 0, 0, ""},                  // the first matching switch decides
      {{"/PAR=99999999999"}, 0x7FFFFFFF, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ReadCommandLineSwitches(c.args);
    EXPECT_EQ(line.startFlags, c.flags);
    EXPECT_EQ(line.molecularWeight, c.molecularWeight);
    EXPECT_EQ(line.molPath, c.molPath);
    // Works out the expectation from the arguments, knowing just the spellings /MW= and /mw=; a
    // row with /Mw= would need it extended.
    const bool mwGiven = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) {
      return a.size() >= 4 && (a.compare(0, 4, "/MW=") == 0 || a.compare(0, 4, "/mw=") == 0);
    });
    EXPECT_EQ(line.molecularWeightAsked, mwGiven) << "a given /MW= is a request, whatever its value";
  }
}

TEST(CommandLine, StartFlagsDecideHitLogAndOptionReset) {
  EXPECT_EQ(HitLogForStartFlags(kStartLogOn), true);
  EXPECT_EQ(HitLogForStartFlags(kStartLogOn | kStartLogOff), false);  // 12: logging ends up off
  // With neither log flag set the answer is nullopt, distinct from false.
  EXPECT_EQ(HitLogForStartFlags(kStartInstrument | kStartAutomation), std::nullopt);
  EXPECT_TRUE(StartFlagsResetSearchOptions(kStartResetOptions));
  EXPECT_FALSE(StartFlagsResetSearchOptions(kStartResetOptions | kStartKeepOptions));
  EXPECT_FALSE(StartFlagsResetSearchOptions(kStartKeepOptions));
}

TEST(CommandLine, WorkingFolderKeepsItsCase) {
  testing_support::TempDir dir;
  const auto folder = dir / "Mixed Case Work";
  std::filesystem::create_directory(folder);
  const char* old = std::getenv("TOLVAN_WORKING_DIR");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TOLVAN_WORKING_DIR", folder.c_str(), 1);
  EXPECT_EQ(platform::ResolveWorkingFolder(dir.path()), folder);
  if (saved) {
    ::setenv("TOLVAN_WORKING_DIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TOLVAN_WORKING_DIR");
  }
}

}  // namespace

}  // namespace tolvan
