// The tandem search on small hand-made spectra where the fault shows: one-to-one pairing,
// bad peak values, the precursor window, ion modes, hit limits and cancelling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tolvan32/search/tandem_search.h"

namespace tolvan32::search {
namespace {

std::unique_ptr<TandemIndex> IndexOf(const std::vector<TandemSpectrumIn>& spectra) {
  return TandemIndex::Build(spectra.size(), [&](size_t r, TandemSpectrumIn& in) { in = spectra[r]; });
}

SearchOutcome SearchOne(const TandemIndex& index, const TandemSpectrumIn& query, TandemRequest request) {
  const TandemIndex* const one[] = {&index};
  return SearchTandem(one, query, request);
}

TEST(TandemSearch, PeaksPairOneToOneAndBadValuesAreIgnored) {
  // Two query peaks within the tolerance of one library peak: only one of them pairs, so the
  // similarity stays that of one peak of two.
  const TandemSpectrumIn library{200.0, 1, {{100.000, 100}, {150.0, 100}}};
  const auto index = IndexOf({library});
  TandemSpectrumIn query{200.0, 1, {{99.995, 100}, {100.005, 100}, {150.0, 100}}};
  const PreparedTandem q = PrepareTandem(query);
  const double paired = TandemSimilarity(q, index->peaks(0), {0.01, false});
  EXPECT_NEAR(paired, 2.0 / std::sqrt(3.0) / std::sqrt(2.0), 1e-5);
  // Values a file may hold by mistake leave no trace.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  query.peaks.push_back({nan, 50});
  query.peaks.push_back({120.0, -5});
  query.peaks.push_back({130.0, std::numeric_limits<double>::infinity()});
  query.peaks.push_back({0, 80});
  EXPECT_NEAR(TandemSimilarity(PrepareTandem(query), index->peaks(0), {0.01, false}), paired, 1e-6);
  // An identical spectrum is 1; ppm tolerances scale with m/z.
  EXPECT_NEAR(TandemSimilarity(PrepareTandem(library), index->peaks(0), {0.01, false}), 1.0, 1e-6);
  const TandemSpectrumIn moved{200.0, 1, {{100.004, 100}, {150.009, 100}}};
  EXPECT_NEAR(TandemSimilarity(PrepareTandem(moved), index->peaks(0), {50, true}), 0.5, 1e-5);  // 7.5 mDa at 150
  EXPECT_NEAR(TandemSimilarity(PrepareTandem(moved), index->peaks(0), {70, true}), 1.0, 1e-5);
}

TEST(TandemSearch, WindowIonModeLimitsAndCancel) {
  std::vector<TandemSpectrumIn> spectra = {
      {300.000, 1, {{100, 10}, {200, 100}}},   // 0: same spectrum, same mode
      {300.005, 1, {{100, 100}, {250, 10}}},   // 1: in the window, weaker match
      {300.005, -1, {{100, 10}, {200, 100}}},  // 2: other ion mode
      {300.050, 1, {{100, 10}, {200, 100}}},   // 3: outside the window
      {0, 1, {{100, 10}, {200, 100}}},         // 4: no precursor
  };
  const auto index = IndexOf(spectra);
  const TandemSpectrumIn query = spectra[0];
  TandemRequest request;
  request.precursor = {0.01, false};
  SearchOutcome out = SearchOne(*index, query, request);
  ASSERT_EQ(out.status, SearchStatus::kOk);
  ASSERT_EQ(out.hits.size(), 2u);
  EXPECT_EQ(out.hits[0].spectrum, 0u);
  EXPECT_EQ(out.hits[1].spectrum, 1u);
  EXPECT_GT(out.hits[0].match, out.hits[1].match);
  request.matchPolarity = false;
  EXPECT_EQ(SearchOne(*index, query, request).hits.size(), 3u);
  // The open search reaches the spectra outside the window and without a precursor.
  request.precursor = {0, false};
  out = SearchOne(*index, query, request);
  EXPECT_EQ(out.hits.size(), 5u);
  request.maxHits = 2;
  EXPECT_EQ(SearchOne(*index, query, request).hits.size(), 2u);
  request.maxHits = -1;
  EXPECT_EQ(SearchOne(*index, query, request).status, SearchStatus::kBadRequest);
  request.maxHits = 10;
  request.progress = [](int) { return true; };
  EXPECT_EQ(SearchOne(*index, query, request).status, SearchStatus::kCancelled);
  // A neutral-loss search of a query without a precursor has nothing to take losses from.
  request.progress = nullptr;
  request.kind = TandemKind::kNeutralLoss;
  TandemSpectrumIn noPrecursor = query;
  noPrecursor.precursor = 0;
  EXPECT_EQ(SearchOne(*index, noPrecursor, request).status, SearchStatus::kBadRequest);
}

}  // namespace
}  // namespace tolvan32::search
