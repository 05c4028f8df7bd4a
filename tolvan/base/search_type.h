#pragma once
// The search types: the number passed to library selection, constraints and option
// sheets, stored in a search result, and the kind of search the Lib. Search window runs on
// a list of spectra (library spectrum or structure similarity).

#include <cstdint>

namespace tolvan {

enum SearchType : int32_t {
  kSearchFormula = 2,
  kSearchIdNumber = 3,
  kSearchNominalMw = 4,
  kSearchAnyPeaks = 5,
  kSearchCas = 6,
  kSearchSequential = 7,
  kSearchLibrarySpectrum = 8,
  kSearchStructureSimilarity = 9,
  kSearchRegistryNumber = 10,
  kSearchExactMass = 11,
  kSearchPrecursorMz = 12,
};

}  // namespace tolvan
