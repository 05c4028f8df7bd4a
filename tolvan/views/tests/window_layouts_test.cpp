/*
 * Checks how the window layout records treat missing and out-of-range settings, and that they
 * write back what they hold. Most tests put ini text into a temporary folder, build a
 * platform::Profile on it, call Load and compare fields; the round trip saves records and loads
 * them again through a second Profile. The last two tests start from records with default values
 * and cover the colour reset and the editing helper.
 */
#include "tolvan/views/window_layouts.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// Six of the ten placement keys; the tests append the left, top, right and bottom edges. The
// closing line break is needed so that the first appended key starts on a line of its own.
constexpr const char* kPlacementKeys =
    "Placement_flags=0\r\nPlacement_show=1\r\nPlacement_minx=-1\r\nPlacement_miny=-1\r\nPlacement_maxx=-1\r\n"
    "Placement_maxy=-1\r\n";

class WindowLayouts : public ::testing::Test {
 protected:
  platform::Profile Ini(const std::string& body) {
    WriteTextFile(dir_ / "tolvan.ini", body);
    return platform::Profile(dir_ / "tolvan.ini");
  }
  TempDir dir_;
};

TEST_F(WindowLayouts, PlacementNeedsAllTenKeysAndIsRepaired) {
  LibrarySearchLayout layout;
  layout.Load(Ini(std::string("[Library Search]\r\n") + kPlacementKeys + "Placement_left=100\r\nPlacement_top=-5\r\n"
                  "Placement_right=50\r\n"));
  EXPECT_FALSE(layout.placement.IsSet());  // nine keys are not a placement

  // With the tenth key present the rectangle is taken but repaired: top -5 is raised to 1, bottom
  // -20 then lies above it and becomes one caption height below top, and right 50 lies left of 100
  // and becomes 200.
  layout.Load(Ini(std::string("[Library Search]\r\n") + kPlacementKeys +
                  "Placement_left=100\r\nPlacement_top=-5\r\nPlacement_right=50\r\nPlacement_bottom=-20\r\n"));
  ASSERT_TRUE(layout.placement.IsSet());
  EXPECT_EQ(layout.placement.top, 1);
  EXPECT_EQ(layout.placement.bottom, 1 + kDefaultCaptionHeight);
  EXPECT_EQ(layout.placement.right, 200);

  // A hand-edited placement of no size gets a size that can be seen.
  layout.Load(Ini(std::string("[Library Search]\r\n") + kPlacementKeys +
                  "Placement_left=300\r\nPlacement_top=40\r\nPlacement_right=300\r\nPlacement_bottom=40\r\n"));
  ASSERT_TRUE(layout.placement.IsSet());
  // The repaired width is 100 in both cases: left 300 gives 400 here, as left 100 gave 200 above.
  EXPECT_EQ(layout.placement.right, 400);
  EXPECT_EQ(layout.placement.bottom, 40 + kDefaultCaptionHeight);
}

TEST_F(WindowLayouts, CheckedKeysFallBackUncheckedKeysAreTakenAsRead) {
  const std::string keys =
      "Splitter=1.5\r\nLayout=7\r\nList Splitter=0.25\r\nCompare Splitter=2 0.5\r\nList Tab=2\r\n"
      "Compare Tab=3\r\nUnknown Tab=3\r\nSearch Mode=13\r\nPlot Splitter=-1\r\nSpectrum Tab=9\r\n";
  const platform::Profile p = Ini("[Library Search]\r\n" + keys + "[Incremental Search]\r\n" + keys +
                                  "[Other Search]\r\n" + keys + "[MSMS INFO]\r\n" + keys);
  LibrarySearchLayout library;
  library.Load(p);
  EXPECT_EQ(library.splitter, 0.5);
  EXPECT_EQ(library.arrangement, 1);
  EXPECT_EQ(library.listSplitter, (std::pair<double, double>{0.25, 0}));  // one number: the second is 0
  // The two numbers of a pair are checked apart: 2 is out of range and falls back to a third,
  // while the 0.5 beside it is kept.
  EXPECT_DOUBLE_EQ(library.compareSplitter.first, 1.0 / 3.0);
  EXPECT_EQ(library.compareSplitter.second, 0.5);
  EXPECT_EQ(library.listTab, 0);
  EXPECT_EQ(library.compareTab, 3);
  EXPECT_EQ(library.unknownTab, 0);

  IncrementalSearchLayout names;
  names.Load(p);
  // This record keeps the very 1.5 and 7 that the library record replaced, so adding a range check
  // to it would break these lines.
  EXPECT_EQ(names.splitter, 1.5);
  EXPECT_EQ(names.arrangement, 7);
  EXPECT_EQ(names.listTab, 2);
  EXPECT_EQ(names.plotSplitter, -1);

  MsmsInfoLayout msms;
  msms.Load(p);
  EXPECT_EQ(msms.spectrumTab, 9);

  OtherSearchLayout other;
  other.Load(p);
  EXPECT_EQ(other.searchMode, 2);
  EXPECT_EQ(other.plotSplitter, 0.5);
  EXPECT_EQ(other.spectrumTab, 0);
  // 13 fell back to 2 above while 12 is kept, so 12 is the highest search mode accepted.
  other.Load(Ini("[Other Search]\r\nSearch Mode=12\r\n"));
  EXPECT_EQ(other.searchMode, 12);
}

TEST_F(WindowLayouts, EveryRecordRoundTripsThroughTheProfile) {
  // Owners load right after constructing; an empty profile gives the defaults.
  const platform::Profile empty = Ini("");
  LibrarySearchLayout library;
  library.Load(empty);
  // Values set from here on have to pass the checks in Load, since one repaired on the way back
  // would no longer equal the saved one.
  library.placement = {WindowPlacement::kValidLength, 0, 1, -1, -1, -1, -1, 10, 20, 810, 620};
  library.splitter = 0.4;
  library.listSplitter = {0.2, 0.7};
  library.hitSplitterVertical = false;
  library.hitTab = 1;
  library.exactMatch = true;
  library.hitsColumns[4] = 120;
  std::swap(library.specListColumnOrder[0], library.specListColumnOrder[5]);
  library.hits.structureSize = 70;
  library.compare.independentZoom = true;
  library.histogram.xMin = 300;
  library.display.fixedMax = 640;

  CompareLayout compare;
  compare.Load(empty);
  compare.splitter = {0.3, 0.6};
  compare.tab = 2;
  compare.list.hitsToInsert = 9;

  SpecListLayout specList;
  specList.Load(empty);
  specList.columns[0] = 33;
  specList.text.noiseLevel = 12;

  platform::Profile out(dir_ / "out.ini");
  ASSERT_TRUE(library.Save(out));
  ASSERT_TRUE(compare.Save(out));
  ASSERT_TRUE(specList.Save(out));

  // A second Profile is built after the three saves, so the comparison covers what reached the
  // file, with all three records side by side in it.
  const platform::Profile in(dir_ / "out.ini");
  LibrarySearchLayout libraryBack;
  libraryBack.Load(in);
  EXPECT_EQ(libraryBack.placement, library.placement);
  // Compared exactly, so the text in the profile must carry enough digits to give back the same
  // double.
  EXPECT_EQ(libraryBack.splitter, 0.4);
  EXPECT_EQ(libraryBack.listSplitter, library.listSplitter);
  EXPECT_FALSE(libraryBack.hitSplitterVertical);
  EXPECT_EQ(libraryBack.hitTab, 1);
  EXPECT_TRUE(libraryBack.exactMatch);
  EXPECT_EQ(libraryBack.hitsColumns, library.hitsColumns);
  EXPECT_EQ(libraryBack.specListColumnOrder, library.specListColumnOrder);
  EXPECT_TRUE(libraryBack.hits == library.hits);
  EXPECT_TRUE(libraryBack.compare == library.compare);
  EXPECT_TRUE(libraryBack.histogram == library.histogram);
  EXPECT_EQ(libraryBack.display, library.display);

  CompareLayout compareBack;
  compareBack.Load(in);
  EXPECT_EQ(compareBack.splitter, compare.splitter);
  EXPECT_EQ(compareBack.tab, 2);
  EXPECT_TRUE(compareBack.list == compare.list);

  SpecListLayout specListBack;
  specListBack.Load(in);
  EXPECT_EQ(specListBack.columns, specList.columns);
  EXPECT_TRUE(specListBack.text == specList.text);
  EXPECT_TRUE(in.HasKey("SpecList Text", "Noise"));
}

TEST_F(WindowLayouts, ResetColorsTouchesEveryPaneButNothingElse) {
  LibrarySearchLayout layout;
  layout.hits.colors[0].color = 1;
  layout.histogram.colors[1].color = 1;
  layout.specListText.colors[2].color = 1;
  layout.hits.structureSize = 90;
  layout.ResetColors();
  const LibrarySearchLayout fresh;
  EXPECT_TRUE(layout.histogram == fresh.histogram);
  EXPECT_TRUE(layout.specListText == fresh.specListText);
  // Only font and colours are compared for this pane, because its structure size was changed on
  // purpose and has to survive the reset.
  EXPECT_TRUE(SameFontAndColors(layout.hits, fresh.hits));
  EXPECT_EQ(layout.hits.structureSize, 90);
}

TEST_F(WindowLayouts, EditViewPropertiesSavesOnOkOnly) {
  platform::Profile profile(dir_ / "edit.ini");
  OtherSearchLayout layout;
  // The callback edits a copy; returning false drops it, so the record keeps its peak width of 1
  // and the profile gets no section at all.
  const bool cancelled = EditViewProperties<OtherSearchLayout>(layout, profile, [](OtherSearchLayout& copy) {
    copy.plot.peakWidth = 4;
    return false;
  });
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(layout.plot.peakWidth, 1);
  EXPECT_TRUE(profile.SectionNames().empty());

  const bool accepted = EditViewProperties<OtherSearchLayout>(layout, profile, [](OtherSearchLayout& copy) {
    copy.plot.peakWidth = 4;
    return true;
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(layout.plot.peakWidth, 4);
  EXPECT_EQ(profile.GetInt("Other Plot", "Width", 0), 4);
  // Accepting writes the whole record, including keys that the callback did not touch.
  EXPECT_TRUE(profile.HasKey("Other Search", "Column Order"));
  EXPECT_TRUE(profile.HasKey("Other Hit", "Selected Column"));
}

}  // namespace

}  // namespace tolvan
