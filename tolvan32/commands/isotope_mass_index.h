#pragma once
// The isotope masses of a library's compounds for the exact-mass search among the k most
// abundant isotopes: each compound's monoisotopic mass and its most abundant isotope peaks
// (kMaxIsotopePeaks at most, each with its abundance rank), all sorted by mass. The search
// then reads one window of the list instead of working out the isotope pattern of every
// compound near the window. Kept in a derived file of the library folder
// (IsotopeMassIndexFileName), which ENGINE_BUILD_EXACT_MW_INDEX writes; the search uses it
// while it is of the library's current generation and works without it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tolvan32/index/index_file.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {

class CompoundFacts;

class IsotopeMassIndex {
 public:
  // Made from the snapshot's exact masses and the compounds' elements; null when `status`
  // asked to stop.
  static std::unique_ptr<IsotopeMassIndex> Build(const LibraryIndex& snapshot, const CompoundFacts& facts,
                                                 StatusReporter* status = nullptr);
  // The index of `file` when it is of `generation`, names rows below `rows` only and is
  // sorted; null with the reason in `why` otherwise.
  static std::unique_ptr<IsotopeMassIndex> Open(const std::filesystem::path& file, uint64_t generation, size_t rows,
                                                std::string* why = nullptr);
  bool Write(const std::filesystem::path& file, uint64_t generation, std::string* error) const;

  size_t size() const { return mass_.size(); }
  // Every entry in [low, high] that counts among the `k` most abundant isotope peaks of its
  // compound (the monoisotopic mass always counts): `visit(row, mass)`, by mass.
  void ForEachIn(double low, double high, int k, const std::function<void(uint32_t, double)>& visit) const;

 private:
  IsotopeMassIndex() = default;
  void Adopt();

  // Owned when built, mapped when opened.
  std::vector<double> ownMass_;
  std::vector<uint32_t> ownRow_;
  std::vector<uint8_t> ownRank_;
  std::unique_ptr<IndexFile> file_;

  std::span<const double> mass_;
  std::span<const uint32_t> row_;
  std::span<const uint8_t> rank_;  // 0: the monoisotopic mass; r: the r-th most abundant peak
};

// The index of the library's current snapshot from its file, kept while that snapshot is
// current; null when the file is missing, of another generation or damaged (the search then
// works out the isotope patterns itself).
const IsotopeMassIndex* IsotopeMassIndexOf(const std::shared_ptr<Library>& library,
                                           const std::shared_ptr<const LibraryIndex>& snapshot);
// Makes the index of the snapshot, writes its file and keeps it for the searches
// (kEngineCancelled when `status` asked to stop, kEngineIoError when the file cannot be
// written).
int32_t RebuildIsotopeMassIndex(const std::shared_ptr<Library>& library,
                                const std::shared_ptr<const LibraryIndex>& snapshot, const CompoundFacts& facts,
                                StatusReporter& status);

}  // namespace tolvan32
