#pragma once
// The structures of an SD file for tests, read and drawn by the engine's own molfile code
// (common/formats/molfile_structure.h): each molfile parsed, and its structure record as
// the import builds it. Only the splitting of the file into molfiles is done here.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/structure_record.h"
#include "common/formats/molfile_structure.h"

namespace tolvan {

struct SdTestStructure {
  formats::ParsedMolecule molecule;
  std::optional<StructureRecord> record;  // nullopt when the molecule does not fit a record
};

// The molfiles of the file (up to `limit`, 0: all); those that do not parse are counted in *bad.
std::vector<SdTestStructure> ReadSdTestStructures(const std::filesystem::path& file, int* bad = nullptr,
                                                  size_t limit = 0);

}  // namespace tolvan
