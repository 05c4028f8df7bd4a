#pragma once
// The public MassBank spectra for the search benchmarks, read through the engine's MSP
// reader: the fields the evaluation needs (the record accession from the "DB#" field, the
// InChIKey, the MW) and the peaks, as queries and as flat library arrays.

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
  std::vector<int32_t> abundance;     // base peak 999, rounded, for queries
  std::vector<float> abundanceExact;  // as read, for the library
};

// Every readable item of the file (items the reader reports as damaged are left out).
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
