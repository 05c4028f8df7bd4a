#pragma once
// The work memory of the tandem searches, one per searching thread: the pairing's and the
// open searches' block sums and candidates. Private to the search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tolvan32/search/tandem_search.h"
#include "tolvan32/search/vector_kernels.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

// The entries [from, to) of a segment that one query key meets, with the scale of its products.
struct FragmentWindow {
  uint64_t from, to;
  float scale;
};

// One step-by-step search of a segment's keys: the first in [base, base + n) that is not
// below `key` (above it, for the ends of windows).
struct KeySearch {
  uint64_t base, n;
  float key;
};

// A histogram of an open search's sums, for a bar under the best of them.
constexpr size_t kCutBins = 1024;
constexpr float kCutBinsPerUnit = 256;
using CutBins = std::array<uint32_t, kCutBins>;

// Work memory of the pairing, one per searching thread: reached once a search, not once a
// pair (a thread-local variable of a shared library costs a call to reach).
struct TandemPairScratch {
  // Inside the scratch rather than in a file's anonymous namespace: the scratch is a type of
  // the whole library (its header declares it), so its members' types must not be one
  // file's alone.
  struct Pair {
    float product;
    uint32_t a, b;
    uint32_t shift;  // which of the shifts paired them
  };
  std::vector<Pair> pairs;
  std::vector<uint8_t> usedA, usedB;
  std::vector<Pair> competing;  // the pairs of the hybrid pairing that share a peak
  std::vector<uint64_t> order;  // competing pairs as sort keys (PairedCosine's settle)
  std::vector<uint64_t> spareKeys;  // SortByTopBits' work memory
  std::vector<uint32_t> keyCounts;
  std::vector<float> windowLow, windowHigh;  // a comparison's windows (TandemSimilarity)
  std::vector<float> strongestA, strongestB;  // each peak's strongest pair (the hybrid bound), zero between uses
  std::vector<float> sums;  // an open search's sums of one block's spectra
  std::vector<FragmentRun> runs;  // the entries a block adds, in the order they are added
  std::vector<FragmentWindow> windows;  // the entries each query key meets in one segment
  std::vector<KeySearch> searches;      // where those windows begin, then where they end
  std::vector<uint8_t> touched;   // lines of sums that a sparse block wrote (left at zero)
  std::vector<float> foundSum;  // the sums collected from a block, and their spectra
  std::vector<uint32_t> foundSpectrum;
  std::vector<uint64_t> best;  // the best sums so far, as candidate keys (OpenSearch::KeyOf)
  std::vector<uint64_t> bestApart;  // work memory of their selection and order (key_order.h)
  CutBins cutBins;                                // how many sums so far lie in each bin
  float atLeast = 0;                              // the weakest of them once cut back
  float guess = 0;    // a bar guessed from the first block summed (OpenSearch::GuessedBar)
  float guessed = 0;  // the highest guess a block's collection went by, above atLeast
  float leftUnder = 0;                            // every sum left out of `best` lies under it
  std::unique_ptr<WorkerTeam> team;               // the workers of this thread's open searches
};

// The calling thread's scratch.
TandemPairScratch& ThreadPairScratch();

}  // namespace tolvan32::search
