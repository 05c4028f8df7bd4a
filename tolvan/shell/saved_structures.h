#pragma once
// The structures of in-memory spectra kept between runs: the engine holds them in its
// temporary store, numbered 1, 2, ... in the order stored, and a spectrum's structure
// locator carries that number. At exit they are written as an SD file whose item n is
// structure n, so that the locators read back from the saved state name their items.

#include <filesystem>

#include "tolvan/engine_client/tolvan_document_services.h"

namespace tolvan {

// Replaces `path` with the temporary store's structures in order, up to the first that
// cannot be written (through `engine`); no file when the store is empty. The old file
// stays until the new one is whole (the saved state written before it refers to its
// items). False when nothing was written.
bool WriteSavedStructures(const std::filesystem::path& path, StructureFileEngine& engine = EngineStructureFiles());

}  // namespace tolvan
