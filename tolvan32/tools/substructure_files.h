#pragma once
// Writes the substructure files of a library (index/substructure_table.h) from its own
// structures: each structure's structural groups are counted (the 310 standard groups of
// the u-vectors); the list holds the phenyl group (an aromatic six-membered ring of five CH
// and one substituted carbon) and every group found in at least three of the library's
// structures, at most 541. Beside the list go the rows of each substructure and, from the
// spectra of those rows, the peaks they show (index/substructure_spectra.h).

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvan32 {

// kEngineOk, or the error with its reason in `error` (a library without structures gets no
// files: kEngineNotFound).
int32_t WriteSubstructureFiles(const std::filesystem::path& folder, std::string* error);

}  // namespace tolvan32
