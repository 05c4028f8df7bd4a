#include "tolvan/search_windows/context_hit_services.h"

#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"

const LibraryList& ContextHitServices::Libraries() const { return context_.libraries; }

bool ContextHitServices::ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum,
                                         int32_t* synonymCount, int32_t* retentionIndex) {
  if (locator.InMemory()) return ::ReadSpectrum(context_, locator, spectrum);
  spectrum = SpectrumRef();
  if (!context_.engineReady || locator.library >= context_.libraries.size()) return false;
  EngineRecordHolder holder(kStringListBufferSize);
  EngineRequestPtr request = MakeEngineRequest();
  int32_t ri = 0;
  if (!EngineReadHit(*request, locator, holder.record(), &context_.settings.riSearch, false,
                     retentionIndex != nullptr ? &ri : nullptr)) {
    return false;
  }
  SpectrumFromEngineRecord(spectrum.Mutable(), holder.record());
  if (synonymCount != nullptr) *synonymCount = static_cast<int32_t>(spectrum.get().Synonyms.size());
  if (retentionIndex != nullptr) *retentionIndex = ri;
  return true;
}

bool ContextHitServices::ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) {
  return ::ReadSpectrum(context_, locator, spectrum);
}

std::vector<SpectrumLocator> ContextHitServices::GetRelatedSpectra(const SpectrumLocator& locator) {
  return ::GetRelatedSpectra(context_, locator);
}

bool ContextHitServices::GetInChIEquivalents(int32_t, std::vector<SpectrumLocator>&) { return false; }

bool ContextHitServices::GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) {
  int32_t first = 0;
  int32_t last = 0;
  return GetLibraryStatistics(libraryName, context_, count, first, last);
}

int32_t ContextHitServices::GetStructureCount(int) { return 0; }

std::string ContextHitServices::ConvertName(const std::string& name) {
  if (!context_.engineReady) return name;
  std::string text = name;
  EngineRequestPtr request = MakeEngineRequest();
  EngineConvertName(*request, text);
  return text;
}

std::string ContextHitServices::ExportStructureMol(const StructureLocator&) { return {}; }

void ContextHitServices::ImportStructureMol(SpectrumRef& spectrum, std::string_view) {
  AddMemorySpectrum(spectrum, context_, kLocatorHistory);
}
