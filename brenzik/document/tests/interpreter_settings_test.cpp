// The interpreter's "Doc Values" and "Fonts" sections: decoding as stored by hand, defaults,
// clamps and the round trip through an INI file.

#include <gtest/gtest.h>

#include <cstdlib>

#include "brenzik/document/interpreter_settings.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// Writes small INI files into temporary folders and checks what the settings functions load from
// them and save back. Stored puts raw lines under the "Doc Values" section and returns the decoded
// values, so decoding is tested without relying on SaveDocValues. The round-trip tests instead
// keep one profile open, save through it and load again.
DocValues Stored(const std::string& section) {
  TempDir dir;
  WriteTextFile(dir / "BRENZIK.INI", "[Doc Values]\n" + section);
  return LoadDocValues(platform::Profile(dir / "BRENZIK.INI"));
}

TEST(DocValues, OptionStringsAsStored) {
  DocValues v = Stored("FragmDisplayOptions=11\n");
  EXPECT_TRUE(v.options.showFragments);
  EXPECT_TRUE(v.options.showFragmentsWithoutPeak);
  EXPECT_TRUE(v.options.mzWithoutPeak);  // beyond the text: the defaults
  EXPECT_TRUE(v.options.showRelativeRate);
  EXPECT_TRUE(v.options.showUnspecifiedCleavage);
  EXPECT_EQ(v.options.fragmentSortOrder, 0);
  EXPECT_FALSE(v.options.markIsotopePeaks);
  EXPECT_EQ(v.ionisationMode, 0);

  // Characters are read by place: the 2 in fifth place is the sort order, the run 10101 holds the
  // colouring bits, and the 1 after it is the ionisation mode.
  v = Stored("FragmDisplayOptions=000020101011000\n");
  EXPECT_EQ(v.options.fragmentSortOrder, 2);
  EXPECT_EQ(v.options.ticColouringOff, 0b10101);
  EXPECT_EQ(v.ionisationMode, 1);
  EXPECT_FALSE(v.options.mzWithoutPeak);  // stored '0'
  EXPECT_FALSE(v.options.showUnspecifiedCleavage);

  // An unexpected character in a text too short for the other switches: those that default to on
  // stay on, while onTop and the plot flag stay off.
  v = Stored("SoundTopSBarTBarSRedraw=x\n");
  EXPECT_TRUE(v.options.errorSound);  // read as off only for '0'
  EXPECT_TRUE(v.options.statusBar);
  EXPECT_TRUE(v.options.toolBar);
  EXPECT_FALSE(v.options.onTop);
  EXPECT_FALSE(v.plotFlags[0]);
}

// The detection limit is held to 0 through 99 and the rate limit to at most 300. A missing rate
// gives 40, but a stored 0 is kept as 0, so absence and zero must stay distinguishable. Trailing
// text after a number is ignored: 55x reads as 55.
TEST(DocValues, LimitsAreClamped) {
  const struct {
    const char* stored;
    double limit;
    int32_t rate;
  } cases[] = {
      {"FragmDetectLimit0=150.5\n", 99, 40}, {"FragmDetectLimit0=-3\n", 0, 40}, {"", 0, 40},
      {"FragmDetectLimit0=12.25\nRateLimit=0\n", 12.25, 0}, {"RateLimit=999\n", 0, 300}, {"RateLimit=55x\n", 0, 55},
  };
  for (const auto& c : cases) {
    const DocValues v = Stored(c.stored);
    EXPECT_DOUBLE_EQ(v.detectionLimit, c.limit) << c.stored;
    EXPECT_EQ(v.options.rateLimit, c.rate) << c.stored;
  }
}

TEST(DocValues, RoundTripReplacesTheSection) {
  TempDir dir;
  // The stale key shows that saving replaces the whole section, and the recent file list shows
  // that other sections are left alone.
  WriteTextFile(dir / "BRENZIK.INI", "[Doc Values]\nStale=1\n[Recent File List]\nFile1=/tmp/x.msp\n");
  platform::Profile ini(dir / "BRENZIK.INI");
  DocValues v;
  v.detectionLimit = 2.5;
  v.options.showFragments = true;
  v.options.fragmentSortOrder = 1;
  v.options.ticColouringOff = 0b00110;
  v.options.onTop = true;
  v.options.rateLimit = 120;
  v.plotFlags = {true, false, true};
  // The mode does not survive as 23: it is loaded back as 1, which is why it is checked separately
  // below.
  v.ionisationMode = 23;  // stored as protonated
  ASSERT_TRUE(SaveDocValues(ini, v));
  EXPECT_FALSE(ini.HasKey("Doc Values", "Stale"));
  EXPECT_EQ(ini.GetString("Recent File List", "File1", ""), "/tmp/x.msp");
  EXPECT_EQ(ini.GetString("Doc Values", "FragmDetectLimit0", ""), "2.500000");
  const DocValues back = LoadDocValues(ini);
  // Comparing the encoded texts covers all the options they hold at once, without naming each
  // field.
  EXPECT_EQ(EncodeDisplayOptions(back), EncodeDisplayOptions(v));
  EXPECT_EQ(EncodeSwitches(back), EncodeSwitches(v));
  EXPECT_EQ(back.ionisationMode, 1);
  EXPECT_EQ(back.options.rateLimit, 120);
  EXPECT_DOUBLE_EQ(back.detectionLimit, 2.5);
}

// A font text is fourteen numbers, then a colon and the face name. Parsing yields no font when a
// number is missing or out of range, whereas a face name that is too long is cut, here from 40
// characters to 31.
TEST(PaneFonts, TextsDefaultsAndRoundTrip) {
  const auto arial = ParseFontText("100 -13 0 0 0 400 0 0 0 0 0 0 0 0 :Arial");
  ASSERT_TRUE(arial);
  EXPECT_EQ(arial->sizeTenths, 100);
  EXPECT_EQ(arial->height, -13);
  EXPECT_EQ(arial->weight, 400);
  EXPECT_EQ(arial->face, "Arial");
  EXPECT_EQ(FormatFontText(*arial), "100 -13 0 0 0 400 0 0 0 0 0 0 0 0 :Arial");
  EXPECT_FALSE(ParseFontText("100 -13 0 0 0 400 0 0 0 0 0 0 0 :Arial"));  // 13 numbers
  EXPECT_FALSE(ParseFontText("100 -13 0 0 0 400 0 0 0 999 0 0 0 0 :Arial"));  // not a byte
  EXPECT_EQ(ParseFontText("90 -12 0 0 0 700 1 0 0 0 0 0 0 34 :" + std::string(40, 'F'))->face.size(), 31u);

  TempDir dir;
  // One key is well formed, one is broken and the FormCalcViewFont key is absent, so the load
  // covers all three cases. A sizeTenths of 0 marks a pane without a font of its own.
  WriteTextFile(dir / "BRENZIK.INI",
                "[Fonts]\nMassSpecViewFont=100 -13 0 0 0 400 0 0 0 0 0 0 0 0 :Arial\nStructViewFont=broken\n");
  platform::Profile ini(dir / "BRENZIK.INI");
  std::array<PaneFont, 3> fonts = LoadPaneFonts(ini);
  EXPECT_EQ(fonts[0], *arial);
  EXPECT_EQ(fonts[1].sizeTenths, 0);
  EXPECT_EQ(fonts[2].sizeTenths, 0);  // malformed: the default font
  fonts[2] = *arial;
  // A face name with a blank must come back whole, although blanks also separate the numbers
  // before it.
  fonts[2].face = "Liberation Serif";
  ASSERT_TRUE(SavePaneFonts(ini, fonts));
  EXPECT_FALSE(ini.HasKey("Fonts", "FormCalcViewFont"));  // a pane without a font writes nothing
  EXPECT_EQ(LoadPaneFonts(ini), fonts);
}

// The INI path replaces the program's file name when its folder exists; for a folder that does not
// exist, the path moves to a brenzik folder under XDG_CONFIG_HOME.
TEST(InterpreterIni, BesideTheProgramOrInTheConfigurationFolder) {
  TempDir dir;
  EXPECT_EQ(InterpreterIniPath(dir / "brenzik"), dir / "BRENZIK.INI");
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(InterpreterIniPath("/nonexistent-folder/brenzik"), dir / "brenzik" / "BRENZIK.INI");
  // The environment belongs to the whole process, so the variable must not stay set for tests that
  // run later.
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace brenzik
