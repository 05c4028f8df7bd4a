#pragma once
// The RI index of a library: for every spectrum, the column type its retention indices of no
// type are of in retention-index searches. A spectrum stored with a type for them keeps it;
// the others get the type the index build was given ("(Re)Index RI" with the RI type for
// unspecified spectra). Kept in a derived file of the library folder
// (kRetentionIndexFileName); the searches use it while it is of the library's current
// generation, and the stored types alone without it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tolvan32/index/index_file.h"

namespace tolvan32 {

class CompoundFacts;

class RetentionIndexTypes {
 public:
  // `typeBits`: the column-type bits of the request (0: no type).
  static std::unique_ptr<RetentionIndexTypes> Build(const CompoundFacts& facts, uint8_t typeBits);
  // The types of `file` when it is of `generation` and holds `rows` spectra; null otherwise.
  static std::unique_ptr<RetentionIndexTypes> Open(const std::filesystem::path& file, uint64_t generation, size_t rows);
  bool Write(const std::filesystem::path& file, uint64_t generation, std::string* error) const;

  // The column-type bits of the row's indices of no type (0: none).
  uint8_t TypeOf(size_t row) const { return types_[row]; }

 private:
  RetentionIndexTypes() = default;
  std::vector<uint8_t> own_;
  std::unique_ptr<IndexFile> file_;
  std::span<const uint8_t> types_;
};

}  // namespace tolvan32
