#pragma once
// A MOL, SD or KCF file opened as a source of structures: one pass over the file lists its
// items (where each starts, its name and comment line), and any item is read later by
// seeking to it. A MOL file is one item; an SD file has one item per record ending in
// "$$$$", a KCF file one per entry ending in "///". Only the
// offsets and the two text lines of each item are kept, so files of any size open; an item
// is parsed only when it is read, and a damaged item fails alone.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/formats/molfile_structure.h"
#include "common/formats/text_source.h"

namespace formats {

struct StructureFileItem {
  uint64_t offset = 0;  // of the item's first line
  int64_t line = 0;     // 1-based number of that line
  std::string name;     // first line, trimmed (UTF-8)
  std::string comment;  // third line, trimmed
};

// Why a file could not be opened as a structure source.
enum class StructureFileStatus { kOk, kCannotOpen, kReadError, kNoStructure };

class StructureFile {
 public:
  // Scans the file; anything but kOk leaves `out` unset, with the reason in `error`.
  static StructureFileStatus Open(const std::filesystem::path& file, std::unique_ptr<StructureFile>* out,
                                  std::string* error);
  // The same over a file's bytes in memory.
  static StructureFileStatus FromMemory(std::string bytes, std::unique_ptr<StructureFile>* out, std::string* error);

  size_t size() const { return items_.size(); }
  const StructureFileItem& item(size_t index) const { return items_[index]; }
  const std::filesystem::path& path() const { return path_; }

  // The molecule of item `index` (0-based). False with the reason ("record 3 (line 57): ...")
  // for an item whose molfile is damaged, truncated or missing.
  bool ReadMolecule(size_t index, ParsedMolecule& mol, std::string& error);

 private:
  StructureFile() = default;
  StructureFileStatus Scan(std::string* error);

  std::filesystem::path path_;
  std::unique_ptr<TextSource> source_;
  std::vector<StructureFileItem> items_;
};

}  // namespace formats
