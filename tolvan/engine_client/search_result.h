#pragma once
// What every search hands to a hit-list window: the hits in engine order and everything
// needed to show and save the search. The option pointers point into the engine connection
// and stay valid as long as it does; the query reference belongs to the caller.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class SpectrumRef;
struct SearchConstraints;
struct SearchOptions;
struct AnyPeaksOptions;
struct ExactMassOptions;
struct RiSearchOptions;
struct PrecursorOptions;

struct SearchResult {
  int32_t searchType = 0;                            // 0 until a search succeeded
  std::string title;
  const SpectrumRef* query = nullptr;                // the search spectrum (spectrum and structure searches)
  const SearchConstraints* constraintsUsed = nullptr;  // set when a constraint block took part
  const SearchOptions* searchOptions = nullptr;
  const AnyPeaksOptions* anyPeaksOptions = nullptr;
  const ExactMassOptions* exactMassOptions = nullptr;
  const RiSearchOptions* riOptions = nullptr;
  const PrecursorOptions* precursorOptions = nullptr;
  // Spectrum search: the engine's in-library factor of the query compound; sequential: hits
  // found before the hit-list cut; else 0.
  int32_t total = 0;
  std::unique_ptr<std::vector<HitScores>> hitScores;  // one per hit (spectrum and structure searches)
  std::vector<SpectrumLocator> hits;
  std::unique_ptr<std::vector<ScoreColumn>> scoreColumns;  // spectrum search
  std::vector<std::string> names;                    // registry-number searches by text
};

// Frees what the result owns; the query and the option records are not touched.
void DestroySearchResult(SearchResult& result);

}  // namespace tolvan
