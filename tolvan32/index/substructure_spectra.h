#pragma once
// The rows of each substructure (SUBBIN.IN6) and how the spectra of each look (SUBTYPES.DAT),
// read beside the substructure table they belong to (substructure_table.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "tolvan32/index/substructure_table.h"

namespace tolvan32 {

// A peak counts for a spectrum's profile from this share of its base peak on (5 %).
inline constexpr int32_t kProfilePeakPercent = 5;
// The profile covers nominal m/z 1 .. at most this.
inline constexpr int32_t kMaxProfileMz = 2000;

class SubstructureSpectra {
 public:
  // Both files when they are of `generation`, describe the list of `table` and agree with
  // it row by row; null with the reason in `why` otherwise.
  static std::unique_ptr<SubstructureSpectra> Open(const std::filesystem::path& folder, const SubstructureTable& table,
                                                   uint64_t generation, size_t rows, std::string* why = nullptr);

  // The rows whose structure holds substructure `s`, ascending.
  std::span<const uint32_t> RowsHolding(size_t s) const {
    return rows_.subspan(starts_[s], starts_[s + 1] - starts_[s]);
  }
  // The highest nominal m/z of the profile.
  int32_t highestMz() const { return static_cast<int32_t>(ofAll_.size()); }
  // How many rows holding `s` have a peak at nominal m/z `mz` (kProfilePeakPercent of their
  // base peak or more); 0 outside the profile.
  uint32_t RowsWithPeak(size_t s, int32_t mz) const {
    return mz < 1 || mz > highestMz() ? 0 : peaks_[s * ofAll_.size() + static_cast<size_t>(mz - 1)];
  }
  // The same over every row with a structure.
  uint32_t RowsWithPeak(int32_t mz) const { return mz < 1 || mz > highestMz() ? 0 : ofAll_[static_cast<size_t>(mz - 1)]; }

 private:
  SubstructureSpectra() = default;
  std::unique_ptr<IndexFile> files_[2];
  std::span<const uint32_t> starts_, rows_, peaks_, ofAll_;
};

}  // namespace tolvan32
