// The Compare window's m/z windows over public EI spectra, and the hand-overs that fill the
// list from transfer lists, a library search's hits and registry numbers.

#include <gtest/gtest.h>

#include "tolvan/compare/compare_display_ranges.h"
#include "tolvan/compare/compare_hand_over.h"
#include "tolvan/compare/tests/compare_test_spectra.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

namespace {

using compare_testing::EiReader;
using compare_testing::EiSpectra;
using compare_testing::Ids;
using compare_testing::Loc;

// The index (1-based id) of the EI spectra with the lowest and the highest last peak.
std::pair<int32_t, int32_t> NarrowAndWide() {
  // Ids count from 1, so 0 can stand for "none found yet". The strict comparisons keep the first
  // of several equal spectra, and Peaks.back() is the highest peak only because peaks are in
  // ascending m/z order. If no spectrum had peaks, both ids would stay 0, which EiReader refuses.
  int32_t narrow = 0, wide = 0;
  const std::vector<Spectrum>& all = EiSpectra();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].Peaks.empty()) continue;
    const int32_t last = all[i].Peaks.back().mz;
    if (narrow == 0 || last < all[static_cast<size_t>(narrow) - 1].Peaks.back().mz) narrow = static_cast<int32_t>(i) + 1;
    if (wide == 0 || last > all[static_cast<size_t>(wide) - 1].Peaks.back().mz) wide = static_cast<int32_t>(i) + 1;
  }
  return {narrow, wide};
}

// The range one spectrum gets on its own, as the yardstick for the bounds that
// ComputeCompareRanges finds over several.
PlotRange OwnRange(int32_t id) {
  SpectrumRef spectrum;
  EiReader()(Loc(id), spectrum, false);
  PlotRange range;
  InitPlotRange(range);
  ComputePlotRange(spectrum, range, -1);
  return range;
}

class CompareRangesTest : public ::testing::Test {
 protected:
  // A skip or fatal failure in SetUp keeps the test body from running, so the tests may index
  // EiSpectra() without checking it for being empty.
  void SetUp() override { REQUIRE_EI_SPECTRA(); }
  CompareDocument document_;
  CompareLayout layout_;
  PlotRange shown_;
};

TEST_F(CompareRangesTest, ScaleTwoWidensOverEveryOtherListedSpectrum) {
  const auto [narrow, wide] = NarrowAndWide();
  // The reference and the current entry are both the narrow spectrum. A wider upper bound can
  // therefore come only from the other entries of the list.
  document_.InsertSpectra({Loc(narrow), Loc(wide), Loc(2)}, 0, false, EiReader());
  SpectrumRef reference;
  EiReader()(Loc(narrow), reference, true);
  document_.SetReference(reference);
  layout_.display.scale = 2;
  const CompareRanges r = ComputeCompareRanges(document_, 0, layout_, shown_, true);
  EXPECT_EQ(r.plot.mzMax, OwnRange(wide).mzMax) << "the widest listed spectrum sets the upper bound";
  EXPECT_EQ(r.list.mzMin, r.plot.mzMin);
  EXPECT_EQ(r.list.mzMax, r.plot.mzMax);

  layout_.display.scale = 0;
  const CompareRanges asReference = ComputeCompareRanges(document_, 0, layout_, shown_, true);
  EXPECT_EQ(asReference.plot.mzMax, OwnRange(narrow).mzMax) << "scale 0 follows the reference alone";
}

TEST_F(CompareRangesTest, AnEmptyPairTakesTheUnionOfTheOthersOnly) {
  const auto [narrow, wide] = NarrowAndWide();
  // Reference empty; the current entry has no peaks.
  Spectrum noPeaks = EiSpectra()[0];
  noPeaks.Peaks.clear();
  // Id 1 alone is answered with a spectrum without peaks; other ids go on to the ordinary reader.
  const CompareSpectrumReader read = [&](const SpectrumLocator& locator, SpectrumRef& out, bool withSynonyms) {
    if (locator.id != 1) return EiReader()(locator, out, withSynonyms);
    out = NewSpectrumCopy(noPeaks);
    return true;
  };
  document_.InsertSpectra({Loc(1), Loc(narrow), Loc(wide)}, 0, false, read);
  layout_.display.scale = 2;
  const CompareRanges r = ComputeCompareRanges(document_, 0, layout_, shown_, true);
  // The narrow spectrum is chosen by where it ends and may start below or above the wide one, so
  // the lower bound needs the minimum of both. The upper bound is the wide one's by the way it was
  // picked.
  EXPECT_EQ(r.plot.mzMin, std::min(OwnRange(narrow).mzMin, OwnRange(wide).mzMin));
  EXPECT_EQ(r.plot.mzMax, OwnRange(wide).mzMax);
}

TEST_F(CompareRangesTest, AZoomStaysUntilItIsReset) {
  document_.InsertSpectra({Loc(3), Loc(4)}, 0, true, EiReader());
  shown_.mzMin = 40;
  shown_.mzMax = 60;
  shown_.zoomed = true;
  // The last argument is the zoom reset. With false the shown window 40 to 60 is taken over for
  // both ranges; with true, further down, it is computed from the spectra again.
  const CompareRanges kept = ComputeCompareRanges(document_, 0, layout_, shown_, false);
  for (const PlotRange& range : {kept.plot, kept.list}) {
    EXPECT_EQ(range.mzMin, 40);
    EXPECT_EQ(range.mzMax, 60);
    EXPECT_TRUE(range.zoomed);
  }
  const CompareRanges reset = ComputeCompareRanges(document_, 0, layout_, shown_, true);
  EXPECT_FALSE(reset.plot.zoomed);
  EXPECT_NE(reset.plot.mzMax, 60);
}

TEST_F(CompareRangesTest, DisplaysShareTheLowerIntensityAndTheResultThreshold) {
  CompareRanges r;
  // Both halves get the smaller of 300 and 100. The threshold 7 counts only while limitOn is set;
  // otherwise -1 is passed on whatever value is stored.
  r.plot.intensityMin = 300;
  r.list.intensityMin = 100;
  CCompareResultViewProp result;
  result.limitOn = true;
  result.threshold = 7;
  const CompareRanges shown = DisplayRangesOf(r, result);
  EXPECT_EQ(shown.plot.intensityMin, 100);
  EXPECT_EQ(shown.list.intensityMin, 100);
  EXPECT_EQ(shown.plot.labelThreshold, 7);
  result.limitOn = false;
  EXPECT_EQ(DisplayRangesOf(r, result).list.labelThreshold, -1);
}

// ---- hand-overs

class CompareHandOverTest : public ::testing::Test {
 protected:
  // Transfer list 0 is shared by the whole process. It is emptied before and after each test so
  // that no locators reach the next one.
  void SetUp() override {
    REQUIRE_EI_SPECTRA();
    ClearSpectrumTransferList(0);
  }
  void TearDown() override { ClearSpectrumTransferList(0); }

  // A library search's hit list: the query and one hit per id.
  static void FillHits(CHitsCB& hits, int32_t query, const std::vector<int32_t>& ids) {
    // Each call replaces the query with a newly read copy, so a check with SharesWith holds only
    // for the latest fill.
    EiReader()(Loc(query, -2), hits.query, true);
    hits.hits.clear();
    for (const int32_t id : ids) {
      auto hit = std::make_unique<HitRecord>();
      hit->locators.push_back(Loc(id));
      hits.hits.push_back(std::move(hit));
    }
    // The counts are set by hand here. A test that hides a hit has to lower visibleHits itself.
    hits.rows = hits.visibleHits = static_cast<int32_t>(ids.size());
  }

  CompareDocument document_;
  CCompareListProp prop_;
};

TEST_F(CompareHandOverTest, SendToCompareListPutsTheSecondSetInFrontUnlessOverwriting) {
  EXPECT_FALSE(SendToCompareList(document_, prop_, EiReader())) << "an empty transfer list shows nothing";
  prop_.overwrite = false;
  SpectrumTransferList(0) = {Loc(1), Loc(2)};
  EXPECT_TRUE(SendToCompareList(document_, prop_, EiReader()));
  EXPECT_TRUE(SpectrumTransferList(0).empty()) << "the transfer list is emptied";
  // The second set goes in front as a block and keeps its own order: 3, 4 before 1, 2 and not 4,
  // 3.
  SpectrumTransferList(0) = {Loc(3), Loc(4)};
  SendToCompareList(document_, prop_, EiReader());
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{3, 4, 1, 2}));
  EXPECT_TRUE(document_.Reference()->Peaks.empty()) << "no reference from a send";

  prop_.overwrite = true;
  SpectrumTransferList(0) = {Loc(5)};
  SendToCompareList(document_, prop_, EiReader());
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{5}));
}

TEST_F(CompareHandOverTest, ASearchSendsItsQueryAndAsManyHitsAsItHasUpToHits) {
  CHitsCB hits(kSearchLibrarySpectrum);
  hits.searchType = kSearchLibrarySpectrum;
  FillHits(hits, 9, {11, 12});
  prop_.hitsToInsert = 3;
  prop_.insertBestHits = true;
  prop_.overwrite = true;
  // An entry from before the search, to show that overwrite removes it.
  document_.InsertSpectra({Loc(1)}, 0, false, EiReader());
  EXPECT_TRUE(SendSearchHitsToCompare(document_, prop_, hits, EiReader()));
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{11, 12})) << "Hits 3, but only two hits";
  EXPECT_TRUE(document_.Reference().SharesWith(hits.query)) << "the query is the reference";

  prop_.overwrite = false;
  FillHits(hits, 9, {13, 14, 15, 16});
  SendSearchHitsToCompare(document_, prop_, hits, EiReader());
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{13, 14, 15, 11, 12})) << "the first three hits in front";

  // Hiding hit 13 leaves 14, 15 and 16. The limit of three counts visible hits, so the fourth
  // record is still sent.
  hits.hits[0]->hidden = true;
  hits.visibleHits = 3;
  prop_.overwrite = true;
  SendSearchHitsToCompare(document_, prop_, hits, EiReader());
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{14, 15, 16})) << "a hidden hit is not sent";

  // Overwrite is still on here. The list must stay filled all the same, so the Insert setting has
  // to be looked at before anything is removed.
  prop_.insertBestHits = false;
  FillHits(hits, 9, {20});
  EXPECT_FALSE(SendSearchHitsToCompare(document_, prop_, hits, EiReader()));
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{14, 15, 16})) << "with Insert off nothing changes";
}

TEST_F(CompareHandOverTest, RegistryNumbersReplaceTheListAndTheFirstFoundIsTheReference) {
  document_.InsertSpectra({Loc(1), Loc(2)}, 0, false, EiReader());
  const RegistryNumberFinder find = [](int32_t number, SpectrumLocator& found) {
    if (number % 2 != 0) return false;  // odd numbers are in no library
    found = Loc(number / 2);
    return true;
  };
  // 7 is not found, 8 gives id 4 and 10 gives id 5. The reference is therefore the first number
  // found, not the first one asked for.
  LoadCompareListFromNumbers(document_, {7, 8, 10}, find, EiReader());
  EXPECT_EQ(Ids(document_), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(document_.Reference()->Locator.id, 4);

  LoadCompareListFromNumbers(document_, {1, 3}, find, EiReader());
  EXPECT_EQ(document_.Count(), 0) << "numbers none of which exists empty the list";
}

}  // namespace

}  // namespace tolvan
