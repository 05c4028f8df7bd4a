#pragma once
// Spectrum files coming in: the engine lists the items of a file into the working folder's
// "TOLVAN20.TMP", and each chosen item is read into a Spectrum that is then held in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/engine_client/engine_import_scan.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;
class CImpExpSpect;

inline constexpr const char* kImportListFile = "TOLVAN20.TMP";

// The items of a spectrum file; returns their number (0 after the engine's message when the
// file cannot be listed).
int32_t ScanImportFile(SearchContext& context, const std::string& sourcePath, std::vector<ImportFileItem>& items);

// Reads `item` of the file's list with the import options; the spectrum takes the item's
// name as the file writes it. With `addToMemory` the spectrum becomes an in-memory spectrum
// imported from a file (library index -2). False, leaving the shared empty spectrum, when
// the engine cannot read it.
bool ReadImportedSpectrum(SearchContext& context, const std::string& path, const ImportFileItem& item,
                          const CImpExpSpect& options, bool addToMemory, SpectrumRef& spectrum);

// A spectrum without peaks made from item `item` (1-based) of an open MOL/SD file: the item
// goes into the engine's temporary structure store (so the spectrum keeps its structure
// after the file is closed), and the spectrum takes the structure, the item's name and the
// structure's formula and nominal MW, and becomes an in-memory spectrum imported from a
// file. `name`, when given, is the name instead of the item's (one the user typed), kept
// with the in-memory spectrum. False, leaving the shared empty spectrum, when the item has
// no readable structure.
bool SpectrumFromMolItem(SearchContext& context, EngineFileHandle* file, int32_t item, SpectrumRef& spectrum,
                         const std::optional<std::string>& name = std::nullopt);

// Export formats.
enum SpectrumExportFormat : int { kExportMsp = 1, kExportJcamp = 2, kExportMol = 3, kExportSdf = 4 };

// Appends one spectrum to an MSP or JCAMP-DX file; with `withStrings` its tagged fields and
// synonyms go along (for a spectrum of a main or replicate library ten strings, its tagged
// fields first, and all of those when it has more). The structure formats write the
// spectrum's structure under its name: a MOL file is replaced, an SD file grows by one
// record. False when nothing was written (for the structure formats also when the spectrum
// has no structure).
bool ExportSpectrum(SearchContext& context, const SpectrumRef& spectrum, bool withStrings, const std::string& path,
                    int format);
// Exports the spectra of `locators` in order; a spectrum that cannot be read is skipped.
// Without `withSynonyms` the spectra go without their synonyms (their "$:" fields stay).
// Returns the number exported (0 for an empty path).
int ExportSpectra(SearchContext& context, const std::string& path, const std::vector<SpectrumLocator>& locators,
                  int format, bool withSynonyms = true);

// One value of the substructure list of the main library and its place in that list.
struct SubstructureValue {
  int32_t value = 0;
  int32_t index = 0;
  bool operator==(const SubstructureValue&) const = default;
};

// The engine's 541 substructure values of the query from its hits (their locators with
// their match and reverse factors; the shortest of the three counts), each with its index;
// the caller sorts them. False when the engine gives none.
bool GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef& query,
                           const std::vector<SpectrumLocator>& hits, const std::vector<int32_t>& match,
                           const std::vector<int32_t>& reverse);

}  // namespace tolvan
