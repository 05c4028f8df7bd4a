/*
 * Loads and saves the view settings through small ini files and checks defaults, fallbacks,
 * packing and equality. Each test writes a section, loads it into a settings record and compares
 * the fields, or saves a record and loads it into a fresh one. Defaults for fonts and colours come
 * from the shared ViewScreen values, which the fixture sets to known ones before a test and
 * restores afterwards.
 */
#include "tolvan/views/view_properties.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

class ViewProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    // ViewScreen is shared by the whole program, so it is saved first and put back in TearDown.
    // Records read it for their defaults, so a test that changes it must do so before it creates
    // the record.
    saved_ = ViewScreen();
    ViewScreen().pixelsPerInchY = 96;
    ViewScreen().windowColor = Rgb(255, 255, 255);
    ViewScreen().windowTextColor = Rgb(0, 0, 0);
    ViewScreen().dialogFont = LogFont{};
    ViewScreen().dialogFont.height = -11;
    ViewScreen().dialogFont.weight = 400;
    ViewScreen().dialogFont.SetFaceName("Dialog Face");
  }
  void TearDown() override { ViewScreen() = saved_; }

  platform::Profile Ini(const std::string& body) {
    // The same file name is used for every call, so a test can load one body after another.
    WriteTextFile(dir_ / "tolvan.ini", body);
    return platform::Profile(dir_ / "tolvan.ini");
  }

  TempDir dir_;
  ViewScreenInfo saved_;
};

// Drops the ids, so that lists are compared by colour and position only.
std::vector<ColorRef> Colours(const CAnyViewProp& set) {
  std::vector<ColorRef> out;
  for (const ColorEntry& e : set.colors) out.push_back(e.color);
  return out;
}

TEST_F(ViewProperties, MissingFontNameGivesTheDialogFontWhateverTheOtherKeysHold) {
  CHitsViewProp hits;
  hits.Load(Ini("[S]\r\nFont Pts=30\r\nFont Weight=900\r\n"), "S");
  EXPECT_EQ(hits.font, ViewScreen().dialogFont);
}

TEST_F(ViewProperties, FontKeysUnpackAndRoundTrip) {
  CSpectPlotViewProp plot;
  // 12 points at 96 dpi are 16 pixels; IUSC: italic 1, underline 0, strike-out 1, charset 238.
  const int32_t iusc = 1 | (1 << 16) | (238 << 24);
  // Packed the same way: output precision, clip precision, quality, then pitch and family in the
  // top byte.
  const int32_t pcqp = 3 | (2 << 8) | (5 << 16) | (0x22 << 24);
  plot.Load(Ini("[P]\r\nFont Name=Liberation Serif\r\nFont Pts=12\r\nFont Weight=700\r\nFont IUSC=" +
                std::to_string(iusc) + "\r\nFont PCQP=" + std::to_string(pcqp) + "\r\n"),
            "P");
  EXPECT_EQ(plot.font.FaceNameUtf8(), "Liberation Serif");
  EXPECT_EQ(plot.font.height, 16);
  EXPECT_EQ(plot.font.weight, 700);
  EXPECT_EQ(plot.font.italic, 1);
  EXPECT_EQ(plot.font.underline, 0);
  EXPECT_EQ(plot.font.strikeOut, 1);
  EXPECT_EQ(plot.font.charSet, 238);
  EXPECT_EQ(plot.font.outPrecision, 3);
  EXPECT_EQ(plot.font.clipPrecision, 2);
  EXPECT_EQ(plot.font.quality, 5);
  EXPECT_EQ(plot.font.pitchAndFamily, 0x22);

  // A negative character height survives the trip through points.
  plot.font.height = -15;
  platform::Profile out(dir_ / "out.ini");
  ASSERT_TRUE(plot.Save(out, "P"));
  CSpectPlotViewProp back;
  // Read through a new Profile, so the values come from the file and not from the object that
  // saved them.
  back.Load(platform::Profile(dir_ / "out.ini"), "P");
  EXPECT_EQ(back.font, plot.font);
  EXPECT_TRUE(back == plot);
}

TEST_F(ViewProperties, LongFaceNameKeepsItsFirst31Units) {
  CHitsViewProp hits;
  hits.Load(Ini("[S]\r\nFont Name=" + std::string(40, 'F') + "\r\n"), "S");
  EXPECT_EQ(hits.font.FaceNameUtf8(), std::string(31, 'F'));
}

TEST_F(ViewProperties, ColourTextFillsTheListInOrder) {
  struct Case {
    const char* text;
    std::vector<ColorRef> expected;
  };
  const ColorRef red = Rgb(255, 0, 0);
  const ColorRef blue = Rgb(0, 0, 255);
  const ColorRef white = Rgb(255, 255, 255);
  // A colour is a number from 0 to 16777215 with red in the low byte, so 255 is red. A number
  // outside that range still uses up its position: in "255 -5 16777216 9" the second and third
  // colours keep their defaults and 9 goes to the fourth.
  const Case cases[] = {
      {"255 0", {red, 0, blue, white, white, 0}},                  // the rest keep their defaults
      {"1 2 3 4 5 6 7 8", {1, 2, 3, 4, 5, 6}},                     // surplus numbers ignored
      {"", {0, red, blue, white, white, 0}},                        // empty: defaults
      {"255 -5 16777216 9", {red, red, blue, 9, white, 0}},         // no colour: element kept
      {"12 garbage 7", {12, red, blue, white, white, 0}},           // stops at the first non-number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CHitsViewProp hits;
    hits.Load(Ini(std::string("[S]\r\nColor=") + c.text + "\r\n"), "S");
    EXPECT_EQ(Colours(hits), c.expected);
  }
}

TEST_F(ViewProperties, SavedColoursAreSingleBlankSeparatedAndReadBack) {
  CCompareResultViewProp set;
  // Stored as 1 + 2 x 256 + 3 x 65536 = 197121, the third number in the text below.
  set.colors[2].color = Rgb(1, 2, 3);
  platform::Profile out(dir_ / "out.ini");
  ASSERT_TRUE(set.Save(out, "R"));
  EXPECT_EQ(out.GetString("R", "Color", ""), "0 255 197121 32768 16777215 16711935 8421504");
  CCompareResultViewProp back;
  // Changed before loading, so that a match can only come from the file.
  back.colors[2].color = 0;
  back.Load(out, "R");
  EXPECT_EQ(Colours(back), Colours(set));
}

TEST_F(ViewProperties, OutOfRangeOptionsTakeTheirFallbacks) {
  CHitsViewProp hits;
  hits.Load(Ini("[S]\r\nStructure Size=5\r\n"), "S");
  EXPECT_EQ(hits.structureSize, 50);
  // A value outside the range gives the fallback, not the nearest limit: 101 becomes 50, while 100
  // itself is accepted.
  hits.Load(Ini("[S]\r\nStructure Size=101\r\n"), "S");
  EXPECT_EQ(hits.structureSize, 50);
  hits.Load(Ini("[S]\r\nStructure Size=100\r\n"), "S");
  EXPECT_EQ(hits.structureSize, 100);

  CSpectPlotViewProp plot;
  plot.Load(Ini("[S]\r\nWidth=0\r\n"), "S");
  EXPECT_EQ(plot.peakWidth, 1);
  plot.Load(Ini("[S]\r\nWidth=6\r\n"), "S");
  EXPECT_EQ(plot.peakWidth, 1);

  CCompareListProp list;
  list.Load(Ini("[S]\r\nSpectra on Page=11\r\n"), "S");
  EXPECT_EQ(list.spectraPerPage, 3);

  CHistogramViewProp histogram;
  histogram.Load(Ini("[S]\r\nDiscret=501\r\nMax=1001\r\n"), "S");
  // Each option has its own fallback: the bar width returns to 25, and the maximum to 1000.
  EXPECT_EQ(histogram.barWidth, 25);
  EXPECT_EQ(histogram.xMax, 1000);
}

TEST_F(ViewProperties, SelectedColumns) {
  CHitsViewProp hits;
  hits.Load(Ini("[S]\r\nShort Lib=0\r\n"), "S");
  EXPECT_EQ(hits.selectedColumns.size(), 27u);  // missing key: 0 to 26
  EXPECT_FALSE(hits.shortLibraryNames);

  // The first number is the count of columns that follow. A count of 0 means no columns, unlike a
  // missing key, which selects all 27.
  hits.Load(Ini("[S]\r\nSelected Column=0\r\n"), "S");
  EXPECT_TRUE(hits.selectedColumns.empty());

  hits.Load(Ini("[S]\r\nSelected Column=3 4 0 9\r\n"), "S");
  // The count 3 is dropped, and the columns keep their order from the text, which is also the
  // order saved.
  EXPECT_EQ(hits.selectedColumns, (std::vector<int32_t>{4, 0, 9}));

  platform::Profile out(dir_ / "out.ini");
  hits.Save(out, "S");
  EXPECT_EQ(out.GetString("S", "Selected Column", ""), "3 4 0 9");
  CHitsViewProp other = hits;
  EXPECT_TRUE(other == hits);
  other.selectedColumns = {4, 9, 0};  // same length and first column, another order
  EXPECT_FALSE(other == hits);
}

TEST_F(ViewProperties, NamesPaneKeepsItsSizeUnderStructureOnly) {
  CIncrViewProp names;
  names.structureSize = 80;
  names.autoDisplay = false;
  platform::Profile out(dir_ / "out.ini");
  names.Save(out, "N");
  // This pane has its own key for the size, so a reader of "Structure Size" would not find it.
  EXPECT_EQ(out.GetInt("N", "Structure Only", 0), 80);
  EXPECT_FALSE(out.HasKey("N", "Structure Size"));
  CIncrViewProp back;
  back.Load(out, "N");
  EXPECT_EQ(back.structureSize, 80);
  EXPECT_FALSE(back.autoDisplay);
}

TEST_F(ViewProperties, ResetColorsRestoresOnlyTheColours) {
  // Set before the record is created, because its default colours are taken from here at that
  // moment.
  ViewScreen().windowColor = Rgb(10, 20, 30);
  CHistogramViewProp histogram;
  EXPECT_EQ(LookupColor(histogram.colors, kBackgroundColorId), Rgb(10, 20, 30));
  histogram.colors[0].color = Rgb(9, 9, 9);
  histogram.barWidth = 60;
  histogram.font.SetFaceName("Kept");
  histogram.ResetColors();
  // The reset reads the screen colours again and leaves the bar width and font as they were.
  EXPECT_EQ(histogram.colors[0].color, ViewScreen().windowTextColor);
  EXPECT_EQ(histogram.barWidth, 60);
  EXPECT_EQ(histogram.font.FaceNameUtf8(), "Kept");
  // An unknown id gives plain white, not the window colour, which is (10, 20, 30) here.
  EXPECT_EQ(LookupColor(histogram.colors, 999), Rgb(255, 255, 255));
}

TEST_F(ViewProperties, EqualityLooksAtEveryOptionButNotTheColourIds) {
  CSpectTextViewProp a;
  CSpectTextViewProp b;
  EXPECT_TRUE(a == b);
  b.retentionIndexCount = 5;
  EXPECT_FALSE(a == b);
  // Copying first makes the two equal again, so the checks below depend on the colour entry alone.
  b = a;
  b.colors[0].id = 1;  // ids are not compared
  EXPECT_TRUE(a == b);
  b.colors[0].color = 7;
  EXPECT_FALSE(a == b);
}

}  // namespace

}  // namespace tolvan
