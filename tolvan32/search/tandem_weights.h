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

// The fragment index keeps weights in units of 1/kWeightScale.
inline constexpr float kWeightScale = 65535.0f;

}  // namespace tolvan32::search
