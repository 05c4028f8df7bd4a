#pragma once
// What a library holds for a search type: its stored structure descriptors for the structure
// similarity search (type 9), else its spectra.

#include <cstdint>
#include <optional>

namespace tolvan {

class LibraryList;

// Nullopt when the count cannot be read (no such library, no descriptor file, the engine
// cannot count it).
std::optional<int32_t> LibraryItemCount(const LibraryList& libraries, int index, int32_t searchType);

}  // namespace tolvan
