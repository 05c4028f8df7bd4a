#pragma once
// Builds every derived file of a library from its spectra. Spectra may come in any order;
// the files list them by identifier.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tolvan32/store/engine_status.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

class IndexBuilder {
 public:
  explicit IndexBuilder(LibraryKind kind) : kind_(kind) {}
  void Add(const StoredSpectrum& s);
  size_t size() const { return ids_.size(); }
  // Writes the files for store generation `generation` (each atomically).
  int32_t Write(const std::filesystem::path& folder, uint64_t generation, StatusReporter* status,
                std::string* error);

 private:
  LibraryKind kind_;
  std::vector<int32_t> ids_, stamps_, mw_, cas_, registry_;
  std::vector<InchiKeyText> inchi_;
  std::vector<double> exact_, precursor_;
  std::vector<uint64_t> peakStart_{0};
  std::vector<int32_t> mz_, abundance_;
  std::vector<FormulaKey> formula_;
  std::vector<std::string> names_;              // per spectrum
  std::vector<uint64_t> synonymStart_{0};       // per spectrum, into synonyms_
  std::vector<std::string> synonyms_;           // synonyms (not extra fields)
  std::vector<uint64_t> stringStart_{0};        // main: every string-list item
  std::string strings_;                         // NUL-terminated items
  std::vector<std::string> contributors_;       // per spectrum, empty when none
  std::vector<uint64_t> structStart_{0};
  std::string structs_;
};

// Keys used by the name indexes: upper-case letters and digits (or letters only), at most 19.
NameKey MakeNameKey(std::string_view name, bool lettersOnly);
// The same key of a Windows-1252 name at any length up to `limit`: what the names list is
// sorted by.
std::string NameSortKey(std::string_view name, bool lettersOnly, size_t limit = std::string::npos);

}  // namespace tolvan32
