#pragma once
// The in-memory search index of one library: every spectrum's peaks in a compact stored
// form (m/z, stored weight and quantized relative abundance, 6 bytes a peak, one run a
// spectrum: StoredPeaks), and the presearch index,
// an inverted list per m/z of the spectra that have that m/z among their few strongest
// weighted peaks. A presearch looks up the query's strongest weighted peaks there, ranks
// the spectra found by the partial dot product those peaks give, and scores the best of
// them fully.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tolvan32/search/bound_columns.h"
#include "tolvan32/search/index_arrays.h"
#include "tolvan32/search/scoring.h"
#include "tolvan32/search/spectrum_arrays.h"

namespace tolvan32::search {

// Reports progress in percent and answers whether to stop; called on the caller's thread.
using ProgressCallback = std::function<bool(int percent)>;

struct IndexOptions {
  int postingsPerSpectrum = 8;  // strongest weighted peaks of each spectrum in the index
  ScoringParams weights = ScoringParamsFor(SearchType::kIdent);  // the stored weights
  // False for an index that is only scored spectrum by spectrum (a comparison of two
  // spectra): no presearch lists, whose arrays span every m/z, and nothing to export.
  bool presearchLists = true;
};

class SearchIndex {
 public:
  // Builds the index from the arrays (copied; the arrays may go after the call). Returns
  // null when the callback asked to stop. Spectra without usable peaks are kept (they are
  // never hits) so that positions stay those of the arrays.
  static std::unique_ptr<SearchIndex> Build(const LibraryArrays& library,
                                            const IndexOptions& options = {},
                                            const ProgressCallback& progress = {});
  // The index of one spectrum's peaks (m/z and abundance, the same length), stored as a
  // library's are: what a comparison of two spectra scores against.
  static std::unique_ptr<SearchIndex> BuildOne(const std::vector<uint16_t>& mz, const std::vector<float>& abundance,
                                               const IndexOptions& options = {});

  size_t spectrumCount() const { return start_.empty() ? 0 : start_.size() - 1; }
  size_t peakCount(size_t spectrum) const { return start_[spectrum + 1] - start_[spectrum]; }
  StoredSpectrum spectrum(size_t s) const { return storedPeaks().spectrum(s); }
  // All spectra's stored peaks at once, for the bounds of candidates.
  StoredPeaks storedPeaks() const { return {start_.data(), runs_.data(), inverseNorm_.data()}; }
  // The stored peaks above the noise floor by m/z, for the bounds of a full scan: made on
  // the first full scan (about a second for a million spectra), since most searches look at
  // the presearch's candidates alone and need none. Safe to call from several threads.
  const BoundColumns& columns() const;
  int32_t nominalMw(size_t spectrum) const { return mw_.empty() ? 0 : mw_[spectrum]; }
  uint64_t compoundKey(size_t spectrum) const { return key_.empty() ? 0 : key_[spectrum]; }
  bool isRare(size_t spectrum) const { return !rare_.empty() && rare_[spectrum] != 0; }

  // Presearch: the positions of spectra with one of the given m/z among their strongest
  // peaks, with the weight (unit-normalized, times 255) that peak has there; ascending by
  // position.
  struct PostingList {
    const uint32_t* spectra = nullptr;
    const uint8_t* weights = nullptr;
    size_t size = 0;
  };
  PostingList postings(uint16_t mz) const;
  // Spectra of one compound key and of one nominal MW, ascending by position.
  std::vector<uint32_t> spectraWithKey(uint64_t key) const;
  std::vector<uint32_t> spectraWithMw(int32_t mw) const;

  // Every array of the index, to keep it in a file; Import() takes them back and answers
  // null with the reason in `why` when one is missing or they do not fit together, or when
  // they were built with other options than `options`.
  void Export(ArraySink& sink, const IndexOptions& options = {}) const;
  static std::unique_ptr<SearchIndex> Import(const ArraySource& source, const IndexOptions& options = {},
                                             std::string* why = nullptr);

  // The weighting the stored weights and the presearch lists use.
  const ScoringParams& storedWeights() const { return weights_; }
  size_t memoryBytes() const;

 private:
  SearchIndex() = default;
  void DeriveScanArrays();
  std::vector<uint64_t> start_;
  std::vector<uint16_t> runs_;  // 3 * start_.back(): each spectrum's run of peaks (StoredPeaks)
  // Derived from the stored peaks when the index is built or read (the columns when first
  // asked for), not kept in files.
  std::vector<float> inverseNorm_;
  mutable std::once_flag columnsMade_;
  mutable std::atomic<bool> columnsReady_{false};
  mutable BoundColumns columns_;
  std::vector<int32_t> mw_;
  std::vector<uint64_t> key_;
  std::vector<uint8_t> rare_;
  std::vector<uint64_t> postingStart_;  // kMaxMz + 2 offsets
  std::vector<uint32_t> postingSpectra_;
  std::vector<uint8_t> postingWeights_;
  std::vector<std::pair<uint64_t, uint32_t>> byKey_;
  std::vector<std::pair<int32_t, uint32_t>> byMw_;
  ScoringParams weights_;
};

}  // namespace tolvan32::search
