#pragma once
// The hit lists' services bound to the program's engine connection: the engine's reads, with
// the spectra held only in memory served from the connection.

#include "tolvan/search_windows/engine_hit_list_services.h"

namespace tolvan {

struct SearchContext;

class ContextHitServices : public EngineHitListServices {
 public:
  explicit ContextHitServices(SearchContext& context);

  int ReadStructurePair(int32_t compoundKey, const StructureLocator& locator, MoleculeRef& first, MoleculeRef& second,
                        std::string& text) override;
  bool ReadReportSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) override;

 private:
  SearchContext& context_;
};

}  // namespace tolvan
