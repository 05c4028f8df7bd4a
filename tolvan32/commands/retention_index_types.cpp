/*
 * Gives each spectrum row a byte of column-type bits for its untyped indices, computed from the
 * compound facts or read from an index file. Either way types_ is the view that TypeOf and Write
 * read; its bytes belong to own_ after Build and to file_ after Open.
 */
#include "tolvan32/commands/retention_index_types.h"

#include <algorithm>

#include "tolvan32/index/compound_facts.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {
namespace {

constexpr uint32_t kRiTypesContentTag = FourCC("RITY");
constexpr uint32_t kSecType = FourCC("TYPE");

}  // namespace

std::unique_ptr<RetentionIndexTypes> RetentionIndexTypes::Build(const CompoundFacts& facts, uint8_t typeBits) {
  std::unique_ptr<RetentionIndexTypes> types(new RetentionIndexTypes);
  const uint8_t given = typeBits & kRiColumnBits;
  types->own_.resize(facts.size());
  for (size_t row = 0; row < facts.size(); ++row) {
    // Other bits are dropped here and from the given type, since Open refuses a file that has
    // them.
    const uint8_t stored = facts.retentionIndices(row).defaultBits & kRiColumnBits;
    types->own_[row] = stored != 0 ? stored : given;
  }
  // Taken after the resize, because growing own_ later would leave the span dangling.
  types->types_ = types->own_;
  return types;
}

std::unique_ptr<RetentionIndexTypes> RetentionIndexTypes::Open(const std::filesystem::path& file, uint64_t generation,
                                                               size_t rows) {
  std::unique_ptr<RetentionIndexTypes> types(new RetentionIndexTypes);
  IndexFile::Status status = IndexFile::Status::kMissing;
  types->file_ = IndexFile::Open(file, kRiTypesContentTag, static_cast<int64_t>(generation), &status);
  if (!types->file_) return nullptr;
  types->types_ = types->file_->Section<uint8_t>(kSecType);
  // TypeOf indexes without a range check, so the row count must match exactly.
  if (types->types_.size() != rows ||
      std::any_of(types->types_.begin(), types->types_.end(), [](uint8_t t) { return (t & ~kRiColumnBits) != 0; }))
    return nullptr;
  return types;
}

bool RetentionIndexTypes::Write(const std::filesystem::path& file, uint64_t generation, std::string* error) const {
  IndexFileWriter writer(kRiTypesContentTag, generation);
  writer.Add(kSecType, types_);
  return writer.Write(file, error);
}

}  // namespace tolvan32
