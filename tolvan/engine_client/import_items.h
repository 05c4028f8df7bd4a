#pragma once
// Spectrum files coming in: the engine lists the items of a file into the working folder's
// "TOLVAN20.TMP", and each chosen item is read into a Spectrum that is then held in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/engine_import_scan.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;
class CImpExpSpect;

inline constexpr const char* kImportListFile = "TOLVAN20.TMP";

// The items of a spectrum file; returns their number (0 after the engine's message when the
// file cannot be listed).
int32_t ScanImportFile(SearchContext& context, const std::string& sourcePath, std::vector<ImportFileItem>& items);

// Reads item `itemNumber` of the file with the import options. With `addToMemory` the spectrum
// becomes an in-memory spectrum imported from a file (library index -2). False, leaving the
// shared empty spectrum, when the engine cannot read it.
bool ReadImportedSpectrum(SearchContext& context, const std::string& path, int32_t itemNumber,
                          const CImpExpSpect& options, bool addToMemory, SpectrumRef& spectrum);

// Export formats.
enum SpectrumExportFormat : int { kExportMsp = 1, kExportJcamp = 2, kExportMol = 3, kExportSdf = 4 };

// Appends one spectrum to an MSP or JCAMP-DX file; with `withStrings` the synonyms go along
// (only ten for a spectrum of a main or replicate library). Structure formats need the
// engine's structure writer and export nothing here. False when nothing was written.
bool ExportSpectrum(SearchContext& context, const SpectrumRef& spectrum, bool withStrings, const std::string& path,
                    int format);
// Exports the spectra of `locators` in order; a spectrum that cannot be read is skipped.
// Returns the number exported (0 for an empty path).
int ExportSpectra(SearchContext& context, const std::string& path, const std::vector<SpectrumLocator>& locators,
                  int format);

}  // namespace tolvan
