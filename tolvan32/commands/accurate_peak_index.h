#pragma once
// The accurate peaks of a library for the Any Peaks conditions on accurate m/z and accurate
// losses: every spectrum's accurate peaks (from the annotation lines of the store) with their
// intensities on the 0..999 scale of the spectrum's tallest accurate peak, the same peaks
// by m/z, and their losses from the spectrum's precursor (else its exact mass) by loss. A
// condition then reads one window of a sorted list.
//
// Four derived files of the library folder keep it (the peaks, the peaks by m/z, the loss
// reference of each spectrum, the losses by loss; library_layout.h), written by
// ENGINE_BUILD_ACCURATE_MZ_INDEX. Without them, or when they are of another generation, the
// index is made from the store on the first accurate condition and kept in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tolvan32/index/index_file.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {

class AccuratePeakIndex {
 public:
  // One entry of a sorted list: the m/z or loss, and the peak (an index into mz()).
  struct Sorted {
    std::span<const double> key;
    std::span<const uint64_t> peak;
  };

  // Made from the store's annotation lines of the snapshot's rows; null with `*error` set
  // when the store cannot be read, or kEngineCancelled when `status` asked to stop.
  static std::unique_ptr<AccuratePeakIndex> Build(Library& library, const LibraryIndex& snapshot,
                                                  StatusReporter* status, int32_t* error);
  // From the four files of `folder` when they are of `generation`, hold `rows` spectra and
  // fit together; null with the reason in `why` otherwise.
  static std::unique_ptr<AccuratePeakIndex> Open(const std::filesystem::path& folder, uint64_t generation, size_t rows,
                                                 std::string* why = nullptr);
  bool Write(const std::filesystem::path& folder, uint64_t generation, std::string* error) const;

  size_t rows() const { return start_.empty() ? 0 : start_.size() - 1; }
  std::span<const uint64_t> start() const { return start_; }      // per row, rows() + 1
  std::span<const double> mz() const { return mz_; }
  std::span<const uint16_t> intensity() const { return intensity_; }
  std::span<const double> lossReference() const { return reference_; }  // per row, 0: none
  Sorted byMz() const { return {byMzKey_, byMzPeak_}; }
  Sorted byLoss() const { return {byLossKey_, byLossPeak_}; }
  // The row a peak belongs to.
  uint32_t RowOf(uint64_t peak) const;

 private:
  AccuratePeakIndex() = default;
  void Adopt();
  void Sort();

  struct Owned {
    std::vector<uint64_t> start;
    std::vector<double> mz;
    std::vector<uint16_t> intensity;
    std::vector<double> reference;
    std::vector<double> byMzKey, byLossKey;
    std::vector<uint64_t> byMzPeak, byLossPeak;
  } own_;
  std::unique_ptr<IndexFile> files_[4];

  std::span<const uint64_t> start_;
  std::span<const double> mz_;
  std::span<const uint16_t> intensity_;
  std::span<const double> reference_;
  std::span<const double> byMzKey_, byLossKey_;
  std::span<const uint64_t> byMzPeak_, byLossPeak_;
};

// The index of the library's current snapshot: from its files, else made from the store and
// kept in memory while that snapshot is current. `rebuild` makes it from the store and
// writes the files whatever they hold (kEngineIoError when they cannot be written). The
// index stays valid while the caller holds the snapshot.
int32_t AccuratePeakIndexOf(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot,
                            bool rebuild, const AccuratePeakIndex** out, StatusReporter* status = nullptr);

}  // namespace tolvan32
