#pragma once
// The pages of the search options sheet, each over the records it edits (owned by the
// sheet). Controls without a text of their own carry an object name for tests and
// accessibility.

#include <array>
#include <cstdint>
#include <string>

#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/other_search_options.h"
#include "tolvan/engine_client/precursor_options.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/options_sheet/ui/search_options_sheet.h"

namespace tolvan {

class LibraryList;
class OptionPage;

// "Search": the kind and sub-type of the library search and its switches. `subtypeOfKind`
// is the sub-type last chosen of each kind (similarity, identity), updated as the user
// chooses.
OptionPage* NewLibrarySearchPage(SearchOptions& options, bool& useConstraints, std::array<int32_t, 2>& subtypeOfKind,
                                 bool extendedStructureOptions);
// "Libraries": the libraries of the type (and, for type 8, of the structure search).
OptionPage* NewLibrariesPage(LibraryList& libraries, int32_t searchType);
// "Automation" and "Limits".
OptionPage* NewAutomationPage(SearchOptions& options);
OptionPage* NewLimitsPage(SearchOptions& options);
// "Constraints": for types 2 and 4 also the formula or the molecular weight searched for.
OptionPage* NewConstraintsPage(SearchConstraints& constraints, int32_t searchType, bool& useConstraints,
                               std::string& formula, int32_t& mw);
// "Options" of the formula, MW and sequential searches, each with its libraries.
OptionPage* NewFormulaPage(std::string& formula, bool& useConstraints, LibraryList& libraries);
OptionPage* NewMwPage(int32_t& mw, bool& useConstraints, LibraryList& libraries);
OptionPage* NewSequentialPage(int32_t& hitListSize, bool& useConstraints, LibraryList& libraries);
// "MS/MS": the tolerances of the tandem and high-resolution searches; its "Display" button
// edits the display switches `display` points at when the sheet runs (none: no button).
OptionPage* NewMsmsPage(SearchOptions& options, PeptideSearchOptions* const& display);
// The exact-mass and precursor m/z searches.
OptionPage* NewExactMassPage(ExactMassOptions& options, bool& useConstraints);
OptionPage* NewPrecursorPage(PrecursorOptions& options, bool& useConstraints);
// "RI (GC)".
OptionPage* NewRiPage(RiSearchOptions& options);
// "Peak": the conditions of the Any Peaks search.
OptionPage* NewAnyPeaksPage(AnyPeaksOptions& options, bool& useConstraints, PeakHitCounter countHits);

}  // namespace tolvan
