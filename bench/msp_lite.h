#pragma once
// A small MSP reader for the benchmarks: the fields the search evaluation needs and the
// peak list, read as identity_eval.py reads them (first value of a repeated field wins;
// peaks are "m/z abundance" pairs separated by blanks or semicolons).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tolvan32/search/spectrum_arrays.h"

namespace bench {

struct MspSpectrum {
  std::string name;
  std::string inchiKey;
  std::string accession;  // DB#
  int32_t nominalMw = 0;
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;     // rounded, for queries
  std::vector<float> abundanceExact;  // as read, for the library
};

std::vector<MspSpectrum> ReadMsp(const std::filesystem::path& file);

// Flat arrays in the shape the search index reads; keeps the storage alive.
struct FlatLibrary {
  std::vector<uint64_t> start;
  std::vector<uint16_t> mz;
  std::vector<float> abundance;
  std::vector<int32_t> mw;
  std::vector<char> keys;  // 28-byte slots
  tolvan32::search::LibraryArrays arrays() const;
};

void Append(FlatLibrary& library, const MspSpectrum& spectrum);

tolvan32::search::QuerySpectrum QueryOf(const MspSpectrum& spectrum);

// Queries of identity_eval.py: spectra whose InChIKey skeleton occurs at least twice.
std::vector<size_t> ReplicateQueries(const std::vector<MspSpectrum>& spectra);

}  // namespace bench
