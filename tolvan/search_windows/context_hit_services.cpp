/*
 * Binds the hit list services to one SearchContext. The constructor fills the function hooks the
 * base class calls, and the two overrides go straight to the engine client. Hooks and overrides
 * refer to the context, so it must outlive this object.
 */
#include "tolvan/search_windows/context_hit_services.h"

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_counts.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/structure_services.h"

namespace tolvan {

ContextHitServices::ContextHitServices(SearchContext& context)
    : EngineHitListServices(context.libraries, context.settings.riSearch, context.workFolder), context_(context) {
  readMemorySpectrum = [&context](const SpectrumLocator& locator, SpectrumRef& spectrum) {
    return tolvan::ReadSpectrum(context, locator, spectrum);
  };
  importStructureMol = [&context](SpectrumRef& spectrum, std::string_view mol) {
    // The structure is restored into the spectrum first, so what joins the memory spectra already
    // carries it.
    RestoreHistoryStructure(context.workFolder, spectrum, mol);
    AddMemorySpectrum(spectrum, context, kLocatorHistory);
  };
  inchiEquivalents = [&context](int32_t compoundKey, std::vector<SpectrumLocator>& locators) {
    return tolvan::GetInChIEquivalents(context, compoundKey, locators);
  };
  structureCount = [&context](int index) {
    // A library whose count is unavailable shows as 0.
    return LibraryItemCount(context.libraries, index, kSearchStructureSimilarity).value_or(0);
  };
}

bool ContextHitServices::ReadReportSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) {
  // Reports ask for synonyms and structure explicitly, unlike the readMemorySpectrum hook.
  return tolvan::ReadSpectrum(context_, locator, spectrum, {.synonyms = true, .structure = true});
}

int ContextHitServices::ReadStructurePair(int32_t compoundKey, const StructureLocator& locator, MoleculeRef& first,
                                          MoleculeRef& second, std::string& text) {
  // The locator and the key swap places in this call.
  return tolvan::ReadStructurePair(context_, locator, compoundKey, first, second, text);
}

}  // namespace tolvan
