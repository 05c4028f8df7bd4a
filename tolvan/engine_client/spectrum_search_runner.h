#pragma once
// The library spectrum search of one spectrum against the chosen libraries, and the
// comparison of two spectra under the same options.

#include <cstdint>
#include <memory>
#include <vector>

#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_result.h"

namespace tolvan {

class SpectrumRef;
struct SearchContext;

// One library chosen for a search: its position in the library list (and the engine's
// registration) and its kind byte.
struct SelectedLibrary {
  int32_t position = 0;
  uint8_t kind = kSelectionKindMain;
};

// What the library search reads from the engine connection. The records must outlive the
// results made with them.
struct LibrarySearchSetup {
  std::vector<SelectedLibrary> libraries;           // chosen for the library search
  const SearchOptions* options = nullptr;
  const RiSearchOptions* ri = nullptr;
  const SearchConstraints* constraints = nullptr;   // null: none
  ExactMassRangeFn exactMassRange;                  // for the exact-mass constraint
};

// What the connection gives the library search: the libraries chosen for it in their search
// order, its option records and an exact-mass window computed by the engine.
LibrarySearchSetup LibrarySearchSetupOf(const SearchContext& context);

// Fills the request's selection with up to 128 libraries; returns how many were selected.
int32_t FillLibrarySelection(EngineRequest& request, const std::vector<SelectedLibrary>& libraries);

// Searches the spectrum of `query` (kept alive by the caller until the result is handed on).
// Null after message 4005 when no library is chosen, and when the search failed (the engine's
// error has been shown). A search without hits is a result with an empty hit list.
// `progressWindow` (0: none) is the progress window whose bar runs from progressStart to
// progressEnd percent during the search.
std::unique_ptr<SearchResult> RunSpectrumSearch(const LibrarySearchSetup& setup, const SpectrumRef* query,
                                                intptr_t progressWindow, int progressStart, int progressEnd);

// Whether a comparison under that search algorithm ("Type") gives peak explanations:
// "Hybrid" and "MS/MS Hybrid" name the peaks of the second spectrum that moved.
bool ComparisonExplainsPeaks(int32_t searchType);

// Match and reverse match of b against a (capped at 999; both 0 on failure) with the engine's
// explanations of the peaks when the search type gives them (Hybrid and MS/MS Hybrid).
void CompareSpectra(const LibrarySearchSetup& setup, const SpectrumRef& a, const SpectrumRef& b, int32_t& match,
                    int32_t& reverseMatch, std::vector<PeakExplanation>& explanations);

// The same on the engine connection's libraries and settings.
std::unique_ptr<SearchResult> RunSpectrumSearch(const SearchContext& context, const SpectrumRef* query,
                                                intptr_t progressWindow, int progressStart, int progressEnd);
void CompareSpectra(const SearchContext& context, const SpectrumRef& a, const SpectrumRef& b, int32_t& match,
                    int32_t& reverseMatch, std::vector<PeakExplanation>& explanations);

}  // namespace tolvan
