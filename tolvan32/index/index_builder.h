#pragma once
// Builds every derived file of a library from its spectra. Spectra may come in any order;
// the files list them by identifier.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan32/store/engine_status.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

class IndexFileWriter;

// Values appended in blocks of a fixed size: growing never copies or touches again what is
// held (a library of a million spectra brings fifty million peaks), as a doubling vector
// would at every step.
template <typename T>
class BlockArray {
 public:
  void push_back(T value) {
    if (size_ % kBlock == 0) blocks_.emplace_back(new T[kBlock]);
    blocks_.back()[size_ % kBlock] = value;
    ++size_;
  }
  size_t size() const { return size_; }
  T operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  // The values block by block, in order.
  std::vector<std::span<const T>> Blocks() const {
    std::vector<std::span<const T>> out;
    for (size_t b = 0; b < blocks_.size(); ++b) out.emplace_back(blocks_[b].get(), std::min(kBlock, size_ - b * kBlock));
    return out;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// Texts one after another in one buffer, each found by its number.
class TextList {
 public:
  void push_back(std::string_view text) {
    text_.append(text);
    ends_.push_back(text_.size());
  }
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

class IndexBuilder {
 public:
  explicit IndexBuilder(LibraryKind kind) : kind_(kind) {}
  void Add(const StoredSpectrum& s);
  size_t size() const { return ids_.size(); }
  // Writes the files for store generation `generation` (each atomically).
  int32_t Write(const std::filesystem::path& folder, uint64_t generation, StatusReporter* status,
                std::string* error);

 private:
  // The steps of Write, each over the rows in identifier order (`order`: the spectrum of each row).
  struct RowValues;
  // Takes the per-spectrum values over when the rows are in the order the spectra came.
  RowValues PeakRows(const std::vector<uint32_t>& order, bool inOrder);
  void AddNameIndex(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const;
  void AddNameList(IndexFileWriter& w, const std::vector<uint32_t>& order) const;
  void AddContributors(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const;
  void AddTextData(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const;
  void AddStructIndex(IndexFileWriter& w, const std::vector<int32_t>& cas, const std::vector<uint32_t>& order) const;
  void AddInchiIndex(IndexFileWriter& w, LibraryPart part, const std::vector<uint32_t>& order) const;

  LibraryKind kind_;
  std::vector<int32_t> ids_, stamps_, mw_, cas_, registry_;
  std::vector<InchiKeyText> inchi_;
  std::vector<double> exact_, precursor_;
  std::vector<uint64_t> peakStart_{0};
  BlockArray<int32_t> mz_, abundance_;
  // Per spectrum as it is added (the build's following thread has the time that Write
  // would take): the largest m/z, the base peak, the neutral losses.
  std::vector<int32_t> maxMass_, basePeak_;
  std::vector<uint64_t> lossStart_{0};
  std::vector<int32_t> lossValues_;
  std::vector<int32_t> ownLosses_;  // work memory of Add
  std::vector<FormulaKey> formula_;
  TextList names_;                              // per spectrum
  std::vector<uint64_t> synonymStart_{0};       // per spectrum, into synonyms_
  TextList synonyms_;                           // synonyms (not extra fields)
  std::vector<uint64_t> stringStart_{0};        // main: every string-list item
  std::string strings_;                         // NUL-terminated items
  TextList contributors_;                       // per spectrum, empty when none
  std::vector<uint64_t> structStart_{0};
  std::string structs_;
};

// Keys used by the name indexes: upper-case letters and digits (or letters only), at most 19.
NameKey MakeNameKey(std::string_view name, bool lettersOnly);
// The same key of a Windows-1252 name at any length up to `limit`: what the names list is
// sorted by.
std::string NameSortKey(std::string_view name, bool lettersOnly, size_t limit = std::string::npos);

}  // namespace tolvan32
