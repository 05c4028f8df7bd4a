#pragma once
// Real EI spectra for the search tests, read once from the public MassBank file through
// the benchmark's small MSP reader.

#include <memory>
#include <vector>

#include "bench/msp_lite.h"
#include "tolvan32/search/search_index.h"

namespace search_test {

struct RealLibrary {
  std::vector<bench::MspSpectrum> spectra;
  bench::FlatLibrary flat;
  std::unique_ptr<tolvan32::search::SearchIndex> index;
};

// Null when the file is not there (tests skip).
const RealLibrary* MassbankLibrary();

}  // namespace search_test
