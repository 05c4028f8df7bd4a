#pragma once
// The structures of in-memory spectra kept between runs: the engine holds them in its
// temporary store, numbered 1, 2, ... in the order stored, and a spectrum's structure
// locator carries that number. At exit they are written as an SD file whose item n is
// structure n, so that the locators read back from the saved state name their items.

#include <filesystem>
#include <string>

#include "tolvan/engine_client/tolvan_document_services.h"

namespace tolvan {

// The temporary store's structures in order as the text of an SD file, up to the first that
// cannot be written (through `engine`, each by way of a scratch file beside `path`); empty
// when the store is empty.
std::string CollectSavedStructures(const std::filesystem::path& path, StructureFileEngine& engine = EngineStructureFiles());

// Replaces `path` with the SD text `sd`, or removes it when `sd` is empty. The old file stays
// until the new one is whole. False when nothing was written.
bool ReplaceSavedStructures(const std::filesystem::path& path, const std::string& sd);

}  // namespace tolvan
