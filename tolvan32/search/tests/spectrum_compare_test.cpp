/*
 * Checks the comparison of two spectra against the library search, which must give the same scores
 * for the same pair and request. The first test runs on real spectra and also checks each peak
 * explanation against the peaks themselves; the second uses a small made-up spectrum for limits,
 * an empty query and mismatched arrays.
 */
#include "tolvan32/search/spectrum_compare.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

TEST(CompareSpectra, GivesTheScoresOfTheSearchAndTypedExplanations) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const search_test::TestSpectrum& a = lib->spectra[1];  // 2,5-dichlorophenol
  const search_test::TestSpectrum& b = lib->spectra[2];  // 2,6-dichlorophenol
  for (SearchType type : {SearchType::kQuick, SearchType::kIdent, SearchType::kSimple}) {
    SearchRequest request;
    request.type = type;
    // With the presearch off and a high hit limit, the spectrum at position 2 should reach the hit
    // list whatever its score, which the lookup below depends on.
    request.presearch = PresearchKind::kOff;
    request.maxHits = 20000;
    const SearchOutcome search = SearchLibrary(*lib->index, a.query(), request);
    const auto hit = std::find_if(search.hits.begin(), search.hits.end(),
                                  [](const SearchHit& h) { return h.spectrum == 2; });
    ASSERT_NE(hit, search.hits.end());
    // The limit of 1000 is meant to leave the list uncut, because the matched entries counted
    // below must add up to the common peaks of the whole comparison.
    const Comparison c = CompareSpectra(a.query(), b.query(), request, 1000);
    ASSERT_EQ(c.status, SearchStatus::kOk);
    EXPECT_EQ(c.match, hit->match);
    EXPECT_EQ(c.reverseMatch, hit->reverseMatch);
    EXPECT_EQ(CompareSpectra(a.query(), a.query(), request).match, 999);
    // One entry per m/z of either spectrum, ascending, kinds agreeing with the peaks.
    int matched = 0;
    for (size_t i = 0; i < c.explanations.size(); ++i) {
      const PeakExplanation& e = c.explanations[i];
      if (i > 0) {
        // Strictly less, so an m/z found in both spectra must give one entry and not two.
        EXPECT_LT(c.explanations[i - 1].value, e.value);
      }
      const bool inA = std::count(a.mz.begin(), a.mz.end(), e.value) > 0;
      const bool inB = std::count(b.mz.begin(), b.mz.end(), e.value) > 0;
      switch (e.kind) {
        case PeakExplanationKind::kMatched: EXPECT_TRUE(inA && inB) << e.value; ++matched; break;
        case PeakExplanationKind::kQueryOnly: EXPECT_TRUE(inA) << e.value; break;
        case PeakExplanationKind::kLibraryOnly: EXPECT_TRUE(inB) << e.value; break;
        case PeakExplanationKind::kMovedPeak:
        case PeakExplanationKind::kMovedShare: ADD_FAILURE() << "a nominal comparison moves no peak"; break;
      }
      EXPECT_FALSE(e.text.empty());
      EXPECT_EQ(e.stringId, 0);
    }
    EXPECT_EQ(matched, c.detail.commonPeaks);
  }
}

TEST(CompareSpectra, LimitsTheExplanationsAndRefusesBadInput) {
  const std::vector<int32_t> mz = {41, 43, 57, 71}, ab = {300, 999, 800, 100};
  QuerySpectrum q;
  q.mz = mz;
  q.abundance = ab;
  SearchRequest request;
  // Compared with itself, the spectrum has four m/z values to explain, so a limit of 2 really cuts
  // the list.
  EXPECT_EQ(CompareSpectra(q, q, request, 2).explanations.size(), 2u);
  EXPECT_TRUE(CompareSpectra(q, q, request, 0).explanations.empty());
  // An empty query is a valid request that scores 0, unlike arrays of unequal length.
  QuerySpectrum empty;
  const Comparison none = CompareSpectra(empty, q, request, 10);
  EXPECT_EQ(none.status, SearchStatus::kOk);
  EXPECT_EQ(none.match, 0);
  EXPECT_EQ(none.explanations.size(), 4u);  // the library's peaks, none matched
  // One abundance for four m/z values.
  const std::vector<int32_t> shortAb = {1};
  QuerySpectrum bad;
  bad.mz = mz;
  bad.abundance = shortAb;
  EXPECT_EQ(CompareSpectra(bad, q, request).status, SearchStatus::kBadRequest);
}

}  // namespace
}  // namespace tolvan32::search
