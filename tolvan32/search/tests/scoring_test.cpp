#include "tolvan32/search/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/search/bound_columns.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

// 2,5-dichlorophenol as MassBank lists it (base peak 99.99).
const std::vector<int32_t> kMz = {53, 60, 61, 62, 63, 64, 72, 73, 74, 75, 97, 98, 99, 100, 126, 133, 161, 162, 163, 164, 166};
const std::vector<int32_t> kAbundance = {23, 17, 33, 62, 100, 12, 12, 32, 13, 11, 16, 39, 34, 14, 9, 6, 12, 89, 12, 53, 9};

// Scores `library` peaks (stored as an index stores them) against `query` peaks.
PairScore Score(const std::vector<int32_t>& qMz, const std::vector<int32_t>& qAb,
                const std::vector<int32_t>& lMz, const std::vector<float>& lAb,
                SearchType type = SearchType::kIdent) {
  std::vector<uint16_t> mz(lMz.begin(), lMz.end());
  const uint64_t start[2] = {0, mz.size()};
  LibraryArrays arrays;
  arrays.spectrumCount = 1;
  arrays.peakStart = start;
  arrays.mz = mz.data();
  arrays.abundance = lAb.data();
  const auto index = SearchIndex::Build(arrays);
  const ScoringParams params = ScoringParamsFor(type);
  QuerySpectrum query;
  query.mz = qMz;
  query.abundance = qAb;
  DenseQuery dense;
  dense.Load(PrepareQuery(query, params, {}));
  return ScorePair(dense, index->spectrum(0), WeightTable(params, params.SameWeights(index->storedWeights())), {});
}

std::vector<float> Scaled(const std::vector<int32_t>& a, float factor) {
  std::vector<float> out;
  for (int32_t x : a) out.push_back(static_cast<float>(x) * factor);
  return out;
}

TEST(Scoring, SameSpectrumOnAnyAbundanceScaleScoresFullMarks) {
  for (SearchType type : {SearchType::kQuick, SearchType::kIdent, SearchType::kSimple}) {
    for (float scale : {1.0f, 9.99f, 0.01f, 12345.0f}) {  // 100, 999, fractions, raw counts
      const PairScore s = Score(kMz, kAbundance, kMz, Scaled(kAbundance, scale), type);
      EXPECT_EQ(s.match, 999) << static_cast<int>(type) << " scale " << scale;
      EXPECT_EQ(s.reverseMatch, 999);
      EXPECT_EQ(s.commonPeaks, static_cast<int>(kMz.size()));
    }
  }
}

TEST(Scoring, ReverseMatchIgnoresQueryPeaksTheLibraryLacks) {
  std::vector<int32_t> mz = kMz, ab = kAbundance;
  mz.insert(mz.end(), {207, 281, 355});  // column bleed in the query
  ab.insert(ab.end(), {60, 40, 30});
  const PairScore s = Score(mz, ab, kMz, Scaled(kAbundance, 1));
  EXPECT_LT(s.match, 800);
  EXPECT_GE(s.reverseMatch, 995);
}

TEST(Scoring, UnrelatedAndEmptySpectraScoreZero) {
  const PairScore disjoint = Score({50, 51}, {100, 50}, {200, 201}, {100, 50});
  EXPECT_EQ(disjoint.match, 0);
  EXPECT_EQ(disjoint.reverseMatch, 0);
  EXPECT_EQ(Score({}, {}, kMz, Scaled(kAbundance, 1)).match, 0);
  EXPECT_EQ(Score(kMz, kAbundance, {}, {}).match, 0);
}

TEST(Scoring, SwappedPeakHeightsCostMatch) {
  // Isomers differ in the relative heights of the same peaks; the closer the heights, the
  // higher the match.
  std::vector<int32_t> close = kAbundance, far = kAbundance;
  close[4] = 90;  // 63: 100 -> 90
  far[4] = 30;
  const int exact = Score(kMz, kAbundance, kMz, Scaled(kAbundance, 1)).match;
  const int near = Score(kMz, close, kMz, Scaled(kAbundance, 1)).match;
  const int away = Score(kMz, far, kMz, Scaled(kAbundance, 1)).match;
  EXPECT_GT(exact, near);
  EXPECT_GT(near, away);
}

TEST(Scoring, PreparationDropsUnusablePeaksAndKeepsTheLargestOfDuplicates) {
  QuerySpectrum q;
  const std::vector<int32_t> mz = {0, -5, 65535, 65536, 70, 70, 80, 90};
  const std::vector<int32_t> ab = {100, 100, 50, 100, 10, 40, 0, -3};
  q.mz = mz;
  q.abundance = ab;
  const PreparedSpectrum p = PrepareQuery(q, ScoringParamsFor(SearchType::kIdent), {});
  ASSERT_EQ(p.mz, (std::vector<uint16_t>{70, 65535}));
  EXPECT_FLOAT_EQ(p.relative[0], 40.0f / 50.0f);
  double sumSq = 0;
  for (float w : p.weight) sumSq += w * w;
  EXPECT_NEAR(sumSq, 1.0, 1e-6);
}

TEST(Scoring, LimitsLeavePeaksOutOfBothSpectra) {
  // Only the peaks at or above 100 count: the spectra agree there and differ below.
  std::vector<int32_t> qAb = kAbundance;
  for (size_t i = 0; i < kMz.size(); ++i) if (kMz[i] < 100) qAb[i] = 1 + (qAb[i] * 7) % 50;
  PeakLimits limits;
  limits.minMz = 100;
  std::vector<uint16_t> mz(kMz.begin(), kMz.end());
  const std::vector<float> lAb = Scaled(kAbundance, 1);
  const uint64_t start[2] = {0, mz.size()};
  LibraryArrays arrays;
  arrays.spectrumCount = 1;
  arrays.peakStart = start;
  arrays.mz = mz.data();
  arrays.abundance = lAb.data();
  const auto index = SearchIndex::Build(arrays);
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  QuerySpectrum q;
  q.mz = kMz;
  q.abundance = qAb;
  DenseQuery dense;
  dense.Load(PrepareQuery(q, params, limits));
  const PairScore limited = ScorePair(dense, index->spectrum(0), WeightTable(params, true), limits);
  EXPECT_GE(limited.match, 995);
  EXPECT_LT(Score(kMz, qAb, kMz, lAb).match, limited.match);
}

// A search leaves out every spectrum whose bound is under the hit list's entry, so a bound
// below the true match would lose a hit. Both bounds (the full scan's from the columns, the
// presearch candidates' from each spectrum's peaks), every real spectrum against real
// queries, as they are and with their abundances reshaped.
TEST(Scoring, MatchBoundIsNeverBelowTheMatch) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const SearchIndex& index = *lib->index;
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  const WeightTable table(params, true);
  ASSERT_TRUE(MatchBoundHolds(table, {}));
  EXPECT_FALSE(MatchBoundHolds(table, {60, kMaxMz, 0}));
  EXPECT_FALSE(MatchBoundHolds(WeightTable(ScoringParamsFor(SearchType::kSimple), false), {}));
  const size_t n = index.spectrumCount();
  std::vector<uint16_t> columnBound(n);
  std::vector<int32_t> spectrumBound(n);
  std::vector<uint32_t> every(n);
  for (uint32_t s = 0; s < n; ++s) every[s] = s;
  std::vector<uint64_t> sums(BoundColumns::kBlockSpectra, 0);
  DenseQuery dense;
  ColumnQuery columns;
  size_t pairs = 0, pruned = 0, tighter = 0;
  for (size_t i = 0; i < lib->spectra.size(); i += 311) {
    for (int shape = 0; shape < 3; ++shape) {
      search_test::TestSpectrum q = lib->spectra[i];
      for (size_t p = 0; p < q.abundance.size(); ++p) {
        if (shape == 1) q.abundance[p] = std::max(1, q.abundance[p] * static_cast<int32_t>(1 + p % 4) / 4);
        if (shape == 2 && p % 3 == 0) q.abundance[p] = 999;  // many peaks at the base
      }
      dense.Load(PrepareQuery(q.query(), params, {}), params.ratioFloor);
      columns.Load(dense, index.columns(), params);
      for (size_t b = 0; b < index.columns().blocks(); ++b) {
        BlockBounds(columns, index.columns(), index.storedPeaks().inverseNorm, b, sums.data(),
                    columnBound.data() + b * BoundColumns::kBlockSpectra);
      }
      MatchBounds(dense, table, index.storedPeaks(), every, spectrumBound.data());
      for (size_t s = 0; s < n; ++s) {
        const PairScore score = ScorePair(dense, index.spectrum(s), table, {});
        ASSERT_GE(columnBound[s], score.match) << q.name << " against " << lib->spectra[s].name;
        ASSERT_GE(spectrumBound[s], score.match) << q.name << " against " << lib->spectra[s].name;
        ++pairs;
        pruned += columnBound[s] < 500 ? 1 : 0;
        tighter += columnBound[s] < spectrumBound[s] ? 1 : 0;
      }
    }
  }
  // A bound that is always 999 would pass the checks above and make the scan useless.
  EXPECT_GT(pruned, pairs / 2) << pruned << " of " << pairs;
  // The columns leave out the peaks under the noise floor, which the scorer leaves out too.
  EXPECT_GT(tighter, 0u);
}

TEST(Scoring, CompoundKeyIsTheInchiKeySkeleton) {
  EXPECT_EQ(CompoundKeyOf("RANCECPPZPIPNO-UHFFFAOYSA-N"), CompoundKeyOf("RANCECPPZPIPNO-ABCDEFGHSA-N"));
  EXPECT_NE(CompoundKeyOf("RANCECPPZPIPNO-UHFFFAOYSA-N"), CompoundKeyOf("HOLHYSJJBXSLMV-UHFFFAOYSA-N"));
  EXPECT_EQ(CompoundKeyOf(""), 0u);
  EXPECT_EQ(CompoundKeyOf("rancecppzpipno-UHFFFAOYSA-N"), 0u);
  EXPECT_EQ(CompoundKeyOf("RANCECPPZPIP"), 0u);
}

}  // namespace
}  // namespace tolvan32::search
