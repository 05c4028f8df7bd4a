#include "tolvan/engine_client/import_items.h"

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"

int32_t ScanImportFile(SearchContext& context, const std::string& sourcePath, std::vector<ImportFileItem>& items) {
  items.clear();
  if (!context.engineReady) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  const std::string listFile = (context.workFolder / kImportListFile).string();
  return EngineScanImportFile(listFile, *request, sourcePath, items);
}

bool KeepChosenItems(std::vector<ImportFileItem>& items, const std::vector<int>& positions) {
  const std::vector<ImportFileItem> all = items;
  items.clear();
  for (const int p : positions) {
    if (p >= 0 && p < static_cast<int>(all.size())) items.push_back(all[static_cast<size_t>(p)]);
  }
  return !items.empty();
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
