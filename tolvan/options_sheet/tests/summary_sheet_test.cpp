// The read-only sheet of a hit list's settings: its pages by search type.

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

// Builds the read-only sheet from a SearchSummaryInput and reads the result back from its tabs,
// labels and lists, found by object name. The search type and constraintsUsed decide which tabs
// exist, and the remaining fields fill them. Both tests pass this function, which reports no
// exact-mass window.
const ExactMassRangeFn kNoWindow = [](const ExactMassOptions&, uint32_t&, uint32_t&) { return false; };

TEST(SummarySheet, LibrarySearchShowsTypeOptionsAndLibraries) {
  GuiTestApp();
  SearchSummaryInput in;
  in.searchType = kSearchLibrarySpectrum;
  in.options.searchType = kAlgorithmHybrid;
  in.searchMw = 136;
  in.libraries = {"mainref", "mine"};
  CSpectSrchShowPropertySheet sheet(in, kNoWindow);
  EXPECT_EQ(sheet.windowTitle(), "Hit List Search Options");
  // constraintsUsed is left false, so there is no Constraints tab; stopping on another count also
  // keeps widget(0) from being null.
  ASSERT_EQ(sheet.Tabs()->count(), 1);
  EXPECT_EQ(sheet.Tabs()->tabText(0), "Search");
  QWidget* page = sheet.Tabs()->widget(0);
  // The number in the type text is searchMw, here 136.
  EXPECT_EQ(Named<QLabel>(page, "searchType")->text(), "Similarity : Hybrid.  Precursor m/z = 136");
  EXPECT_EQ(Named<QLabel>(page, "searchOptions")->text(), "Presearch default\nNo constraints");
  EXPECT_EQ(Named<QListWidget>(page, "libraries")->count(), 2);
}

TEST(SummarySheet, AnyPeaksShowsItsConditionsAndTheConstraints) {
  GuiTestApp();
  SearchSummaryInput in;
  in.searchType = kSearchAnyPeaks;
  in.peakConditions = {PeakCondition{.mz = 77, .lowIntensity = 5, .highIntensity = 100, .kind = u'N'}};
  in.constraintsUsed = true;
  in.constraints.nameActive = true;
  in.constraints.nameFragment = "BENZ";
  CSpectSrchShowPropertySheet sheet(in, kNoWindow);
  ASSERT_EQ(sheet.Tabs()->count(), 2);
  EXPECT_EQ(sheet.Tabs()->tabText(0), "Options");
  EXPECT_EQ(sheet.Tabs()->tabText(1), "Constraints");
  auto* peaks = Named<QTreeWidget>(sheet.Tabs()->widget(0), "peaks");
  ASSERT_EQ(peaks->topLevelItemCount(), 1);
  // Column 0 holds the kind of peak, so the m/z is found in column 1.
  EXPECT_EQ(peaks->topLevelItem(0)->text(1), "77");
  // No options text stands before the break for this type, so the label begins with an empty line.
  EXPECT_EQ(Named<QLabel>(sheet.Tabs()->widget(0), "options")->text(), "\nConstraints have been used");
  EXPECT_EQ(Named<QLabel>(sheet.Tabs()->widget(1), "nameFragment")->text(), "BENZ");
}

}  // namespace

}  // namespace tolvan
