// The tandem search on small hand-made spectra where the fault shows: one-to-one pairing,
// bad peak values, the precursor window, ion modes, hit limits and cancelling; and the
// pairing of real MassBank spectra against a plain greedy choice of all their pairs, open
// searches of real spectra, of one index and of two, against scoring every one, and the
// layout of the fragment indexes built from real spectra.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/search/tandem_search.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

std::unique_ptr<TandemIndex> IndexOf(const std::vector<TandemSpectrumIn>& spectra) {
  return TandemIndex::Build(spectra.size(), [&](size_t r, TandemSpectrumIn& in) { in = spectra[r]; });
}

SearchOutcome SearchOne(const TandemIndex& index, const TandemSpectrumIn& query, TandemRequest request) {
  const TandemIndex* const one[] = {&index};
  return SearchTandem(one, query, request);
}

using search_test::MassBankTandemSpectra;

// Every spectrum of `index` that `request` lists for `query`, scored one by one and ranked
// as a search ranks its hits: score, then precursor distance, then spectrum.
struct Scanned {
  double score, distance;
  uint32_t spectrum;
};
std::vector<Scanned> ScoreEveryOne(const TandemIndex& index, const TandemSpectrumIn& query,
                                   const TandemRequest& request) {
  const PreparedTandem prepared = PrepareTandem(query, index.preparation());
  TandemScorer scorer(prepared, request);
  std::vector<Scanned> scan;
  for (uint32_t s = 0; s < index.size(); ++s) {
    if (request.matchPolarity && prepared.polarity != 0 && index.polarity(s) != 0 &&
        index.polarity(s) != prepared.polarity)
      continue;
    const TandemPairScore scored = scorer.Score(index.peaks(s), index.precursor(s));
    if (scored.listed) scan.push_back({scored.score, scored.distance, s});
  }
  std::sort(scan.begin(), scan.end(), [](const Scanned& a, const Scanned& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.distance != b.distance ? a.distance < b.distance : a.spectrum < b.spectrum;
  });
  return scan;
}

// The search's hits are the first of `scan`, as many as it asks for.
void ExpectHitsOfTheScan(const SearchOutcome& out, const std::vector<Scanned>& scan, size_t maxHits) {
  ASSERT_EQ(out.status, SearchStatus::kOk);
  ASSERT_EQ(out.hits.size(), std::min(scan.size(), maxHits));
  for (size_t h = 0; h < out.hits.size(); ++h) {
    EXPECT_EQ(out.hits[h].spectrum, scan[h].spectrum) << "hit " << h;
    EXPECT_FLOAT_EQ(out.hits[h].dot, static_cast<float>(scan[h].score)) << "hit " << h;
  }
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

TEST(TandemSearch, NeutralLossesPairWithinAPpmToleranceTakenAtThePrecursor) {
  // The query loses 400 from a precursor of 500; 20 ppm of the precursor is 0.010, of the
  // loss 0.008. A library loss 0.009 away pairs, one 0.011 away does not.
  const PreparedTandem query = PrepareTandem({500.0, 1, {{100.0, 100}}});
  TandemRequest request;
  request.kind = TandemKind::kNeutralLoss;
  request.precursor = {0, false};
  request.product = {20, true};
  struct Case {
    double libraryPeak;  // of a library spectrum of precursor 600
    bool pairs;
  };
  for (const Case c : {Case{200.009, true}, Case{199.991, true}, Case{200.011, false}, Case{199.989, false}}) {
    SCOPED_TRACE(c.libraryPeak);
    const PreparedTandem library = PrepareTandem({600.0, 1, {{c.libraryPeak, 100}}});
    const TandemPairScore got =
        TandemScorer(query, request).Score({library.mz.data(), library.weight.data(), library.mz.size()}, 600.0);
    EXPECT_EQ(got.common, c.pairs ? 1 : 0);
    EXPECT_NEAR(got.score, c.pairs ? 1.0 : 0.0, 1e-6);
  }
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

TEST(TandemSearch, OpenSearchOverSeveralBlocksFindsWhatAFullScanFinds) {
  // More spectra than one block of the fragment index holds, the three polarities mixed,
  // peaks spread at random: every spectrum an open search scores must be found with its own
  // number and score, in whichever block and polarity segment its peaks lie, by one worker
  // and by two that share the blocks and gather their best sums.
  const size_t count = TandemIndex::kBlockSpectra + 4500;
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::vector<TandemSpectrumIn> spectra(count);
  for (size_t s = 0; s < count; ++s) {
    spectra[s].precursor = 100 + 500 * next();
    spectra[s].polarity = static_cast<int>(s % 3) - 1;
    const int peaks = 3 + static_cast<int>(4 * next());
    for (int p = 0; p < peaks; ++p) spectra[s].peaks.push_back({50 + 550 * next(), 1 + 999 * next()});
  }
  const auto index = IndexOf(spectra);
  const int threadCounts[] = {1, 2};
  TandemRequest request;
  request.precursor = {0, false};
  request.maxHits = 20;
  for (const size_t source : {size_t{4}, TandemIndex::kBlockSpectra - 1, TandemIndex::kBlockSpectra, count - 1}) {
    TandemSpectrumIn query = spectra[source];
    for (TandemPeak& peak : query.peaks) peak.mz += 0.004;
    if (query.polarity == 0) query.polarity = 1;
    const PreparedTandem prepared = PrepareTandem(query);
    std::vector<std::pair<double, uint32_t>> scan;
    for (uint32_t s = 0; s < count; ++s) {
      if (spectra[s].polarity != 0 && spectra[s].polarity != query.polarity) continue;
      const double score = TandemSimilarity(prepared, index->peaks(s), request.product);
      if (score > 0) scan.push_back({score, s});
    }
    std::sort(scan.begin(), scan.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const int threads : threadCounts) {
      SCOPED_TRACE(testing::Message() << "query of spectrum " << source << ", " << threads << " threads");
      request.threads = threads;
      const SearchOutcome out = SearchOne(*index, query, request);
      ASSERT_EQ(out.status, SearchStatus::kOk);
      ASSERT_EQ(out.hits.size(), std::min<size_t>(scan.size(), 20));
      EXPECT_EQ(out.hits[0].spectrum, source);
      for (size_t h = 0; h < out.hits.size(); ++h) {
        EXPECT_NEAR(out.hits[h].dot, scan[h].first, 1e-6) << "hit " << h;
        const double own = TandemSimilarity(prepared, index->peaks(out.hits[h].spectrum), request.product);
        EXPECT_NEAR(out.hits[h].dot, own, 1e-6) << "hit " << h << " is spectrum " << out.hits[h].spectrum;
      }
    }
  }
  // Broad queries that thousands of spectra in both blocks share a peak with, asked for the
  // client's 400 hits: the bar under which a block's sums are not collected, and the bar
  // under which the workers' best sums are not gathered, must never pass over one of the
  // best. Of 150 peaks the search takes 6,400 candidates; of 20, 1,600 (their tolerance
  // widened to meet as many spectra), fewer than the spectra whose sums the two workers
  // hand over.
  struct Broad {
    int peaks;
    double tolerance;
  };
  for (const Broad b : {Broad{150, 0.03}, Broad{20, 0.3}}) {
    const int peakCount = b.peaks;
    request.product = {b.tolerance, false};
    TandemSpectrumIn broad;
    broad.precursor = 400;
    broad.polarity = 1;
    for (int p = 0; p < peakCount; ++p) broad.peaks.push_back({50 + 550 * next(), 1 + 999 * next()});
    const PreparedTandem prepared = PrepareTandem(broad);
    std::vector<double> scan;
    for (uint32_t s = 0; s < count; ++s) {
      if (spectra[s].polarity == -1) continue;
      const double score = TandemSimilarity(prepared, index->peaks(s), request.product);
      if (score > 0) scan.push_back(score);
    }
    std::sort(scan.begin(), scan.end(), std::greater<>());
    ASSERT_GT(scan.size(), 3000u);
    request.maxHits = 400;
    for (const int threads : threadCounts) {
      SCOPED_TRACE(testing::Message() << "broad query of " << peakCount << " peaks, " << threads << " threads");
      request.threads = threads;
      const SearchOutcome out = SearchOne(*index, broad, request);
      ASSERT_EQ(out.hits.size(), 400u);
      for (size_t h = 0; h < out.hits.size(); ++h) EXPECT_NEAR(out.hits[h].dot, scan[h], 1e-6) << "hit " << h;
    }
  }
}

// The paired cosine as defined: every pair of a query peak and a library peak within the
// tolerance (at the library peak's own m/z, and for the hybrid kind also moved by the
// difference of the precursors, at half weight), taken strongest product first, each peak
// in one pair at most.
struct Greedy {
  double score = 0;
  size_t pairs = 0, taken = 0;  // pairs within the tolerance, and those taken
};
Greedy GreedyPairedCosine(const PreparedTandem& q, const PreparedTandem& l, double tolerance, float shift) {
  struct Pair {
    float product;
    uint32_t a, b;
  };
  std::vector<Pair> pairs;
  const float shifts[] = {0.0f, shift};
  for (size_t k = 0; k < (shift != 0.0f ? 2u : 1u); ++k) {
    const float factor = k == 0 ? 1.0f : 0.5f;
    for (uint32_t i = 0; i < q.mz.size(); ++i) {
      const double mz = q.mz[i];
      for (uint32_t j = 0; j < l.mz.size(); ++j) {
        const double moved = l.mz[j] + shifts[k];
        if (moved >= mz - tolerance && moved <= mz + tolerance) pairs.push_back({factor * q.weight[i] * l.weight[j], i, j});
      }
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
    if (x.product != y.product) return x.product > y.product;
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  });
  std::vector<bool> usedA(q.mz.size()), usedB(l.mz.size());
  Greedy out;
  out.pairs = pairs.size();
  for (const Pair& p : pairs) {
    if (usedA[p.a] || usedB[p.b]) continue;
    usedA[p.a] = usedB[p.b] = true;
    out.score += p.product;
    ++out.taken;
  }
  out.score = std::min(1.0, out.score);
  return out;
}

TEST(TandemSearch, RealSpectraPairAsAGreedyChoiceOfAllTheirPairs) {
  // Spectra of MassBank paired with others of other precursors, at the tuned tolerance and at
  // a wide one where many pairs compete for a peak; and one peak of either against the
  // other, placed where it pairs (directly, or moved by the difference of the precursors),
  // where every pair competes for that peak.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  std::vector<PreparedTandem> spectra;
  for (const TandemSpectrumIn& in : MassBankTandemSpectra(msms, 240, 5)) spectra.push_back(PrepareTandem(in));
  ASSERT_EQ(spectra.size(), 240u);
  // A spectrum of one peak at `mz`, of unit weight.
  const auto onePeak = [](double precursor, float mz) { return PreparedTandem{precursor, 1, {mz}, {1.0f}}; };
  size_t shifted = 0, competing = 0, gaveUp = 0, competingForOne = 0;
  for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid}) {
    for (const double tolerance : {0.03, 0.4}) {
      TandemRequest request;
      request.kind = kind;
      request.precursor = {0, false};
      request.product = {tolerance, false};
      const auto check = [&](const PreparedTandem& query, const PreparedTandem& library) {
        TandemScorer scorer(query, request);
        const auto shift = static_cast<float>(scorer.Shift(library.precursor));
        const Greedy expected = GreedyPairedCosine(query, library, tolerance, shift);
        const TandemPairScore got =
            scorer.Score({library.mz.data(), library.weight.data(), library.mz.size()}, library.precursor);
        ASSERT_NEAR(got.score, expected.score, 1e-12);
        // Listing the pairs (as the comparison view does) settles them the same way.
        std::vector<TandemPairing> listed;
        const TandemPairScore withPairs =
            scorer.Score({library.mz.data(), library.weight.data(), library.mz.size()}, library.precursor, &listed);
        EXPECT_EQ(withPairs.score, got.score);
        EXPECT_EQ(listed.size(), static_cast<size_t>(got.common));
        // An open search passes the weakest score it keeps: the spectrum is scored as
        // without it, or left out only when its score is under it.
        for (const double bar : {0.05, 0.2, 0.5}) {
          const TandemPairScore barred = scorer.Score({library.mz.data(), library.weight.data(), library.mz.size()},
                                                      library.precursor, nullptr, bar);
          if (barred.listed) {
            EXPECT_EQ(barred.score, got.score);
            EXPECT_EQ(barred.common, got.common);
          } else {
            EXPECT_LT(expected.score, bar);
            gaveUp += expected.score > 0 ? 1 : 0;
          }
        }
        shifted += shift != 0.0f && got.score > 0 ? 1 : 0;
        EXPECT_EQ(static_cast<size_t>(got.common), expected.taken);
        competing += expected.pairs > expected.taken ? 1 : 0;
        competingForOne += expected.pairs > 1 && std::min(query.mz.size(), library.mz.size()) == 1 ? 1 : 0;
      };
      for (size_t k = 0; k + 7 < spectra.size(); k += 3) {
        const PreparedTandem& query = spectra[k];
        for (const size_t other : {k + 1, k + 7}) {
          const PreparedTandem& library = spectra[other];
          SCOPED_TRACE(testing::Message() << "query " << k << ", library " << other << ", tolerance " << tolerance
                                          << (kind == TandemKind::kHybrid ? ", hybrid" : ""));
          check(query, library);
          // One peak against the other's middle peak, or where that peak pairs moved, or
          // below every peak.
          const float moved = static_cast<float>(TandemScorer(query, request).Shift(library.precursor));
          const size_t middle = library.mz.size() / 2;
          for (const float by : {0.0f, moved}) {
            check(onePeak(query.precursor, library.mz[middle] + by), library);
            check(query, onePeak(library.precursor, query.mz[query.mz.size() / 2] - by));
          }
          check(onePeak(query.precursor, 1.0f), library);
        }
      }
    }
  }
  // The cases that need settling were met.
  EXPECT_GT(shifted, 50u);
  EXPECT_GT(competing, 50u);
  EXPECT_GT(gaveUp, 50u);
  EXPECT_GT(competingForOne, 50u);
}

TEST(TandemSearch, HundredsOfCompetingPairsOfNearlyEqualProductsSettleStrongestFirst) {
  // Forty peaks a side, 0.05 apart, paired within 0.4: every peak meets a dozen or more of
  // the other side, and the products lie within a few percent of each other, so that many
  // share their first bits and only their full order settles them. Directly, and in a
  // hybrid search with the library's peaks also moved by the difference of the precursors.
  PreparedTandem query{300.0, 1, {}, {}}, library{300.5, 1, {}, {}};
  for (int k = 0; k < 40; ++k) {
    query.mz.push_back(static_cast<float>(100 + 0.05 * k));
    query.weight.push_back(0.158f + 0.0001f * static_cast<float>((k * 13) % 40));
    library.mz.push_back(static_cast<float>(100.02 + 0.05 * k));
    library.weight.push_back(0.158f + 0.0001f * static_cast<float>((k * 7) % 40));
  }
  for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid}) {
    SCOPED_TRACE(kind == TandemKind::kHybrid ? "hybrid" : "identity");
    TandemRequest request;
    request.kind = kind;
    request.precursor = {0, false};
    request.product = {0.4, false};
    TandemScorer scorer(query, request);
    const auto shift = static_cast<float>(scorer.Shift(library.precursor));
    EXPECT_EQ(shift != 0.0f, kind == TandemKind::kHybrid);
    const Greedy expected = GreedyPairedCosine(query, library, 0.4, shift);
    ASSERT_GT(expected.pairs, 500u);
    const TandemPairScore got =
        scorer.Score({library.mz.data(), library.weight.data(), library.mz.size()}, library.precursor);
    EXPECT_NEAR(got.score, expected.score, 1e-12);
    EXPECT_EQ(static_cast<size_t>(got.common), expected.taken);
  }
}

TEST(TandemSearch, PeaksAtTheEndsOfTheToleranceWindowPairAsTheEndsComputedInDoubleSay) {
  // Library peaks at the float nearest one end of each real query peak's window (m/z minus,
  // or plus, the tolerance, worked out in double), and at the floats on either side of it,
  // the outer ones stronger: where the nearest float lies just outside the window it must
  // stay unpaired, and the next float in pairs; just inside, it pairs. Scored against the
  // greedy pairing that compares in double.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> spectra = MassBankTandemSpectra(msms, 40, 5);
  ASSERT_EQ(spectra.size(), 40u);
  constexpr float kUp = std::numeric_limits<float>::infinity();
  size_t nearestOutside = 0, nearestInside = 0;
  for (const double tolerance : {0.03, 0.01}) {
    TandemRequest request;
    request.precursor = {0, false};
    request.product = {tolerance, false};
    for (size_t k = 0; k < spectra.size(); ++k) {
      const PreparedTandem query = PrepareTandem(spectra[k]);
      for (const double side : {-1.0, 1.0}) {
        // (m/z, weight) of the library peaks, three for each query peak.
        std::vector<std::pair<float, float>> peaks;
        for (const float mz : query.mz) {
          const double end = static_cast<double>(mz) + side * tolerance;
          const auto nearest = static_cast<float>(end);
          const bool outside = side * (static_cast<double>(nearest) - end) > 0;
          (outside ? nearestOutside : nearestInside) += 1;
          const float outward = side > 0 ? kUp : -kUp;
          peaks.push_back({std::nextafter(nearest, -outward), 0.01f});
          peaks.push_back({nearest, 0.02f});
          peaks.push_back({std::nextafter(nearest, outward), 0.03f});
        }
        std::sort(peaks.begin(), peaks.end());
        PreparedTandem library{query.precursor, query.polarity, {}, {}};
        for (const auto& [mz, weight] : peaks) {
          if (!library.mz.empty() && library.mz.back() == mz) continue;
          library.mz.push_back(mz);
          library.weight.push_back(weight);
        }
        SCOPED_TRACE(testing::Message() << "spectrum " << k << ", tolerance " << tolerance << ", side " << side);
        const Greedy expected = GreedyPairedCosine(query, library, tolerance, 0.0f);
        const TandemIndex::Peaks libraryPeaks{library.mz.data(), library.weight.data(), library.mz.size()};
        const TandemPairScore got = TandemScorer(query, request).Score(libraryPeaks, 0);
        EXPECT_NEAR(got.score, expected.score, 1e-12);
        EXPECT_EQ(static_cast<size_t>(got.common), expected.taken);
        EXPECT_NEAR(TandemSimilarity(query, libraryPeaks, request.product), expected.score, 1e-12);
      }
    }
  }
  // Both kinds of end were met.
  EXPECT_GT(nearestOutside, 100u);
  EXPECT_GT(nearestInside, 100u);
}

TEST(TandemSearch, OpenSearchesOfRealSpectraFindWhatScoringEveryOneFinds) {
  // Few hits asked for, so that most candidates meet a bar, and queries of many peaks: the
  // hits must be those of scoring every spectrum of the library.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> spectra = MassBankTandemSpectra(msms, 3000, 1);
  ASSERT_EQ(spectra.size(), 3000u);
  const auto index = IndexOf(spectra);
  std::vector<size_t> sources;
  for (size_t from = 7; from < spectra.size(); from += 499) {
    size_t s = from;
    while (s < spectra.size() && spectra[s].peaks.size() < 40) ++s;
    if (s < spectra.size()) sources.push_back(s);
  }
  ASSERT_GE(sources.size(), 4u);
  for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid}) {
    for (const size_t source : sources) {
      SCOPED_TRACE(testing::Message() << "spectrum " << source << (kind == TandemKind::kHybrid ? ", hybrid" : ""));
      TandemRequest request;
      request.kind = kind;
      request.precursor = {0, false};
      request.maxHits = 5;
      TandemSpectrumIn query = spectra[source];
      // The hybrid query as a methylated analogue, so that the moved pairs count.
      if (kind == TandemKind::kHybrid) query.precursor += 14.0157;
      const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
      ASSERT_GE(scan.size(), 5u);
      ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
    }
  }
}

TEST(TandemSearch, OpenSearchesOfRealSpectraOnSeveralWorkersFindWhatScoringEveryOneFinds) {
  // Real spectra over two blocks, each copy with its peaks moved and scaled a little so that
  // scores spread: workers score candidates ahead of the caller against the scores kept so
  // far, and the caller stops where one thread stops. Many hits and few, hybrid queries as
  // methylated analogues (the moved pairs scored against the bar) and identity queries.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> real = MassBankTandemSpectra(msms, 3000, 1);
  ASSERT_EQ(real.size(), 3000u);
  std::vector<TandemSpectrumIn> spectra(TandemIndex::kBlockSpectra + 3000);
  for (size_t s = 0; s < spectra.size(); ++s) {
    spectra[s] = real[s % real.size()];
    const double copy = static_cast<double>(s / real.size());
    for (TandemPeak& peak : spectra[s].peaks) {
      peak.mz += 0.0007 * std::sin(copy + peak.mz);
      peak.intensity *= 1 + 0.2 * std::cos(3 * copy + peak.mz);
    }
  }
  const auto index = IndexOf(spectra);
  std::vector<size_t> sources;
  for (size_t from = 11; from < real.size(); from += 997) {
    size_t s = from;
    while (s < real.size() && real[s].peaks.size() < 25) ++s;
    if (s < real.size()) sources.push_back(s);
  }
  ASSERT_GE(sources.size(), 2u);
  for (const TandemKind kind : {TandemKind::kHybrid, TandemKind::kIdentity}) {
    for (const size_t source : sources) {
      TandemSpectrumIn query = real[source];
      if (kind == TandemKind::kHybrid) query.precursor += 14.0157;
      TandemRequest request;
      request.kind = kind;
      request.precursor = {0, false};
      request.maxHits = 400;
      const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
      ASSERT_GT(scan.size(), 1000u);  // the fixture as meant: far more listed than the hits
      for (const int32_t maxHits : {3, 60, 400}) {
        for (const int threads : {1, 2}) {
          SCOPED_TRACE(testing::Message() << "spectrum " << source << (kind == TandemKind::kHybrid ? ", hybrid, " : ", ")
                                          << maxHits << " hits, " << threads << " threads");
          request.maxHits = maxHits;
          request.threads = threads;
          ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, static_cast<size_t>(maxHits));
        }
      }
    }
  }
}

TEST(TandemSearch, OpenSearchesOfTwoIndexesRankTiesByIndexThenSpectrum) {
  // Two indexes of real spectra that share a run of them, at other positions: every shared
  // spectrum ties with itself on score and precursor distance, and the index searched first
  // must come first, though its spectrum number is the larger. Hit limits cut inside ties.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> spectra = MassBankTandemSpectra(msms, 900, 1);
  ASSERT_EQ(spectra.size(), 900u);
  constexpr size_t kShift = 300;  // spectrum s of the first index is s - kShift of the second
  const auto first = IndexOf({spectra.begin(), spectra.begin() + 600});
  const auto second = IndexOf({spectra.begin() + kShift, spectra.end()});
  const TandemIndex* const both[] = {first.get(), second.get()};
  for (const size_t source : {size_t{350}, size_t{480}, size_t{590}}) {
    TandemRequest request;
    request.precursor = {0, false};
    const TandemSpectrumIn& query = spectra[source];
    struct Expected {
      double score, distance;
      uint32_t library, spectrum;
    };
    std::vector<Expected> expected;
    for (const uint32_t library : {0u, 1u}) {
      for (const Scanned& s : ScoreEveryOne(*both[library], query, request)) {
        expected.push_back({s.score, s.distance, library, s.spectrum});
      }
    }
    std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.distance != b.distance) return a.distance < b.distance;
      return a.library != b.library ? a.library < b.library : a.spectrum < b.spectrum;
    });
    // The fixture as meant: the query meets itself in both indexes first.
    ASSERT_GE(expected.size(), 20u);
    ASSERT_EQ(expected[0].spectrum, source);
    ASSERT_EQ(expected[1].library, 1u);
    ASSERT_EQ(expected[1].spectrum, source - kShift);
    for (const int32_t maxHits : {1, 5, 20}) {
      SCOPED_TRACE(testing::Message() << "spectrum " << source << ", " << maxHits << " hits");
      request.maxHits = maxHits;
      const SearchOutcome out = SearchTandem(both, query, request);
      ASSERT_EQ(out.status, SearchStatus::kOk);
      ASSERT_EQ(out.hits.size(), static_cast<size_t>(maxHits));
      for (size_t h = 0; h < out.hits.size(); ++h) {
        EXPECT_EQ(out.hits[h].library, expected[h].library) << "hit " << h;
        EXPECT_EQ(out.hits[h].spectrum, expected[h].spectrum) << "hit " << h;
        EXPECT_FLOAT_EQ(out.hits[h].dot, static_cast<float>(expected[h].score)) << "hit " << h;
      }
    }
  }
}

TEST(TandemSearch, OpenSearchesFindTheBestSpectraBehindMoreCandidatesThanTheyTakeAtFirst) {
  // Many spectra with three peaks within the tolerance of the query's one peak pair one of
  // them, but all three add to their fragment-index sums, which stand above those of three
  // spectra that pair the peak better. There are more of them than an open search first
  // takes as candidates (a thousand for a few hits, four thousand in a hybrid search of
  // few peaks): the better three must still come first, in every kind of search; with
  // workers sharing two blocks, where the three lie in the second; and with the three
  // before the others, where a second round that took the first round's candidates by
  // place, not by sum, would pass over them.
  struct Case {
    size_t crowded;
    int threads;
    bool betterFirst;
  };
  const auto libraryOf = [](const Case& c) {
    const TandemSpectrumIn crowded{300.0, 1, {{99.99, 100}, {100.0, 100}, {100.01, 100}}};
    std::vector<TandemSpectrumIn> better;
    for (int i = 0; i < 3; ++i) better.push_back({300.0, 1, {{100.0, 100}, {250.0 + i, 30}}});
    std::vector<TandemSpectrumIn> spectra(c.crowded, crowded);
    spectra.insert(c.betterFirst ? spectra.begin() : spectra.end(), better.begin(), better.end());
    return spectra;
  };
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}}};
  for (const Case c : {Case{4200, 1, false}, Case{4200, 1, true}, Case{TandemIndex::kBlockSpectra + 100, 3, false}}) {
    const std::vector<TandemSpectrumIn> spectra = libraryOf(c);
    const auto index = IndexOf(spectra);
    for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid, TandemKind::kNeutralLoss}) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", " << c.threads << " threads"
                                      << (c.betterFirst ? ", the better three first" : ""));
      TandemRequest request;
      request.kind = kind;
      request.precursor = {0, false};
      request.maxHits = 5;
      request.threads = c.threads;
      const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
      ASSERT_EQ(scan.size(), spectra.size());
      // The fixture as meant: the three first, by far.
      ASSERT_EQ(scan[0].spectrum, c.betterFirst ? 0u : c.crowded);
      ASSERT_GT(scan[2].score, scan[3].score + 0.1);
      ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
    }
  }
}

TEST(TandemSearch, OpenSearchesOfCrowdedQueryPeaksFindWhatScoringEveryOneFinds) {
  // Query peaks closer than twice the tolerance meet the same library peaks. Library peaks
  // lie all over the stretch the query's windows cover, where two or three of them overlap
  // and where one alone holds them, at intensities that differ widely; few hits are asked
  // for, so that a spectrum whose fragment-index sum fell under its score in any part of
  // the stretch would be passed over. In m/z and in ppm tolerances.
  uint64_t state = 777;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  // Every second spectrum has those peaks moved by the difference of its precursor from the
  // query's (350): their losses crowd where the query's do, for the neutral-loss kind and
  // the hybrid's moved pairs.
  std::vector<TandemSpectrumIn> spectra(3000);
  for (size_t i = 0; i < spectra.size(); ++i) {
    TandemSpectrumIn& s = spectra[i];
    s.precursor = 300 + 100 * next();
    s.polarity = 1;
    const double moved = i % 2 == 1 ? 350 - s.precursor : 0;
    const int near = 1 + static_cast<int>(3 * next());
    for (int p = 0; p < near; ++p) s.peaks.push_back({99.94 + 0.2 * next() - moved, 1 + 999 * next()});
    if (next() < 0.5) s.peaks.push_back({50 + 250 * next(), 1 + 999 * next()});
  }
  const auto index = IndexOf(spectra);
  struct Case {
    const char* what;
    Tolerance product;
    std::vector<TandemPeak> peaks;
  };
  const Case cases[] = {
      {"strong, weak and middling in a chain", {0.03, false}, {{100.0, 100}, {100.04, 5}, {100.07, 40}, {250.0, 30}}},
      {"a weak peak each side of a strong one", {0.03, false}, {{99.99, 8}, {100.02, 100}, {100.05, 3}}},
      {"three within one tolerance", {0.03, false}, {{100.0, 20}, {100.01, 100}, {100.02, 60}}},
      {"ppm", {200, true}, {{100.0, 100}, {100.03, 10}, {100.035, 70}, {100.1, 50}}},
  };
  for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kHybrid, TandemKind::kNeutralLoss}) {
    for (const Case& c : cases) {
      const TandemSpectrumIn query{350.0, 1, c.peaks};
      for (const int32_t maxHits : {1, 5, 40}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << maxHits << " hits, kind " << static_cast<int>(kind));
        TandemRequest request;
        request.kind = kind;
        request.precursor = {0, false};
        request.product = c.product;
        request.maxHits = maxHits;
        const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
        ASSERT_GT(scan.size(), 500u);
        ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, static_cast<size_t>(maxHits));
      }
    }
  }
}

TEST(TandemSearch, IdentityOpenSearchesFindPeaksAtTheVeryEdgeOfTheTolerance) {
  // Public spectra give m/z to 0.0001, so a library peak often lies exactly at the tolerance
  // from a query peak, where the look-up of the fragment index and the pairing must agree:
  // every spectrum the pairing lists, the search must find, at either edge of the window.
  std::vector<double> queryMz;
  for (int k = 0; k < 40; ++k) queryMz.push_back(50 + 23.4567 * k);
  for (const double tolerance : {0.03, 0.01, 0.005}) {
    SCOPED_TRACE(tolerance);
    std::vector<TandemSpectrumIn> spectra;
    for (const double mz : queryMz) {
      for (const double off : {-tolerance, tolerance, -tolerance - 0.0001, tolerance + 0.0001}) {
        spectra.push_back({1200.0, 1, {{std::round((mz + off) * 10000) / 10000, 100}, {1100.0, 100}}});
      }
    }
    TandemSpectrumIn query{1200.0, 1, {}};
    for (const double mz : queryMz) query.peaks.push_back({mz, 100});
    const auto index = IndexOf(spectra);
    TandemRequest request;
    request.precursor = {0, false};
    request.product = {tolerance, false};
    const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
    // The fixture as meant: at each tolerance, peaks at its very edge pair on both sides.
    size_t below = 0, above = 0;
    for (const Scanned& hit : scan) {
      const double mz = index->peaks(hit.spectrum).mz[0];
      const double own = queryMz[hit.spectrum / 4];
      below += hit.spectrum % 4 == 0 && mz < own ? 1 : 0;
      above += hit.spectrum % 4 == 1 && mz > own ? 1 : 0;
    }
    ASSERT_GT(below, 0u);
    ASSERT_GT(above, 0u);
    ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 100);
  }
}

TEST(TandemSearch, OpenSearchesFindTheBestSpectraWhereEveryFewSpectraSumHigh) {
  // One block where every n-th spectrum has three peaks within the tolerance of the query's
  // one peak (a high sum, a low score) and the others pair it alone (a lower sum, a higher
  // score). There are fewer high sums than a search of 400 hits takes as candidates: the
  // bar under which the block's sums are not collected must let through enough of the
  // others, whatever share of the block it looked at to place the bar.
  const TandemSpectrumIn crowded{300.0, 1, {{99.99, 100}, {100.0, 100}, {100.01, 100}}};
  const TandemSpectrumIn single{300.0, 1, {{100.0, 100}, {250.0, 30}}};
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}}};
  for (const size_t every : {size_t{16}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(testing::Message() << "every " << every << "th spectrum crowded");
    std::vector<TandemSpectrumIn> spectra(12000, single);
    for (size_t s = 0; s < spectra.size(); s += every) spectra[s] = crowded;
    const auto index = IndexOf(spectra);
    TandemRequest request;
    request.precursor = {0, false};
    request.maxHits = 400;
    const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
    ASSERT_EQ(scan.size(), spectra.size());
    ASSERT_GT(scan[0].score, scan.back().score + 0.1);  // the fixture as meant
    ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 400);
  }
}

TEST(TandemSearch, OpenSearchesFindTheBestSpectraWhenTheFirstBlockMisleadsTheGuessedBar) {
  // Three blocks. The first holds more spectra of a high sum and a low score than a bar
  // guessed from it counts on; the two others hold spectra of a lower sum and a higher
  // score, and spectra that share no peak with the query. Under the bar guessed from the
  // first block the better ones are never collected: the guess must be found wrong and the
  // sums collected again, with one worker and with two sharing the blocks. The first block
  // holds fewer of those spectra than the search takes as candidates, or, with spectra of a
  // low sum and score beside them, enough candidates whose weakest lies under the guess
  // (where scoring stops before a second round could make up for the guess).
  const TandemSpectrumIn crowded{300.0, 1, {{99.99, 100}, {100.0, 100}, {100.01, 100}}};
  const TandemSpectrumIn weak{300.0, 1, {{100.0, 1}, {180.0, 100}, {190.0, 100}, {200.0, 100}}};
  const TandemSpectrumIn single{300.0, 1, {{100.0, 100}, {250.0, 30}}};
  const TandemSpectrumIn apart{300.0, 1, {{180.0, 100}}};
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}}};
  for (const size_t weaks : {size_t{0}, size_t{600}}) {
    std::vector<TandemSpectrumIn> spectra(2 * TandemIndex::kBlockSpectra + 1000, apart);
    std::fill_n(spectra.begin(), 1500, crowded);
    std::fill_n(spectra.begin() + 1500, weaks, weak);
    size_t singles = 0;
    for (size_t s = TandemIndex::kBlockSpectra; s < spectra.size(); s += 250, ++singles) spectra[s] = single;
    const auto index = IndexOf(spectra);
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(testing::Message() << weaks << " weak spectra, " << threads << " threads");
      TandemRequest request;
      request.precursor = {0, false};
      request.maxHits = 400;
      request.threads = threads;
      const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
      // The fixture as meant: the better ones first, and fewer of them than the hits; the
      // weak ones last.
      ASSERT_EQ(scan.size(), 1500 + weaks + singles);
      ASSERT_LT(singles, 400u);
      ASSERT_EQ(scan[0].spectrum, TandemIndex::kBlockSpectra);
      ASSERT_GT(scan[singles - 1].score, scan[singles].score + 0.1);
      if (weaks > 0) {
        ASSERT_GT(scan[singles + 1499].score, scan.back().score + 0.1);
      }
      ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 400);
    }
  }
}

TEST(TandemSearch, OpenSearchesEndAfterARoundOnlyWhenNothingLeftOutCanStillBeAHit) {
  // A round that scores all its candidates without stopping ends the search only when
  // every spectrum its collection left out lies under the least sum that can still give a
  // hit. What was left out lies under the highest bar of the collection, wherever it lay:
  // - two workers each hold fewer spectra of a high sum and a low score than the search
  //   takes (no bar of their own), but together more: the bar of their merge leaves out
  //   three spectra of a lower sum and a higher score in the second block;
  // - one worker holds more spectra that pair a hybrid query's one peak moved (sum and
  //   score 0.5) than it keeps before cutting back: its cut leaves out ties of the weakest
  //   it kept, among them the five of the nearest precursors, which the hits take.
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}}};
  const TandemSpectrumIn crowded{300.0, 1, {{99.99, 100}, {100.0, 100}, {100.01, 100}}};
  const TandemSpectrumIn apart{300.0, 1, {{180.0, 100}}};
  {
    constexpr size_t kCrowded = 600;  // in each block: over half of the 1,000 a search of 5 hits takes
    std::vector<TandemSpectrumIn> spectra(TandemIndex::kBlockSpectra, apart);
    std::fill_n(spectra.begin(), kCrowded, crowded);
    spectra.insert(spectra.end(), kCrowded, crowded);
    for (int i = 0; i < 3; ++i) spectra.push_back({300.0, 1, {{100.0, 100}, {250.0 + i, 30}}});
    const auto index = IndexOf(spectra);
    for (const TandemKind kind : {TandemKind::kIdentity, TandemKind::kNeutralLoss}) {
      SCOPED_TRACE(testing::Message() << "two workers, kind " << static_cast<int>(kind));
      TandemRequest request;
      request.kind = kind;
      request.precursor = {0, false};
      request.maxHits = 5;
      request.threads = 2;
      const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
      // The fixture as meant: the three of the lower sum first, by far.
      ASSERT_EQ(scan.size(), 2 * kCrowded + 3);
      ASSERT_EQ(scan[0].spectrum, TandemIndex::kBlockSpectra + kCrowded);
      ASSERT_GT(scan[2].score, scan[3].score + 0.1);
      ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
    }
  }
  {
    // Spectra of precursor p pair the query's peak at p - 200 moved by 300 - p; the last
    // five are the nearest. More of them than four times the 4,000 a hybrid query of few
    // peaks takes at first.
    constexpr size_t kTied = 17000;
    std::vector<TandemSpectrumIn> spectra;
    for (size_t s = 0; s < kTied; ++s) {
      const double precursor = s + 5 < kTied ? 320.0 + 0.0001 * static_cast<double>(s) : 310.0 + static_cast<double>(kTied - s);
      spectra.push_back({precursor, 1, {{precursor - 200, 100}}});
    }
    const auto index = IndexOf(spectra);
    TandemRequest request;
    request.kind = TandemKind::kHybrid;
    request.precursor = {0, false};
    request.maxHits = 5;
    request.threads = 1;
    const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
    // The fixture as meant: every spectrum at 0.5, the five nearest first.
    ASSERT_EQ(scan.size(), kTied);
    ASSERT_EQ(scan.front().score, 0.5);
    ASSERT_EQ(scan.back().score, 0.5);
    ASSERT_EQ(scan.front().spectrum, kTied - 1);
    ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
  }
}

TEST(TandemSearch, HybridSearchFindsPairsMovedToTheEdgeOfTheTolerance) {
  // Public spectra give m/z to 0.0001, so a pair often lies exactly at the tolerance. The
  // pairing moves a library peak by the difference of the precursors, the fragment index
  // finds the pair through the losses, and the two round apart: in these spectra the moved
  // pair is at 0.0300 from the query's peak both ways, and the pairing takes it. The search
  // must find them as the pairing scores them, beside a spectrum that pairs directly.
  const TandemSpectrumIn query{200.0007, 1, {{100.0, 100}}};
  const auto index = IndexOf({{250.1130, 1, {{150.1423, 100}}},
                              {250.1356, 1, {{150.1649, 100}}},
                              {250.2147, 1, {{150.2440, 100}}},
                              {250.2373, 1, {{150.2666, 100}}},
                              {180.0, 1, {{100.01, 80}, {120.0, 100}}}});
  TandemRequest request;
  request.kind = TandemKind::kHybrid;
  request.precursor = {0, false};
  const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
  ASSERT_EQ(scan.size(), 5u);
  for (const Scanned& s : scan) {
    if (s.spectrum < 4) {
      EXPECT_NEAR(s.score, 0.5, 1e-6) << s.spectrum;  // one moved pair, at half weight
    }
  }
  ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 10);
}

TEST(TandemSearch, HybridSumsCountALibraryPeakThatTwoQueryPeaksMeetOnceAtTheStrongerWeight) {
  // The query's two peaks lie within twice the tolerance of each other. Three spectra have
  // one peak where both tolerances meet, which pairs with the stronger query peak; twenty
  // spectra pair that peak a little less well, with an exact sum. A sum that gave the shared
  // peak the weaker query peak's weight, or left it out, would fall under the twenty's
  // scores and the search would stop before the three. The same for peaks that pair moved
  // by the difference of the precursors (there the loss index finds them).
  struct Case {
    const char* name;
    double precursor;  // of the library spectra; the query's is 300
    double moved;      // how far the library peaks lie from where they pair
  };
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}, {100.05, 1}}};
  for (const Case c : {Case{"direct", 280.0, 0}, Case{"moved", 250.0, 50.0}}) {
    SCOPED_TRACE(c.name);
    const double moved = c.moved;
    std::vector<TandemSpectrumIn> spectra;
    for (int i = 0; i < 20; ++i) spectra.push_back({c.precursor, 1, {{99.99 - moved, 100}, {20.0 + i, 1}}});
    for (int i = 0; i < 3; ++i) spectra.push_back({c.precursor, 1, {{100.025 - moved, 100}}});
    const auto index = IndexOf(spectra);
    TandemRequest request;
    request.kind = TandemKind::kHybrid;
    request.precursor = {0, false};
    request.maxHits = 5;
    const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
    ASSERT_EQ(scan.size(), spectra.size());
    // The fixture as meant: the three first, and the twenty above what the weaker query peak
    // alone would give the three.
    const PreparedTandem prepared = PrepareTandem(query);
    const double weaker = prepared.weight[1] / prepared.weight[0] * scan[0].score;
    ASSERT_EQ(scan[0].spectrum, 20u);
    ASSERT_GT(scan[2].score, scan[3].score + 0.05);
    ASSERT_GT(scan[3].score, weaker + 0.05);
    ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
  }
}

TEST(TandemSearch, HybridSearchOfOnePeakRanksSpectraTiedPastItsFirstCandidatesByPrecursor) {
  // More spectra than a hybrid search of one peak first takes as candidates pair that peak
  // moved, all at the same score, and the precursor distance orders them; the nearest come
  // last in the library, so that only a later round reaches them. Their fragment-index sums
  // fall a little under the score (the pairing peak's weight rounds down when it is kept to
  // 1/65535): a later round that took only sums at the bar, not those that may still reach
  // it, would hand over none of them.
  const TandemSpectrumIn query{300.0, 1, {{100.0, 100}}};
  // Spectra of precursor p pair the query's peak at p - 200 moved by 300 - p; their second
  // peak, at 20, pairs nothing. Its intensity chosen so that the pairing peak's weight rounds
  // down.
  const auto spectrumAt = [](double precursor, double second) {
    return TandemSpectrumIn{precursor, 1, {{20.0, second}, {precursor - 200, 100}}};
  };
  double second = 0;
  for (double tried = 10; tried < 60 && second == 0; tried += 1) {
    const float weight = PrepareTandem(spectrumAt(310.0, tried)).weight[1];
    const double scaled = static_cast<double>(weight) * 65535;
    if (scaled - std::floor(scaled) > 0.1 && scaled - std::floor(scaled) < 0.4) second = tried;
  }
  ASSERT_GT(second, 0);
  constexpr size_t kSpectra = 4600;  // a hybrid query of few peaks takes 4,000 at first for 5 hits
  std::vector<TandemSpectrumIn> spectra;
  for (size_t s = 0; s < kSpectra; ++s) spectra.push_back(spectrumAt(310.0 + 0.001 * static_cast<double>(kSpectra - s), second));
  const auto index = IndexOf(spectra);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    TandemRequest request;
    request.kind = TandemKind::kHybrid;
    request.precursor = {0, false};
    request.maxHits = 5;
    request.threads = threads;
    const std::vector<Scanned> scan = ScoreEveryOne(*index, query, request);
    // The fixture as meant: every spectrum at one score, the nearest last.
    ASSERT_EQ(scan.size(), kSpectra);
    ASSERT_EQ(scan.front().score, scan.back().score);
    ASSERT_EQ(scan.front().spectrum, kSpectra - 1);
    ExpectHitsOfTheScan(SearchOne(*index, query, request), scan, 5);
  }
}

TEST(TandemSearch, FragmentIndexesHoldEveryKeptPeakOfTheirSegmentInKeyOrder) {
  // Real spectra, cycled past the first block, in all three polarities, some without a
  // precursor; peaks above the precursor give negative losses. Each segment of both fragment
  // indexes must hold exactly its spectra's peaks of a weight worth keeping, by key, equal
  // keys in spectrum order, as the open searches' look-ups and sums expect.
  REQUIRE_MASSBANK_FILE(msms, "msms.msp.gz");
  const std::vector<TandemSpectrumIn> real = MassBankTandemSpectra(msms, 3000, 0);
  ASSERT_EQ(real.size(), 3000u);
  std::vector<TandemSpectrumIn> spectra(TandemIndex::kBlockSpectra + 2000);
  for (size_t s = 0; s < spectra.size(); ++s) {
    spectra[s] = real[s % real.size()];
    spectra[s].polarity = static_cast<int>(s % 3) - 1;
    if (s % 10 == 0) spectra[s].precursor = 0;
  }
  const auto index = IndexOf(spectra);
  struct Entry {
    float key;
    uint16_t spectrum, weight;
    bool operator==(const Entry&) const = default;
  };
  size_t negativeLosses = 0;
  for (const bool loss : {false, true}) {
    SCOPED_TRACE(loss ? "by loss" : "by m/z");
    const TandemIndex::Fragments& f = loss ? index->byLoss() : index->byMz();
    ASSERT_EQ(f.segments(), 2 * TandemIndex::kPolarityClasses);
    for (size_t g = 0; g < f.segments(); ++g) {
      const size_t first = g / TandemIndex::kPolarityClasses * TandemIndex::kBlockSpectra;
      const int polarity = static_cast<int>(g % TandemIndex::kPolarityClasses) - 1;
      std::vector<Entry> expected;
      for (size_t s = first; s < std::min(spectra.size(), first + TandemIndex::kBlockSpectra); ++s) {
        if (index->polarity(s) != polarity || (loss && !(index->precursor(s) > 0))) continue;
        const TandemIndex::Peaks peaks = index->peaks(s);
        for (size_t k = 0; k < peaks.size; ++k) {
          const auto weight = static_cast<uint16_t>(std::lround(std::clamp(peaks.weight[k], 0.0f, 1.0f) * 65535.0f));
          if (weight == 0) continue;
          const float key = loss ? static_cast<float>(index->precursor(s) - peaks.mz[k]) : peaks.mz[k];
          negativeLosses += key < 0 ? 1 : 0;
          expected.push_back({key, static_cast<uint16_t>(s - first), weight});
        }
      }
      std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
      std::vector<Entry> held;
      for (uint64_t e = f.segmentStart[g]; e < f.segmentStart[g + 1]; ++e) held.push_back({f.key[e], f.spectrum[e], f.weight[e]});
      ASSERT_FALSE(expected.empty()) << "segment " << g;
      ASSERT_EQ(held.size(), expected.size()) << "segment " << g;
      EXPECT_TRUE(held == expected) << "segment " << g;
    }
  }
  EXPECT_GT(negativeLosses, 0u);
}

TEST(TandemSearch, OpenSearchesOfALibraryWithoutPrecursorsOrPeaksFindWhatTheirPeaksGive) {
  // A library whose spectra have no precursor has no loss index: the hybrid search pairs
  // their peaks directly, the neutral-loss search finds nothing; a library of spectra
  // without peaks has no fragment index at all. None of them may fail.
  std::vector<TandemSpectrumIn> noPrecursor, noPeaks;
  for (int i = 0; i < 10; ++i) {
    noPrecursor.push_back({0, 1, {{100.0 + i, 50}, {150.0, 100}}});
    noPeaks.push_back({200.0 + i, 1, {}});
  }
  const auto withoutPrecursors = IndexOf(noPrecursor);
  const auto withoutPeaks = IndexOf(noPeaks);
  const TandemSpectrumIn query{300.0, 1, {{150.0, 100}, {120.0, 30}}};
  struct Case {
    const TandemIndex& index;
    TandemKind kind;
    size_t hits;
  };
  for (const Case& c : {Case{*withoutPrecursors, TandemKind::kHybrid, 10}, Case{*withoutPrecursors, TandemKind::kIdentity, 10},
                        Case{*withoutPrecursors, TandemKind::kNeutralLoss, 0}, Case{*withoutPeaks, TandemKind::kHybrid, 0},
                        Case{*withoutPeaks, TandemKind::kIdentity, 0}}) {
    TandemRequest request;
    request.kind = c.kind;
    request.precursor = {0, false};
    const SearchOutcome out = SearchOne(c.index, query, request);
    EXPECT_EQ(out.status, SearchStatus::kOk) << static_cast<int>(c.kind);
    ASSERT_EQ(out.hits.size(), c.hits) << static_cast<int>(c.kind);
    // The peak at 150 pairs directly, with no shifted pair to add.
    for (const SearchHit& hit : out.hits) {
      EXPECT_NEAR(hit.dot, TandemSimilarity(PrepareTandem(query), c.index.peaks(hit.spectrum), request.product), 1e-6);
    }
  }
}

}  // namespace
}  // namespace tolvan32::search
