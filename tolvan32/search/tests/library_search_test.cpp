#include "tolvan32/search/library_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "platform/testing/test_support.h"
#include "tolvan32/search/hit_probability.h"
#include "tolvan32/search/presearch.h"
#include "tolvan32/search/tests/search_test_data.h"

namespace tolvan32::search {
namespace {

using search_test::MassbankLibrary;

#define REQUIRE_LIBRARY(lib)                                                       \
  const search_test::RealLibrary* lib = MassbankLibrary();                        \
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp")

QuerySpectrum Query(const std::vector<int32_t>& mz, const std::vector<int32_t>& ab) {
  QuerySpectrum q;
  q.mz = mz;
  q.abundance = ab;
  return q;
}

bool SameHits(const SearchOutcome& a, const SearchOutcome& b) {
  if (a.hits.size() != b.hits.size() || a.inLibraryFactor != b.inLibraryFactor) return false;
  for (size_t i = 0; i < a.hits.size(); ++i) {
    if (a.hits[i].spectrum != b.hits[i].spectrum || a.hits[i].match != b.hits[i].match ||
        a.hits[i].reverseMatch != b.hits[i].reverseMatch || a.hits[i].probability != b.hits[i].probability) {
      return false;
    }
  }
  return true;
}

TEST(LibrarySearch, FindsTheSpectrumItselfFirstWithEveryTypeAndPresearch) {
  REQUIRE_LIBRARY(lib);
  for (SearchType type : {SearchType::kQuick, SearchType::kIdent, SearchType::kSimple}) {
    for (PresearchKind kind : {PresearchKind::kDefault, PresearchKind::kFast, PresearchKind::kOff}) {
      SearchRequest request;
      request.type = type;
      request.presearch = kind;
      request.maxHits = 10;
      for (size_t i = 0; i < lib->spectra.size(); i += 997) {
        const SearchOutcome out = SearchLibrary(*lib->index, lib->spectra[i].query(), request);
        ASSERT_EQ(out.status, SearchStatus::kOk);
        ASSERT_FALSE(out.hits.empty());
        // The query carries its abundances rounded to the 999 scale, the library its own
        // decimals, so the record scores a shade under 999; another record may have the
        // very same peaks and come first.
        const auto own = std::find_if(out.hits.begin(), out.hits.end(),
                                      [&](const SearchHit& h) { return h.spectrum == i; });
        ASSERT_NE(own, out.hits.end()) << lib->spectra[i].name << " type " << static_cast<int>(type);
        EXPECT_GE(own->match, 990);
        EXPECT_EQ(out.hits[0].match, own->match);
        for (size_t h = 1; h < out.hits.size(); ++h) EXPECT_GE(out.hits[h - 1].match, out.hits[h].match);
      }
    }
  }
}

TEST(LibrarySearch, PresearchKeepsTheBestHitOfTheFullScan) {
  REQUIRE_LIBRARY(lib);
  SearchRequest full;
  full.presearch = PresearchKind::kOff;
  full.maxHits = 5;
  SearchRequest presearch = full;
  presearch.presearch = PresearchKind::kDefault;
  int same = 0, total = 0;
  SearchScratch scratch;
  for (size_t i = 0; i < lib->spectra.size(); i += 41) {
    // Perturb the query so that it is not simply found as itself.
    search_test::TestSpectrum s = lib->spectra[i];
    for (size_t p = 0; p < s.abundance.size(); ++p) s.abundance[p] = s.abundance[p] * (p % 3 == 0 ? 7 : 10) / 10;
    const SearchOutcome a = SearchLibrary(*lib->index, s.query(), full, &scratch);
    const SearchOutcome b = SearchLibrary(*lib->index, s.query(), presearch, &scratch);
    if (a.hits.empty()) continue;
    ++total;
    same += (!b.hits.empty() && b.hits[0].spectrum == a.hits[0].spectrum) ? 1 : 0;
  }
  EXPECT_GE(same, total * 97 / 100) << same << " of " << total;
}

// A real spectrum with its abundances changed unevenly, so that it is no longer any record.
search_test::TestSpectrum PerturbedCopy(const search_test::TestSpectrum& in, size_t seed) {
  search_test::TestSpectrum s = in;
  for (size_t p = 0; p < s.abundance.size(); ++p) {
    const int32_t f = static_cast<int32_t>((p * 7 + seed) % 5);  // 0..4: factors 0.6..1.4
    s.abundance[p] = std::max(1, s.abundance[p] * (6 + 2 * f) / 10);
  }
  return s;
}

// The hits of scoring every spectrum (or only those of `among`) with the scorer, ranked as
// the search ranks them.
std::vector<SearchHit> EverySpectrumScored(const SearchIndex& index, const QuerySpectrum& query,
                                           const SearchRequest& request, const std::vector<uint32_t>* among = nullptr) {
  const ScoringParams params = ScoringParamsFor(request.type);
  const WeightTable table(params, params.SameWeights(index.storedWeights()));
  const PeakLimits limits = LimitsOf(request, query);
  DenseQuery dense;
  dense.Load(PrepareQuery(query, params, limits));
  std::vector<SearchHit> all;
  std::vector<uint32_t> every;
  if (among == nullptr) {
    for (uint32_t s = 0; s < index.spectrumCount(); ++s) every.push_back(s);
  }
  for (uint32_t s : among != nullptr ? *among : every) {
    const PairScore p = ScorePair(dense, index.spectrum(s), table, limits);
    if (p.match == 0 && p.reverseMatch == 0) continue;
    SearchHit h;
    h.spectrum = s;
    h.match = request.reverse ? p.reverseMatch : p.match;
    h.reverseMatch = request.reverse ? p.match : p.reverseMatch;
    h.dot = p.dot;
    all.push_back(h);
  }
  std::sort(all.begin(), all.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.match != b.match) return a.match > b.match;
    if (a.reverseMatch != b.reverseMatch) return a.reverseMatch > b.reverseMatch;
    if (a.dot != b.dot) return a.dot > b.dot;
    return a.spectrum < b.spectrum;
  });
  if (all.size() > static_cast<size_t>(request.maxHits)) all.resize(static_cast<size_t>(request.maxHits));
  if (request.reverse) {
    for (SearchHit& h : all) std::swap(h.match, h.reverseMatch);
  }
  return all;
}

// The full scan skips spectra it can prove cannot reach the hit list; the hits and their
// match factors must be exactly those of scoring every spectrum.
TEST(LibrarySearch, FullScanGivesTheHitsOfScoringEverySpectrum) {
  REQUIRE_LIBRARY(lib);
  struct Case {
    SearchType type;
    int32_t maxHits;
    bool reverse;
    int32_t minMass;
    int threads;
  };
  const Case cases[] = {
      {SearchType::kIdent, 100, false, 0, 1}, {SearchType::kIdent, 1, false, 0, 1},
      {SearchType::kIdent, 400, false, 0, 3}, {SearchType::kQuick, 30, false, 0, 2},
      {SearchType::kIdent, 30, true, 0, 1},   {SearchType::kIdent, 30, false, 60, 1},
      {SearchType::kSimple, 30, false, 0, 1},
  };
  SearchScratch scratch;
  for (const Case& c : cases) {
    SearchRequest request;
    request.type = c.type;
    request.presearch = PresearchKind::kOff;
    request.maxHits = c.maxHits;
    request.reverse = c.reverse;
    request.minMass = c.minMass;
    request.threads = c.threads;
    for (size_t i = 3; i < lib->spectra.size(); i += 431) {
      for (const search_test::TestSpectrum& q : {lib->spectra[i], PerturbedCopy(lib->spectra[i], i)}) {
        const SearchOutcome out = SearchLibrary(*lib->index, q.query(), request, &scratch);
        const std::vector<SearchHit> want = EverySpectrumScored(*lib->index, q.query(), request);
        ASSERT_EQ(out.hits.size(), want.size()) << q.name;
        for (size_t h = 0; h < want.size(); ++h) {
          ASSERT_EQ(out.hits[h].spectrum, want[h].spectrum)
              << q.name << " hit " << h << " type " << static_cast<int>(c.type) << " max " << c.maxHits;
          ASSERT_EQ(out.hits[h].match, want[h].match);
          ASSERT_EQ(out.hits[h].reverseMatch, want[h].reverseMatch);
          ASSERT_EQ(out.hits[h].dot, want[h].dot);
        }
      }
    }
  }
}

// A presearch scores its candidates best bound first and stops where no bound left reaches
// the hit list, and the scorer gives up on a pair early once the ratio term's bound shows it
// cannot enter: the hits must be exactly those of scoring every candidate in full.
TEST(LibrarySearch, PresearchGivesTheHitsOfScoringEveryCandidate) {
  REQUIRE_LIBRARY(lib);
  struct Case {
    SearchType type;
    PresearchKind presearch;
    int32_t maxHits;
  };
  const Case cases[] = {
      {SearchType::kIdent, PresearchKind::kDefault, 100},
      {SearchType::kIdent, PresearchKind::kDefault, 1},
      {SearchType::kIdent, PresearchKind::kFast, 30},
      {SearchType::kQuick, PresearchKind::kDefault, 60},
      // Scored with other weights than the presearch's own: the query is prepared twice.
      {SearchType::kSimple, PresearchKind::kDefault, 40},
  };
  SearchScratch scratch, candidateScratch;
  size_t compared = 0;
  for (const Case& c : cases) {
    SearchRequest request;
    request.type = c.type;
    request.presearch = c.presearch;
    request.maxHits = c.maxHits;
    for (size_t i = 5; i < lib->spectra.size(); i += 397) {
      for (const search_test::TestSpectrum& q : {lib->spectra[i], PerturbedCopy(lib->spectra[i], i)}) {
        const std::vector<uint32_t> candidates =
            PresearchCandidates(*lib->index, q.query(), LimitsOf(request, q.query()),
                                PresearchSizeFor(c.type, c.presearch), {}, 0, candidateScratch);
        const SearchOutcome out = SearchLibrary(*lib->index, q.query(), request, &scratch);
        const std::vector<SearchHit> want = EverySpectrumScored(*lib->index, q.query(), request, &candidates);
        ASSERT_EQ(out.hits.size(), want.size()) << q.name;
        for (size_t h = 0; h < want.size(); ++h) {
          ASSERT_EQ(out.hits[h].spectrum, want[h].spectrum) << q.name << " hit " << h << " of " << c.maxHits;
          ASSERT_EQ(out.hits[h].match, want[h].match);
          ASSERT_EQ(out.hits[h].reverseMatch, want[h].reverseMatch);
          ASSERT_EQ(out.hits[h].dot, want[h].dot);
        }
        compared += want.size();
      }
    }
  }
  EXPECT_GT(compared, 1000u);
}

// Long posting lists with weak tails: 40,000 spectra with four of the query's ten m/z values
// each, under a base peak of their own, and the query itself and a perturbed copy among
// them. The presearch leaves the postings far weaker than the query's own peaks and still
// gives the full scan's best hits.
TEST(LibrarySearch, PresearchOfLongPostingListsGivesTheFullScansBestHits) {
  const std::vector<int32_t> queryMz = {41, 55, 69, 83, 97, 111, 125, 139, 153, 167};
  const std::vector<int32_t> queryAb = {420, 999, 310, 640, 150, 820, 260, 90, 530, 700};
  constexpr size_t kSpectra = 40000, kItself = 12345, kCopy = 39990;
  std::vector<uint64_t> start{0};
  std::vector<uint16_t> mz;
  std::vector<float> ab;
  for (size_t i = 0; i < kSpectra; ++i) {
    if (i == kItself || i == kCopy) {
      for (size_t p = 0; p < queryMz.size(); ++p) {
        mz.push_back(static_cast<uint16_t>(queryMz[p]));
        ab.push_back(static_cast<float>(i == kCopy && p % 3 == 0 ? queryAb[p] * 7 / 10 : queryAb[p]));
      }
    } else {
      mz.push_back(static_cast<uint16_t>(200 + i % 97));
      ab.push_back(999);
      for (size_t k : {i % 10, (i * 3 + 1) % 10, (i * 7 + 2) % 10, (i / 10 + 5) % 10}) {
        mz.push_back(static_cast<uint16_t>(queryMz[k]));
        ab.push_back(static_cast<float>(100 + (i * 37 + k * 101) % 800));
      }
    }
    start.push_back(mz.size());
  }
  LibraryArrays arrays;
  arrays.spectrumCount = kSpectra;
  arrays.peakStart = start.data();
  arrays.mz = mz.data();
  arrays.abundance = ab.data();
  const auto index = SearchIndex::Build(arrays);
  ASSERT_TRUE(index);
  size_t postings = 0;
  for (int32_t m : queryMz) postings += index->postings(static_cast<uint16_t>(m)).size;
  ASSERT_GT(postings, 100000u);

  const QuerySpectrum query = Query(queryMz, queryAb);
  SearchRequest full;
  full.presearch = PresearchKind::kOff;
  full.maxHits = 10;
  const SearchOutcome want = SearchLibrary(*index, query, full);
  ASSERT_EQ(want.hits.size(), 10u);
  ASSERT_EQ(want.hits[0].spectrum, kItself);
  ASSERT_EQ(want.hits[1].spectrum, kCopy);
  for (auto [kind, same] : {std::pair{PresearchKind::kDefault, 10}, std::pair{PresearchKind::kFast, 2}}) {
    SearchRequest request = full;
    request.presearch = kind;
    const SearchOutcome out = SearchLibrary(*index, query, request);
    ASSERT_GE(out.hits.size(), static_cast<size_t>(same));
    for (size_t h = 0; h < static_cast<size_t>(same); ++h) {
      EXPECT_EQ(out.hits[h].spectrum, want.hits[h].spectrum) << "presearch " << static_cast<int>(kind) << " hit " << h;
      EXPECT_EQ(out.hits[h].match, want.hits[h].match);
    }
  }
}

// The real spectra and three perturbed copies of each: a library of several blocks of the
// full scan's columns, so that several workers share its bound pass and its tranches.
const search_test::FlatLibrary* ManyBlockLibrary(const search_test::RealLibrary& lib) {
  static const std::unique_ptr<search_test::FlatLibrary> built = [&lib] {
    auto many = std::make_unique<search_test::FlatLibrary>();
    for (size_t copy = 0; copy < 4; ++copy) {
      for (size_t i = 0; i < lib.spectra.size(); ++i) {
        const search_test::TestSpectrum s = copy == 0 ? lib.spectra[i] : PerturbedCopy(lib.spectra[i], copy * 7 + i);
        many->Add(s.mz, s.abundance);
      }
    }
    many->BuildIndex();
    return many;
  }();
  return built.get();
}

TEST(LibrarySearch, ResultsDoNotDependOnTheNumberOfThreads) {
  REQUIRE_LIBRARY(lib);
  const SearchIndex& index = *ManyBlockLibrary(*lib)->index;  // one worker a block at most
  SearchRequest request;
  request.presearch = PresearchKind::kOff;
  request.maxHits = 50;
  for (size_t i = 5; i < lib->spectra.size(); i += 3011) {
    request.threads = 1;
    const SearchOutcome one = SearchLibrary(index, lib->spectra[i].query(), request);
    for (int threads : {2, 3, 8}) {
      request.threads = threads;
      EXPECT_TRUE(SameHits(one, SearchLibrary(index, lib->spectra[i].query(), request)))
          << threads << " threads, query " << i;
    }
  }
}

// The workers of a full scan share one entry bar: eight of them score hardly more spectra
// in full than one (each with a bar of its own would first fill a hit list of its own).
TEST(LibrarySearch, ThreadsOfAFullScanShareOneEntryBar) {
  REQUIRE_LIBRARY(lib);
  const SearchIndex& index = *ManyBlockLibrary(*lib)->index;  // one worker a block at most
  SearchRequest request;
  request.presearch = PresearchKind::kOff;
  request.maxHits = 100;
  size_t one = 0, eight = 0, queries = 0;
  for (size_t i = 11; i < lib->spectra.size(); i += 1009, ++queries) {
    const search_test::TestSpectrum q = PerturbedCopy(lib->spectra[i], i);
    request.threads = 1;
    one += SearchLibrary(index, q.query(), request).scoredInFull;
    request.threads = 8;
    eight += SearchLibrary(index, q.query(), request).scoredInFull;
  }
  EXPECT_LT(one, queries * index.spectrumCount() / 4) << "the bounds rule out most spectra";
  // At most a few batches a worker beyond what one thread scores.
  EXPECT_LE(eight, one + queries * 8 * 2 * 16) << one << " with one thread";
}

TEST(LibrarySearch, WorkersOfAFullScanOverSeveralBlocksGiveTheHitsOfScoringEverySpectrum) {
  REQUIRE_LIBRARY(lib);
  const SearchIndex& index = *ManyBlockLibrary(*lib)->index;
  ASSERT_GE(index.columns().blocks(), 3u);
  SearchScratch scratch;
  for (const int32_t maxHits : {400, 20}) {
    SearchRequest request;
    request.presearch = PresearchKind::kOff;
    request.maxHits = maxHits;
    for (size_t i = 17; i < lib->spectra.size(); i += 6001) {
      const search_test::TestSpectrum q = PerturbedCopy(lib->spectra[i], i + 3);
      const std::vector<SearchHit> want = EverySpectrumScored(index, q.query(), request);
      ASSERT_EQ(want.size(), static_cast<size_t>(maxHits));
      for (const int threads : {1, 3, 8}) {
        request.threads = threads;
        const SearchOutcome out = SearchLibrary(index, q.query(), request, &scratch);
        ASSERT_EQ(out.hits.size(), want.size()) << threads << " threads, query " << i;
        for (size_t h = 0; h < want.size(); ++h) {
          ASSERT_EQ(out.hits[h].spectrum, want[h].spectrum) << threads << " threads, query " << i << " hit " << h;
          ASSERT_EQ(out.hits[h].match, want[h].match);
          ASSERT_EQ(out.hits[h].reverseMatch, want[h].reverseMatch);
        }
      }
    }
  }
}

// Several libraries searched at once: their hits are ranked together, a hit of the first
// library before an equal one of the second. The query's spectrum lies in both: a library of
// it and a copy, short of the hits asked for, and the library of the real spectra and copies
// of them. In one order the large library's hits meet a list with room left in it, in the
// other a full one.
TEST(LibrarySearch, AFullScanOfSeveralLibrariesRanksTheirHitsTogether) {
  REQUIRE_LIBRARY(lib);
  const SearchIndex& many = *ManyBlockLibrary(*lib)->index;
  SearchScratch scratch;
  for (size_t i = 29; i < lib->spectra.size(); i += 5003) {
    const search_test::TestSpectrum& q = lib->spectra[i];
    search_test::FlatLibrary few;
    few.Add(q.mz, q.abundance);
    const search_test::TestSpectrum copy = PerturbedCopy(q, i + 1);
    few.Add(copy.mz, copy.abundance);
    few.BuildIndex();
    for (const bool fewFirst : {true, false}) {
      const SearchIndex* const indexes[] = {fewFirst ? few.index.get() : &many, fewFirst ? &many : few.index.get()};
      for (const int32_t maxHits : {400, 20}) {
        SearchRequest request;
        request.presearch = PresearchKind::kOff;
        request.maxHits = maxHits;
        std::vector<SearchHit> want;
        for (uint32_t library = 0; library < 2; ++library) {
          for (SearchHit h : EverySpectrumScored(*indexes[library], q.query(), request)) {
            h.library = library;
            want.push_back(h);
          }
        }
        std::sort(want.begin(), want.end(), [](const SearchHit& a, const SearchHit& b) {
          return std::tuple(-a.match, -a.reverseMatch, -a.dot, a.library, a.spectrum) <
                 std::tuple(-b.match, -b.reverseMatch, -b.dot, b.library, b.spectrum);
        });
        want.resize(static_cast<size_t>(maxHits));
        ASSERT_TRUE(want[0].match == want[1].match && want[0].library == 0 && want[1].library == 1)
            << "the query's own spectrum leads both libraries";
        for (const int threads : {1, 3, 8}) {
          request.threads = threads;
          const SearchOutcome out = SearchLibraries(indexes, q.query(), request, &scratch);
          ASSERT_EQ(out.hits.size(), want.size()) << threads << " threads, query " << i;
          for (size_t h = 0; h < want.size(); ++h) {
            ASSERT_EQ(out.hits[h].library, want[h].library)
                << threads << " threads, query " << i << " hit " << h << (fewFirst ? ", few first" : ", many first");
            ASSERT_EQ(out.hits[h].spectrum, want[h].spectrum) << threads << " threads, query " << i << " hit " << h;
            ASSERT_EQ(out.hits[h].match, want[h].match);
          }
        }
      }
    }
  }
}

TEST(LibrarySearch, ProgressRunsOnTheCallersThreadAndCanStopTheSearch) {
  REQUIRE_LIBRARY(lib);
  const std::thread::id caller = std::this_thread::get_id();
  // One block (one worker) and several blocks (four workers).
  for (const SearchIndex* index : {lib->index.get(), ManyBlockLibrary(*lib)->index.get()}) {
    SearchRequest request;
    request.presearch = PresearchKind::kOff;
    request.threads = 4;
    std::vector<int> seen;
    bool foreign = false;
    request.progress = [&](int percent) {
      foreign |= std::this_thread::get_id() != caller;
      seen.push_back(percent);
      return false;
    };
    const SearchOutcome done = SearchLibrary(*index, lib->spectra[0].query(), request);
    EXPECT_EQ(done.status, SearchStatus::kOk);
    EXPECT_FALSE(foreign);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Stopped in the bound pass, and in the scoring of the first tranche.
    for (const int stopAt : {1, 99}) {
      request.progress = [stopAt](int percent) { return percent >= stopAt; };
      const SearchOutcome stopped = SearchLibrary(*index, lib->spectra[0].query(), request);
      EXPECT_EQ(stopped.status, SearchStatus::kCancelled) << stopAt;
    }
  }
}

TEST(LibrarySearch, OddQueriesAndEmptyLibrariesGiveCleanAnswers) {
  REQUIRE_LIBRARY(lib);
  std::vector<int32_t> manyMz, manyAb;
  for (int i = 0; i < 800; ++i) {
    manyMz.push_back(15 + i);
    manyAb.push_back(1 + (i * 37) % 999);
  }
  struct Case {
    const char* name;
    std::vector<int32_t> mz, ab;
    bool hits;
  };
  const std::vector<Case> cases = {
      {"no peaks", {}, {}, false},
      {"zero abundances", {41, 43, 57}, {0, 0, 0}, false},
      {"negative abundances", {41, 43}, {-5, -999}, false},
      {"m/z 0 and 65535 only", {0, 65535}, {999, 999}, false},
      {"m/z out of range", {-1, 70000}, {999, 999}, false},
      {"800 peaks", manyMz, manyAb, true},
      {"one peak", {43}, {999}, true},
  };
  const uint64_t noOffsets[1] = {0};
  LibraryArrays emptyArrays;
  emptyArrays.peakStart = noOffsets;
  const auto empty = SearchIndex::Build(emptyArrays);
  const LibraryArrays none;  // no arrays at all
  const auto nothing = SearchIndex::Build(none);
  const uint64_t offsets[4] = {0, 5, 3, 9};  // peaks promised but no peak arrays, offsets going back
  LibraryArrays hollow;
  hollow.spectrumCount = 3;
  hollow.peakStart = offsets;
  const auto noPeaks = SearchIndex::Build(hollow);
  EXPECT_EQ(noPeaks->spectrumCount(), 3u);
  for (const Case& c : cases) {
    for (PresearchKind kind : {PresearchKind::kDefault, PresearchKind::kOff, PresearchKind::kByMw, PresearchKind::kByInchiKey}) {
      SearchRequest request;
      request.presearch = kind;
      request.threads = 3;
      const SearchOutcome out = SearchLibrary(*lib->index, Query(c.mz, c.ab), request);
      EXPECT_EQ(out.status, SearchStatus::kOk) << c.name;
      if (kind == PresearchKind::kDefault || kind == PresearchKind::kOff) {
        EXPECT_EQ(!out.hits.empty(), c.hits) << c.name;
      }
      for (const auto& index : {empty.get(), nothing.get(), noPeaks.get()}) {
        const SearchOutcome o = SearchLibrary(*index, Query(c.mz, c.ab), request);
        EXPECT_EQ(o.status, SearchStatus::kOk) << c.name;
        EXPECT_TRUE(o.hits.empty()) << c.name;
      }
    }
  }
  SearchRequest bad;
  bad.maxHits = -1;
  EXPECT_EQ(SearchLibrary(*lib->index, Query({43}, {999}), bad).status, SearchStatus::kBadRequest);
  bad.maxHits = 10;
  bad.type = SearchType::kMsms;  // the tandem types are not served by this scoring
  EXPECT_EQ(SearchLibrary(*lib->index, Query({43}, {999}), bad).status, SearchStatus::kBadRequest);
  const std::vector<int32_t> mz = {43, 57}, ab = {999};
  QuerySpectrum mismatched;
  mismatched.mz = mz;
  mismatched.abundance = ab;
  EXPECT_EQ(SearchLibrary(*lib->index, mismatched, SearchRequest{}).status, SearchStatus::kBadRequest);
}

TEST(LibrarySearch, InchiKeyAndMwPresearchesScoreOnlyTheirSpectra) {
  REQUIRE_LIBRARY(lib);
  const search_test::TestSpectrum& s = lib->spectra[1];  // 2,5-dichlorophenol
  SearchRequest request;
  request.presearch = PresearchKind::kByInchiKey;
  request.inchiKey = "HOLHYSJJBXSLMV-UHFFFAOYSA-N";  // 2,6-dichlorophenol
  const SearchOutcome byKey = SearchLibrary(*lib->index, s.query(), request);
  ASSERT_FALSE(byKey.hits.empty());
  for (const SearchHit& h : byKey.hits) {
    EXPECT_EQ(lib->spectra[h.spectrum].inchiKey.substr(0, 14), "HOLHYSJJBXSLMV");
  }
  request.presearch = PresearchKind::kByMw;
  request.presearchMw = 162;
  const SearchOutcome byMw = SearchLibrary(*lib->index, s.query(), request);
  ASSERT_FALSE(byMw.hits.empty());
  for (const SearchHit& h : byMw.hits) EXPECT_EQ(lib->spectra[h.spectrum].nominalMw, 162);
}

TEST(LibrarySearch, ProbabilitiesAndInLibraryFactor) {
  REQUIRE_LIBRARY(lib);
  SearchRequest request;
  request.maxHits = 3;
  const SearchOutcome out = SearchLibrary(*lib->index, lib->spectra[1].query(), request);
  ASSERT_EQ(out.hits.size(), 3u);
  // Hits of one compound share its probability; different compounds together stay within 100%.
  std::map<std::string, int32_t> byCompound;
  for (const SearchHit& h : out.hits) {
    EXPECT_GE(h.probability, 0);
    EXPECT_LE(h.probability, 10000);
    const std::string key = lib->spectra[h.spectrum].inchiKey.substr(0, 14);
    if (byCompound.count(key)) {
      EXPECT_EQ(byCompound[key], h.probability);
    }
    byCompound[key] = h.probability;
  }
  int32_t sum = 0;
  for (const auto& [key, p] : byCompound) sum += p;
  EXPECT_LE(sum, 10001);
  EXPECT_GT(out.inLibraryFactor, 0);
  EXPECT_LE(out.inLibraryFactor, 999);

  // The probability does not depend on how many hits are asked for.
  request.maxHits = 100;
  EXPECT_EQ(SearchLibrary(*lib->index, lib->spectra[1].query(), request).hits[0].probability,
            out.hits[0].probability);

  // Reverse and similarity searches give none.
  for (bool reverse : {true, false}) {
    request.reverse = reverse;
    request.type = reverse ? SearchType::kIdent : SearchType::kSimple;
    const SearchOutcome o = SearchLibrary(*lib->index, lib->spectra[1].query(), request);
    ASSERT_FALSE(o.hits.empty());
    EXPECT_EQ(o.hits[0].probability, kNoProbability);
    if (reverse) {
      for (size_t h = 1; h < o.hits.size(); ++h) EXPECT_GE(o.hits[h - 1].reverseMatch, o.hits[h].reverseMatch);
    }
  }
}

TEST(LibrarySearch, MassLimitsAndAbundanceLimitApplyToTheQuery) {
  REQUIRE_LIBRARY(lib);
  const search_test::TestSpectrum& s = lib->spectra[1];  // peaks from 51 to 166
  SearchRequest request;
  request.maxMass = 50;
  EXPECT_TRUE(SearchLibrary(*lib->index, s.query(), request).hits.empty());
  request.maxMass = 0;
  request.minMass = 167;
  EXPECT_TRUE(SearchLibrary(*lib->index, s.query(), request).hits.empty());
  // A negative minimum is never above the query's MW.
  request.minMass = -500;
  search_test::TestSpectrum withMw = s;
  withMw.nominalMw = 162;
  const SearchOutcome relative = SearchLibrary(*lib->index, withMw.query(), request);
  ASSERT_FALSE(relative.hits.empty());
  EXPECT_EQ(LimitsOf(request, withMw.query()).minMz, 162);
  // A limit of 999 keeps only the base peak of the query (m/z 63).
  request.minMass = 0;
  request.minAbundance = 999;
  request.maxHits = 20;
  const SearchOutcome basePeak = SearchLibrary(*lib->index, s.query(), request);
  SearchRequest plain;
  plain.maxHits = 20;
  EXPECT_TRUE(SameHits(basePeak, SearchLibrary(*lib->index, Query({63}, {999}), plain)));
}

}  // namespace
}  // namespace tolvan32::search

#undef REQUIRE_LIBRARY
