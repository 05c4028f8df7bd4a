#pragma once
// Library spectrum search over a SearchIndex: presearch (or a full scan), scoring,
// ranking, hit probabilities and the in-library factor of the query compound.
//
// Results depend only on the index, the query and the request: the number of worker
// threads changes the speed, never the hits or their order. Progress and cancel
// callbacks run on the caller's thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tolvan32/search/bound_columns.h"
#include "tolvan32/search/scoring.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/spectrum_arrays.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

enum class PresearchKind : int32_t {
  kDefault = 0,
  kFast = 1,
  kOff = 2,       // every spectrum of the library is scored
  kByMw = 3,      // spectra of one nominal molecular weight
  kByInchiKey = 4,  // spectra of one compound (first block of the InChIKey)
};

struct SearchHit;

struct SearchRequest {
  SearchType type = SearchType::kIdent;
  bool reverse = false;     // rank by the reverse match factor
  bool penalize = false;    // lower the match of rare compounds (Quick and Ident)
  PresearchKind presearch = PresearchKind::kDefault;
  int32_t presearchMw = 0;  // for kByMw
  std::string inchiKey;     // for kByInchiKey; empty = the query's own key
  int32_t minAbundance = 1; // query peaks below this (base peak = 999) are left out
  int32_t minMass = 0;      // > 0 lower m/z limit; < 0 lower limit of -minMass but never above the query's MW; 0 none
  int32_t maxMass = 0;      // upper m/z limit, 0 = none
  int32_t maxHits = 100;
  int threads = 1;          // worker threads for full scans
  ProgressCallback progress;  // percent 0..100; returning true stops the search
  // Optional: only spectra it accepts (index number in the searched list, position) take
  // part, before ranking, so maxHits counts accepted hits. Called from worker threads.
  std::function<bool(uint32_t library, uint32_t spectrum)> accept;
  // Optional: a second look at the `rescorePool` best hits before they are ranked for the
  // answer (the retention-index correction): it may lower a hit's scores, or drop the hit by
  // returning false. Called on the caller's thread.
  std::function<bool(SearchHit& hit)> rescore;
  size_t rescorePool = 0;
};

inline constexpr int32_t kNoProbability = -1;

struct SearchHit {
  uint32_t spectrum = 0;     // position in the library arrays
  uint32_t library = 0;      // which of the searched indexes (SearchLibraries)
  int32_t match = 0;         // 0..999
  int32_t reverseMatch = 0;  // 0..999
  int32_t probability = kNoProbability;  // percent times 100 (0..10000), or -1
  int32_t commonPeaks = 0;
  float dot = 0;             // weighted cosine of the pair, 0..1
  float ratio = 0;           // peak-ratio term, 0..1
  int32_t unrescoredMatch = -1;  // the match before SearchRequest::rescore saw it; -1: not rescored
  int32_t retentionIndex = 0;   // the library spectrum's index where rescoring used one, else 0
};

enum class SearchStatus { kOk, kCancelled, kBadRequest };

struct SearchOutcome {
  SearchStatus status = SearchStatus::kOk;
  std::vector<SearchHit> hits;  // ranked, best first
  int32_t inLibraryFactor = 0;  // 0..999, see hit_probability.h
  size_t spectraScored = 0;   // spectra compared with the query
  size_t scoredInFull = 0;    // of those, scored in full (the others ruled out by a bound)
};

// Reusable work memory and worker threads for one caller; one per thread that searches.
class SearchScratch {
 public:
  DenseQuery dense;
  ColumnQuery columnQuery;
  std::vector<float> accumulator;
  std::vector<uint32_t> touched;  // the presearch's spectra met in one block
  std::vector<float> metSums;     // and their sums
  std::vector<uint64_t> keys;
  std::vector<uint32_t> histogram;
  std::vector<uint16_t> bounds;
  std::vector<std::vector<uint64_t>> blockSums;  // one block's sums per worker
  std::vector<std::vector<uint32_t>> blockFound;  // one block's spectra of a tranche per worker
  // The full scan's workers: the ranges of spectra each bounded, and its count of them by bound.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> boundRanges;
  std::vector<std::array<uint32_t, kMatchScale + 1>> boundCounts;
  // What the last presearch read, for the benches: the postings of the lists it looked up
  // and the spectra whose sums reached its final cut.
  size_t presearchPostings = 0;
  size_t presearchKept = 0;
  // The worker threads of full scans, kept from search to search.
  WorkerTeam& Team(int members);
  // Tells the team of the last threaded full scan, if any, that another may be coming.
  void AlertTeam();
  // The team of the last threaded full scan; null before the first.
  const WorkerTeam* team() const { return team_.get(); }

 private:
  std::unique_ptr<WorkerTeam> team_;
};

// Without a scratch, the calling thread's own is used.
SearchOutcome SearchLibrary(const SearchIndex& index, const QuerySpectrum& query,
                            const SearchRequest& request, SearchScratch* scratch = nullptr);

// Several libraries in one ranking (ties go to the earlier library); probabilities and the
// in-library factor over the merged hits.
SearchOutcome SearchLibraries(std::span<const SearchIndex* const> indexes, const QuerySpectrum& query,
                              const SearchRequest& request, SearchScratch* scratch = nullptr);

// The limits a request puts on peaks (shared by search and comparison).
PeakLimits LimitsOf(const SearchRequest& request, const QuerySpectrum& query);

}  // namespace tolvan32::search
