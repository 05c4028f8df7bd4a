#include "tolvan32/search/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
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
                const ScoringParams& params) {
  const auto index = SearchIndex::BuildOne(std::vector<uint16_t>(lMz.begin(), lMz.end()), lAb);
  QuerySpectrum query;
  query.mz = qMz;
  query.abundance = qAb;
  DenseQuery dense;
  dense.Load(PrepareQuery(query, params, {}));
  return ScorePair(dense, index->spectrum(0), WeightTable(params, params.SameWeights(index->storedWeights())), {});
}

PairScore Score(const std::vector<int32_t>& qMz, const std::vector<int32_t>& qAb,
                const std::vector<int32_t>& lMz, const std::vector<float>& lAb,
                SearchType type = SearchType::kIdent) {
  return Score(qMz, qAb, lMz, lAb, ScoringParamsFor(type));
}

// Ident's scoring with one of its corrections switched off, to show what that one does.
ScoringParams IdentWithout(double ScoringParams::*correction) {
  ScoringParams p = ScoringParamsFor(SearchType::kIdent);
  p.*correction = 0;
  return p;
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

TEST(Scoring, AnIntensityTrendAlongMzIsTakenOutButScatterIsNot) {
  // Two instruments rarely agree on how strongly they record light and heavy ions (tuning, a
  // scan across a rising or falling GC peak): one compound's heights drift smoothly along
  // m/z. Heights that scatter without a drift are no such habit and keep their cost.
  std::vector<float> tilted, scattered;
  for (size_t i = 0; i < kMz.size(); ++i) {
    tilted.push_back(static_cast<float>(kAbundance[i] * std::exp(0.008 * (kMz[i] - 110))));
    scattered.push_back(static_cast<float>(kAbundance[i]) * (i % 2 == 0 ? 1.6f : 1 / 1.6f));
  }
  const ScoringParams withoutTrend = IdentWithout(&ScoringParams::trendLimit);
  const int tilt = Score(kMz, kAbundance, kMz, tilted).match;
  EXPECT_GE(tilt, 995);
  EXPECT_GT(tilt, Score(kMz, kAbundance, kMz, tilted, withoutTrend).match + 20);
  const int scatter = Score(kMz, kAbundance, kMz, scattered).match;
  EXPECT_LT(scatter, 900);
  EXPECT_NEAR(scatter, Score(kMz, kAbundance, kMz, scattered, withoutTrend).match, 5);
}

TEST(Scoring, SpectraRecordedFromDifferentLowMzAreComparedOverTheRangeBothCover) {
  // The query recorded from m/z 70 on: the library's peaks below that are no evidence
  // against the compound, whichever of the two spectra starts higher.
  std::vector<int32_t> mz70, ab70, mz160, ab160;
  for (size_t i = 0; i < kMz.size(); ++i) {
    if (kMz[i] >= 70) mz70.push_back(kMz[i]), ab70.push_back(kAbundance[i]);
    if (kMz[i] >= 160) mz160.push_back(kMz[i]), ab160.push_back(kAbundance[i]);
  }
  const ScoringParams wholeSpectra = IdentWithout(&ScoringParams::rangeShare);
  const std::vector<float> full = Scaled(kAbundance, 1), from70 = Scaled(ab70, 1);
  const int queryFrom70 = Score(mz70, ab70, kMz, full).match, libraryFrom70 = Score(kMz, kAbundance, mz70, from70).match;
  EXPECT_GE(queryFrom70, 995);
  EXPECT_GE(libraryFrom70, 995);
  EXPECT_GT(queryFrom70, Score(mz70, ab70, kMz, full, wholeSpectra).match + 20);
  EXPECT_GT(libraryFrom70, Score(kMz, kAbundance, mz70, from70, wholeSpectra).match + 20);
  // From m/z 160 on, the library spectrum keeps less than its share of weight: the whole
  // spectra are compared, so that a few shared heavy peaks do not pass for the compound.
  EXPECT_EQ(Score(mz160, ab160, kMz, full).match, Score(mz160, ab160, kMz, full, wholeSpectra).match);
}

// Each row: a query, the same compound from another laboratory, and a different compound
// recorded like the query; MassBank's GC-TOF spectra of trimethylsilyl derivatives, one
// laboratory scanning from m/z 60, the other from 82.
TEST(Scoring, TheSameCompoundFromAnotherLaboratoryOutscoresALookAlikeFromTheSameOne) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  struct Case {
    const char* query;
    const char* sameCompound;
    const char* lookAlike;
  };
  const Case cases[] = {
      {"MSBNK-RIKEN-PR010171", "MSBNK-Kazusa-KZ000040", "MSBNK-RIKEN-PR010189"},  // isonicotinic, nicotinic acid
      {"MSBNK-RIKEN-PR010034", "MSBNK-Kazusa-KZ000158", "MSBNK-RIKEN-PR010064"},  // leucine, norleucine
  };
  auto match = [&](size_t q, size_t s, const ScoringParams& params) {
    DenseQuery dense;
    dense.Load(PrepareQuery(lib->spectra[q].query(), params, {}), params.ratioFloor);
    return ScorePair(dense, lib->index->spectrum(s), WeightTable(params, true), {}).match;
  };
  ScoringParams uncorrected = ScoringParamsFor(SearchType::kIdent);
  uncorrected.trendLimit = 0;
  uncorrected.rangeShare = 0;
  for (const Case& c : cases) {
    const size_t q = search_test::PositionOf(*lib, c.query), same = search_test::PositionOf(*lib, c.sameCompound),
                 other = search_test::PositionOf(*lib, c.lookAlike);
    ASSERT_LT(std::max({q, same, other}), lib->spectra.size()) << c.query;
    const ScoringParams ident = ScoringParamsFor(SearchType::kIdent);
    EXPECT_GT(match(q, same, ident), match(q, other, ident)) << c.query;
    // Without the corrections the look-alike wins: they are what tells the two apart.
    EXPECT_LT(match(q, same, uncorrected), match(q, other, uncorrected)) << c.query;
  }
}

// Spectra recorded in raw counts carry hundreds of peaks far under 0.1% of the base peak;
// the import stores each of them as 1 of 999. Those lifted peaks must not count: each query
// below, as stored, finds its compound first among all the real spectra, and scores it
// exactly as it does with the lifted peaks taken out.
TEST(Scoring, PeaksTheImportLiftsToOnePartIn999DoNotCount) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  const WeightTable table(params, true);
  DenseQuery dense;
  auto best = [&](const search_test::TestSpectrum& query, size_t self) {
    dense.Load(PrepareQuery(query.query(), params, {}), params.ratioFloor);
    std::pair<int, size_t> top{-1, 0};
    for (size_t s = 0; s < lib->spectra.size(); ++s) {
      if (s != self) top = std::max(top, {ScorePair(dense, lib->index->spectrum(s), table, {}).match, s});
    }
    return top;
  };
  // GC-MS spectra in raw counts with 345 to 365 peaks: alpha-methylbenzylamine, L-leucine,
  // L-isoleucine.
  for (const char* accession : {"MSBNK-GL_Sciences_Inc-GLS00003", "MSBNK-GL_Sciences_Inc-GLS00004",
                                "MSBNK-GL_Sciences_Inc-GLS00013"}) {
    const size_t q = search_test::PositionOf(*lib, accession);
    ASSERT_LT(q, lib->spectra.size()) << accession;
    const search_test::TestSpectrum& stored = lib->spectra[q];
    search_test::TestSpectrum unlifted = stored;
    unlifted.mz.clear();
    unlifted.abundance.clear();
    for (size_t p = 0; p < stored.mz.size(); ++p) {
      if (stored.abundance[p] > 1) unlifted.mz.push_back(stored.mz[p]), unlifted.abundance.push_back(stored.abundance[p]);
    }
    ASSERT_GT(stored.mz.size(), unlifted.mz.size() + 50) << accession;  // many lifted peaks
    const auto [match, hit] = best(stored, q);
    EXPECT_EQ(CompoundKeyOf(lib->spectra[hit].inchiKey), CompoundKeyOf(stored.inchiKey))
        << accession << " found " << lib->spectra[hit].name << " at " << match;
    EXPECT_EQ(best(unlifted, q), std::make_pair(match, hit)) << accession;
  }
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
  const std::vector<float> lAb = Scaled(kAbundance, 1);
  const auto index = SearchIndex::BuildOne(std::vector<uint16_t>(kMz.begin(), kMz.end()), lAb);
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
// queries, as they are and with their abundances reshaped, tilted along m/z and cut below
// m/z 60.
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
    for (int shape = 0; shape < 5; ++shape) {
      search_test::TestSpectrum q = lib->spectra[i];
      for (size_t p = 0; p < q.abundance.size(); ++p) {
        if (shape == 1) q.abundance[p] = std::max(1, q.abundance[p] * static_cast<int32_t>(1 + p % 4) / 4);
        if (shape == 2 && p % 3 == 0) q.abundance[p] = 999;  // many peaks at the base
        // A steep trend along m/z and a scan from m/z 60, which the scorer corrects for.
        if (shape == 3) q.abundance[p] = std::max(1, static_cast<int32_t>(q.abundance[p] * std::exp(0.02 * (q.mz[p] - 100))));
        if (shape == 4 && q.mz[p] < 60) q.abundance[p] = 0;
      }
      dense.Load(PrepareQuery(q.query(), params, {}), params.ratioFloor);
      ASSERT_TRUE(columns.Load(dense, index.columns(), table));
      for (size_t b = 0; b < index.columns().blocks(); ++b) {
        BlockBounds(columns, index.columns(), b, sums.data(), columnBound.data() + b * BoundColumns::kBlockSpectra);
      }
      MatchBounds(dense, table, index.storedPeaks(), every, spectrumBound.data());
      for (size_t s = 0; s < n; ++s) {
        const PairScore score = ScorePair(dense, index.spectrum(s), table, {});
        ASSERT_GE(columnBound[s], score.match) << q.name << " against " << lib->spectra[s].name;
        ASSERT_GE(spectrumBound[s], score.match) << q.name << " against " << lib->spectra[s].name;
        // The columns' weights carry the spectrum's norm, rounded up: a bound may come out one
        // point over the spectrum's own.
        ASSERT_LE(columnBound[s], spectrumBound[s] + 1) << q.name << " against " << lib->spectra[s].name;
        ++pairs;
        pruned += columnBound[s] < 500 ? 1 : 0;
        tighter += columnBound[s] < spectrumBound[s] ? 1 : 0;
      }
    }
  }
  // A bound that is always 999 would pass the checks above and make the scan useless.
  EXPECT_GT(pruned, pairs / 2) << pruned << " of " << pairs;
  // The columns prune more than the spectra's own bound where they leave out the stored peaks
  // of 1 in 999 under the noise floor, which the spectra's bound counts, and in the ratio
  // term the peaks under the ratio floor.
  EXPECT_GT(tighter, pairs / 10) << tighter << " of " << pairs;
}

// A scan shares its last blocks out by parts: bounding a block part by part, in any runs of
// parts and in any order, gives the whole block's bounds, writes no bound outside its parts
// and leaves the sums at zero; in the short last block, parts past its end are no work.
TEST(Scoring, ABlockBoundedByPartsGetsTheWholeBlocksBounds) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto index = search_test::ThreeCopies(*lib);
  const BoundColumns& columns = index->columns();
  ASSERT_EQ(columns.blocks(), 3u);
  constexpr size_t kBlock = BoundColumns::kBlockSpectra, kPart = BoundColumns::kPartSpectra;
  ASSERT_LT(columns.spectra - 2 * kBlock, 2 * kPart) << "the last block's last two parts are to be empty";
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  const WeightTable table(params, true);
  using Runs = std::vector<std::pair<size_t, size_t>>;
  const Runs splits[] = {{{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {{2, 4}, {0, 2}}, {{1, 3}}, {{3, 4}}, {{0, 1}, {2, 3}}};
  constexpr uint16_t kUntouched = 0xFFFF;  // bounds are at most 999
  std::vector<uint64_t> sums(kBlock, 0);
  std::vector<uint16_t> whole(kBlock), byParts(kBlock);
  DenseQuery dense;
  ColumnQuery query;
  size_t compared = 0;
  for (size_t i = 0; i < lib->spectra.size(); i += 1777) {
    dense.Load(PrepareQuery(lib->spectra[i].query(), params, {}), params.ratioFloor);
    ASSERT_TRUE(query.Load(dense, columns, table));
    for (size_t b = 0; b < columns.blocks(); ++b) {
      const size_t inBlock = std::min(kBlock, columns.spectra - b * kBlock);
      BlockBounds(query, columns, b, sums.data(), whole.data());
      for (const Runs& runs : splits) {
        std::fill(byParts.begin(), byParts.end(), kUntouched);
        std::vector<bool> covered(kBlock, false);
        for (const auto& [first, end] : runs) {
          PartBounds(query, columns, b, first, end, sums.data(), byParts.data());
          std::fill(covered.begin() + static_cast<std::ptrdiff_t>(first * kPart),
                    covered.begin() + static_cast<std::ptrdiff_t>(end * kPart), true);
        }
        ASSERT_EQ(sums, std::vector<uint64_t>(kBlock, 0)) << "block " << b;
        for (size_t s = 0; s < kBlock; ++s) {
          ASSERT_EQ(byParts[s], covered[s] && s < inBlock ? whole[s] : kUntouched)
              << "block " << b << ", spectrum " << s;
        }
        compared += runs.size();
      }
    }
  }
  EXPECT_GT(std::set<uint16_t>(whole.begin(), whole.end()).size(), 50u) << "bounds that hardly vary say little";
  EXPECT_GT(compared, 100u);
}

// A column entry's weight is its peak's stored weight times the spectrum's inverse norm in
// 1/65535, rounded up: never under the exact product, which would let a bound fall under the
// match, and less than one unit over it. Every entry of the real spectra's columns.
TEST(Scoring, ColumnWeightsAreTheStoredWeightsOverTheNormRoundedUp) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const SearchIndex& index = *lib->index;
  const BoundColumns& columns = index.columns();
  const float* inverseNorm = index.storedPeaks().inverseNorm;
  const size_t width = columns.mz.size();
  size_t checked = 0, roundedUp = 0;
  for (size_t column = 0; column < columns.blocks() * width; ++column) {
    const uint16_t mz = columns.mz[column % width];
    for (uint64_t j = columns.start[column]; j < columns.start[column + 1]; ++j) {
      const uint32_t e = columns.entries[j];
      const size_t s = column / width * BoundColumns::kBlockSpectra + (e & BoundColumns::kSpectrumBits);
      const StoredSpectrum peaks = index.spectrum(s);
      const uint16_t* at = std::lower_bound(peaks.mz, peaks.mz + peaks.count, mz);
      ASSERT_TRUE(at != peaks.mz + peaks.count && *at == mz) << "spectrum " << s << ", m/z " << mz;
      const long double exact = static_cast<long double>(peaks.weight[at - peaks.mz]) * inverseNorm[s] * 65535.0L;
      const auto weight = static_cast<long double>(e >> 16);
      if (weight < 65535) {
        ASSERT_GE(weight, exact) << "spectrum " << s << ", m/z " << mz;
      }
      ASSERT_LT(weight, exact + 1) << "spectrum " << s << ", m/z " << mz;
      ++checked;
      roundedUp += weight > exact ? 1 : 0;
    }
  }
  EXPECT_EQ(checked, columns.entries.size());
  EXPECT_GT(roundedUp, checked / 2);
}

// The columns mark the peaks that reach the index's ratio floor, which bounds the ratio term
// of a search with that floor or a higher one; under a lower floor the scorer counts peaks
// the marks leave out, so the columns must give no bound there (the full scan then scores
// every spectrum).
TEST(Scoring, ColumnsBoundOnlySearchesWhoseRatioFloorIsNotUnderTheirs) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  DenseQuery dense;
  dense.Load(PrepareQuery(lib->spectra[0].query(), ScoringParamsFor(SearchType::kIdent), {}));
  ColumnQuery columns;
  const auto loads = [&](double ratioFloor, bool ratioTerm) {
    ScoringParams params = ScoringParamsFor(SearchType::kIdent);
    params.ratioFloor = ratioFloor;
    params.ratioTerm = ratioTerm;
    return columns.Load(dense, lib->index->columns(), WeightTable(params, true));
  };
  const double floor = ScoringParamsFor(SearchType::kIdent).ratioFloor;
  EXPECT_TRUE(loads(floor, true));
  EXPECT_FALSE(columns.columns.empty());
  EXPECT_TRUE(loads(2 * floor, true));
  EXPECT_FALSE(loads(floor / 2, true));
  EXPECT_TRUE(loads(floor / 2, false));  // no ratio term: the marks are not used
}

// A scan asks for the match its hit list needs; the scorer may then stop early, which must
// never lose a pair that reaches it. Real queries against every real spectrum.
TEST(Scoring, StoppingEarlyNeverLosesAPairThatReachesTheEntry) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const SearchIndex& index = *lib->index;
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  const WeightTable table(params, true);
  DenseQuery dense;
  size_t stopped = 0, asked = 0;
  for (size_t i = 0; i < lib->spectra.size(); i += 997) {
    dense.Load(PrepareQuery(lib->spectra[i].query(), params, {}), params.ratioFloor);
    for (size_t s = 0; s < index.spectrumCount(); ++s) {
      const PairScore full = ScorePair(dense, index.spectrum(s), table, {});
      if (full.match == 0) continue;
      const PairScore reached = ScorePair(dense, index.spectrum(s), table, {}, full.match);
      ASSERT_EQ(reached.match, full.match) << lib->spectra[i].name << " against " << lib->spectra[s].name;
      ASSERT_EQ(reached.reverseMatch, full.reverseMatch);
      // Asked for more than it reaches: the full answer or none.
      const int more = ScorePair(dense, index.spectrum(s), table, {}, full.match + 50).match;
      ASSERT_TRUE(more == full.match || more == 0) << more << " for " << full.match;
      stopped += more == 0 ? 1 : 0;
      ++asked;
    }
  }
  // A scorer that never stops early would pass the checks above and save nothing.
  EXPECT_GT(stopped, asked / 2) << stopped << " of " << asked;
}

// The scorer notes the common peaks, and those of the ratio term for its bound, as far as it
// has room (512); past that it finds them again by a pass over the peaks and scores without
// the bound. Library spectra of 300 to 700 peaks that the query shares, with a faint peak
// (one part in 999, which does not count) after each and beyond the last, where the query
// has peaks too: the faint peaks change nothing, whether the pair is asked to reach an entry
// or not, right up to and past the room there is.
TEST(Scoring, PairsWithMoreCommonPeaksThanTheScorerNotesScoreInFull) {
  const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
  const WeightTable table(params, true);
  for (const int32_t shared : {300, 511, 512, 513, 700}) {
    SCOPED_TRACE(testing::Message() << shared << " shared peaks");
    std::vector<int32_t> queryMz, queryAbundance;
    std::vector<uint16_t> plainMz, faintMz;
    std::vector<float> plainAbundance, faintAbundance;
    for (int32_t i = 0; i < shared + 10; ++i) {
      const int32_t m = 40 + 2 * i;
      queryMz.push_back(m);
      queryAbundance.push_back(50 + (i * 37) % 950);
      queryMz.push_back(m + 1);
      queryAbundance.push_back(50 + (i * 29) % 950);
      if (i < shared) {
        const auto strong = static_cast<float>(50 + (i * 53) % 950);
        plainMz.push_back(static_cast<uint16_t>(m));
        plainAbundance.push_back(strong);
        faintMz.push_back(static_cast<uint16_t>(m));
        faintAbundance.push_back(strong);
      }
      faintMz.push_back(static_cast<uint16_t>(m + 1));
      faintAbundance.push_back(0.5f);
    }
    QuerySpectrum query;
    query.mz = queryMz;
    query.abundance = queryAbundance;
    DenseQuery dense;
    dense.Load(PrepareQuery(query, params, {}), params.ratioFloor);
    const auto scoreOf = [&](const std::vector<uint16_t>& mz, const std::vector<float>& abundance, int entry) {
      const auto index = SearchIndex::BuildOne(mz, abundance);
      return ScorePair(dense, index->spectrum(0), table, {}, entry);
    };
    const PairScore plain = scoreOf(plainMz, plainAbundance, 0);
    EXPECT_EQ(plain.commonPeaks, shared);
    ASSERT_GT(plain.match, 100);
    ASSERT_LT(plain.match, 999);
    for (const int entry : {0, plain.match}) {
      SCOPED_TRACE(testing::Message() << "entry " << entry);
      const PairScore faint = scoreOf(faintMz, faintAbundance, entry);
      EXPECT_EQ(faint.commonPeaks, shared);
      EXPECT_EQ(faint.match, plain.match);
      EXPECT_EQ(faint.reverseMatch, plain.reverseMatch);
      EXPECT_EQ(faint.ratio, plain.ratio);
    }
    // Asked for more than it reaches: the full answer or none.
    const int more = scoreOf(faintMz, faintAbundance, plain.match + 1).match;
    EXPECT_TRUE(more == 0 || more == plain.match) << more;
  }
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
