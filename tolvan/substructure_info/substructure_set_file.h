#pragma once
// A customized set of substructures as a file (".SST"): a little-endian signed 32-bit count
// n, then n bytes, one per substructure of the list in its order, non-zero for one in use.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tolvan {

// Writes the flags (1 or 0 each) through a temporary file renamed into place; when the file
// cannot be written the user is told (ShowMessage) and the result is false.
bool WriteSubstructureSet(const std::filesystem::path& file, const std::vector<uint8_t>& flags);

// Reads a set file into `flags` (each 1 or 0). A file that cannot be read, is shorter than
// its count says or has a negative count is refused: the user is told the file is no valid
// set, `flags` keep what they held and the result is false.
bool ReadSubstructureSet(const std::filesystem::path& file, std::vector<uint8_t>& flags);

}  // namespace tolvan
