#pragma once
// The plain arrays the search works on: a library as flat peak arrays with per-spectrum
// offsets (the shape of the store's memory-mapped peak files), and one query spectrum.
// Nothing here owns memory; the caller keeps the arrays alive while an index is built.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvan32::search {

struct LibraryArrays {
  size_t spectrumCount = 0;
  const uint64_t* peakStart = nullptr;  // spectrumCount + 1 offsets into mz/abundance
  const uint16_t* mz = nullptr;         // nominal m/z, any order within a spectrum
  const float* abundance = nullptr;     // any scale (999, 100, raw counts)
  // The same as int32 arrays (the store's peak files); used when mz is null.
  const int32_t* mz32 = nullptr;
  const int32_t* abundance32 = nullptr;
  const int32_t* nominalMw = nullptr;   // optional; 0 = unknown
  // Optional InChIKeys: spectrumCount fixed slots of inchiKeyStride bytes, each a
  // NUL-terminated or slot-filling text; empty = none.
  const char* inchiKeys = nullptr;
  size_t inchiKeyStride = 0;
  // Optional: nonzero when the compound is listed in other databases (common compounds);
  // the "penalize rare compounds" option lowers the match of the others.
  const uint8_t* inOtherDatabases = nullptr;
};

struct QuerySpectrum {
  std::span<const int32_t> mz;         // nominal m/z; out-of-range values are ignored
  std::span<const int32_t> abundance;  // any scale; peaks of abundance <= 0 are ignored
  int32_t nominalMw = 0;               // 0 = unknown
  std::string_view inchiKey;           // used by the InChIKey presearch when no key is given
};

// The first block of an InChIKey (the skeleton: 14 letters) as a 64-bit key, 0 when the
// text does not start with 14 letters. Replicates of one compound share this key.
uint64_t CompoundKeyOf(std::string_view inchiKey);

}  // namespace tolvan32::search
