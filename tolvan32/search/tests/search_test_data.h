#pragma once
// Real EI spectra for the search tests: MassBank's ei.msp read once through the engine's
// test reader, with a search index over all of it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tolvan32/search/search_index.h"
#include "tolvan32/search/spectrum_arrays.h"
#include "tolvan32/search/tandem_search.h"

namespace search_test {

struct TestSpectrum {
  std::string name;
  std::string inchiKey;
  std::string accession;  // the record's DB#
  std::string formula;
  int32_t nominalMw = 0;
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;  // base peak 999
  tolvan32::search::QuerySpectrum query() const;
};

struct RealLibrary {
  std::vector<TestSpectrum> spectra;
  std::vector<uint64_t> start;
  std::vector<int32_t> mz, abundance, mw;
  std::vector<char> keys;  // 28-byte slots
  std::unique_ptr<tolvan32::search::SearchIndex> index;  // built from the int32 arrays
};

// Spectra laid end to end as the index builder reads them, and the index built over them.
struct FlatLibrary {
  std::vector<uint64_t> start{0};
  std::vector<int32_t> mz, abundance;
  std::unique_ptr<tolvan32::search::SearchIndex> index;
  void Add(const std::vector<int32_t>& peaksMz, const std::vector<int32_t>& peaksAbundance);
  void BuildIndex();
};

// Null when the file is not there (tests skip).
const RealLibrary* MassbankLibrary();
// An index of the real spectra three times over: more than two blocks of the full scan's
// columns, the last one short (its last two parts hold no spectra).
std::unique_ptr<tolvan32::search::SearchIndex> ThreeCopies(const RealLibrary& library);
// The position of the spectrum with this DB# in `library`; the spectrum count when none has it.
size_t PositionOf(const RealLibrary& library, const std::string& accession);

// The first `count` spectra of the MassBank tandem `file` that read without a problem and
// have a precursor and at least `minPeaks` peaks, in positive mode; fewer when the file ends
// first or cannot be read (the callers check the count).
std::vector<tolvan32::search::TandemSpectrumIn> MassBankTandemSpectra(const std::filesystem::path& file, size_t count,
                                                                      size_t minPeaks);

}  // namespace search_test
