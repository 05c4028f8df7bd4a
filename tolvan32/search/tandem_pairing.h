#pragma once
// The pairing of two prepared tandem spectra's peaks and the cosine over the pairs: what
// TandemScorer and TandemSimilarity score by. Private to the search.

#include <cstddef>
#include <span>
#include <vector>

#include "tolvan32/search/tandem_search.h"

namespace tolvan32::search {

struct TandemPairScratch;

// The shifts of a pairing of peaks at their own m/z alone.
inline constexpr float kNoShift[] = {0.0f};

// A pair found only by moving the library peak by the precursor difference counts half:
// spectra of other precursors gain chance pairs that way. Open hybrid search, first 300
// held-out queries (bench/README.md): top-1 52.0 % at full weight, 73.7 % at half, 75.7 %
// at a quarter; half keeps more of what a real modified fragment is worth.
inline constexpr float kShiftedPairWeight = 0.5f;

// The tolerance windows of one side's peaks, [low[i], high[i]] (FindWindows).
struct PeakWindows {
  const float* low;
  const float* high;
};

// The windows [mz - t, mz + t] of `n` peaks as floats that a float m/z compares with as it
// compares with the ends in double: the least float at or above the low end, the greatest
// at or under the high end. Found once a query, so that the pairing of a candidate compares
// floats alone and works out no tolerance.
void FindWindows(const float* mz, size_t n, const Tolerance& tol, std::vector<float>& low, std::vector<float>& high);

// Cosine of two unit-weight peak lists over one-to-one pairs within the tolerance (`windows`:
// those of the first list's peaks, FindWindows); the peaks paired are counted into `common`,
// and listed into `chosen` when it is given. With several shifts and a `bar` above 0,
// answers -1 when the pairs found show that the cosine cannot reach the bar, before they are
// settled.
double PairedCosine(TandemPairScratch& scratch, const PeakWindows& windows, const float* aw, size_t na, const float* bmz,
                    const float* bw, size_t nb, int* common,
                    std::span<const float> shifts = kNoShift, std::vector<TandemPairing>* chosen = nullptr,
                    double bar = 0);

}  // namespace tolvan32::search
