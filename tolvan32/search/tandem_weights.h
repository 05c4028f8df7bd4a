#pragma once
// How a tandem spectrum's peaks become the weights the search compares, as the index and a
// query take them. Private to the search.

#include <cstdint>
#include <vector>

#include "tolvan32/search/tandem_search.h"

namespace tolvan32::search {

// A peak kept by the preparation, with the place it had in the input.
struct TandemKeptPeak {
  TandemPeak peak;
  uint32_t source;
};

// PrepareTandem into `out`, with `peaks` as work memory: both keep their storage from one
// spectrum to the next, so that a library's preparation allocates nothing per spectrum
// (merging near peaks, off by default, still makes a list of its own).
void PrepareTandemInto(const TandemSpectrumIn& in, const TandemPreparation& how, PreparedTandem& out,
                       std::vector<TandemKeptPeak>& peaks, std::vector<uint32_t>* sourceOf);

// A pair found only by moving the library peak by the precursor difference counts half:
// spectra of other precursors gain chance pairs that way. Open hybrid search, first 300
// held-out queries (bench/README.md): top-1 52.0 % at full weight, 73.7 % at half, 75.7 %
// at a quarter; half keeps more of what a real modified fragment is worth.
inline constexpr float kShiftedPairWeight = 0.5f;

// The fragment index keeps weights in units of 1/kWeightScale.
inline constexpr float kWeightScale = 65535.0f;

}  // namespace tolvan32::search
