#include "tolvan/engine_client/import_items.h"

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/library_record.h"

namespace tolvan {

int32_t ScanImportFile(SearchContext& context, const std::string& sourcePath, std::vector<ImportFileItem>& items) {
  items.clear();
  if (!context.engineReady) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  const std::string listFile = (context.workFolder / kImportListFile).string();
  return EngineScanImportFile(listFile, *request, sourcePath, items);
}

bool ReadImportedSpectrum(SearchContext& context, const std::string& path, int32_t itemNumber,
                          const CImpExpSpect& options, bool addToMemory, SpectrumRef& spectrum) {
  spectrum = SpectrumRef();
  if (!context.engineReady) return false;
  EngineRecordHolder holder(kStringListBufferSize);
  EngineRequestPtr request = MakeEngineRequest();
  if (!EngineReadImportItem(*request, holder.record(), path, itemNumber, options)) return false;
  SpectrumRef read;
  SpectrumFromEngineRecord(read.Mutable(), holder.record());
  if (addToMemory) AddMemorySpectrum(read, context, kLocatorImported);
  spectrum = read;
  return true;
}

bool ExportSpectrum(SearchContext& context, const SpectrumRef& spectrum, bool withStrings, const std::string& path,
                    int format) {
  if (!context.engineReady || (format != kExportMsp && format != kExportJcamp)) return false;
  const int8_t library = spectrum->Locator.library;
  const bool reference = library >= 0 && library < context.libraries.size() &&
                         (context.libraries.record(library).kind & (kLibraryKindMain | kLibraryKindReplicate)) != 0;
  EngineRecordHolder holder(kStringListBufferSize);
  if (SpectrumToEngineRecord(spectrum.get(), holder.record(), withStrings && reference ? 10 : -1) !=
      kSpectrumRecordOk) {
    return false;
  }
  EngineRequestPtr request = MakeEngineRequest();
  return EngineExportRecord(*request, format == kExportMsp, holder.record(), path);
}

int ExportSpectra(SearchContext& context, const std::string& path, const std::vector<SpectrumLocator>& locators,
                  int format) {
  if (path.empty()) return 0;
  int exported = 0;
  for (const SpectrumLocator& locator : locators) {
    SpectrumRef spectrum;
    if (!ReadSpectrum(context, locator, spectrum, {format != kExportMol})) continue;
    if (ExportSpectrum(context, spectrum, format != kExportMol, path, format)) ++exported;
    if (format == kExportMol && exported > 0) break;
  }
  return exported;
}

}  // namespace tolvan
