#pragma once
// The searches of "Other Search" and of the automation that are not spectrum searches:
// formula, nominal MW, Any Peaks, sequential listing, exact mass, precursor m/z, identifier
// numbers, CAS and registry numbers. Each runner chooses the libraries of its search type,
// builds the constraint block when constraints apply to the type, calls one engine wrapper
// and hands back a SearchResult, or null when nothing was found or the search failed (the
// wrappers have shown the engine's error then).
//
// The option-sheet and dialog loops take their dialogs from an OtherSearchDialogs, so that
// the GUI supplies real dialogs and tests scripted ones.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/search_result.h"

namespace tolvan {

struct SearchContext;

// Types 2, 4, 5, 7, 11, 12: the query from the connection's option records. Null after
// message 4005 when no library is chosen for the type.
std::unique_ptr<SearchResult> RunFormulaSearch(SearchContext& context);
std::unique_ptr<SearchResult> RunMWSearch(SearchContext& context);
std::unique_ptr<SearchResult> RunAnyPeaksSearch(SearchContext& context);
std::unique_ptr<SearchResult> RunSequentialSearch(SearchContext& context);
std::unique_ptr<SearchResult> RunExactMassSearch(SearchContext& context);
std::unique_ptr<SearchResult> RunPrecursorSearch(SearchContext& context);

// Types 3, 6, 10: `text` (may be null) is the query as typed; otherwise the numbers are
// formatted ("%d", "%d-%d" when `last` is nonzero). The identifier search needs exactly one
// library chosen: with none or several it says so (string 4061) and returns null.
std::unique_ptr<SearchResult> RunIdSearch(SearchContext& context, int32_t first, int32_t last, const std::string* text);
std::unique_ptr<SearchResult> RunCasSearch(SearchContext& context, int32_t casNumber, const std::string* text);
std::unique_ptr<SearchResult> RunRegistryNumberSearch(SearchContext& context, int32_t first, int32_t last,
                                                      const std::string* text);

// What the identifier dialogs give back: the text as typed and the numbers read from it.
struct IdentifierInput {
  std::string text;
  int32_t first = 0;  // first identifier or registry number, or the CAS number
  int32_t last = 0;   // last of a range, 0 for one number
};

// The dialogs the loops open. Each returns false (or nullopt) when the user cancels.
class OtherSearchDialogs {
 public:
  virtual ~OtherSearchDialogs() = default;
  // The options sheet of a search type (2, 4, 5, 7, 11, 12), editing the connection's records.
  virtual bool EditSearchOptions(SearchContext& context, int32_t searchType) = 0;
  // The identifier dialog of type 3, 6 or 10, preset with the last text.
  virtual std::optional<IdentifierInput> AskIdentifier(int32_t searchType, const std::string& preset) = 0;
  // Repaints the main window and shows the wait cursor while a search runs (begin true),
  // then takes the cursor back (begin false).
  virtual void SearchRunning(bool begin) = 0;
};

// Types 4, 11, 12 and 2: sheet, run, "No hits found." and the sheet again, until a result
// or a cancel (null). The formula loop empties the stored formula before saying "No hits
// found.". Types 7 and 5: one pass.
std::unique_ptr<SearchResult> RunFormulaSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunMWSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunExactMassSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunPrecursorSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunSequentialSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunAnyPeaksSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs);
// The identifier dialogs: the text is stored back into the options; a text beginning with
// "F=" (either case) goes to the runner as it stands, otherwise the dialog's numbers do;
// "No hits found." opens the dialog again.
std::unique_ptr<SearchResult> RunIdSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunCasSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs);
std::unique_ptr<SearchResult> RunRegistryNumberSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs);

// The spectra of nominal MW `mw` in the first main library, as a type-4 result; null (no
// message) when there is no main library or nothing is found.
std::unique_ptr<SearchResult> RunPrimaryLibraryMWSearch(SearchContext& context, int32_t mw);

// The per-condition counts of the Any Peaks page and the spectra meeting at least k + 1 of
// the conditions (EngineCountAnyPeaks on the libraries chosen for type 5); false when none
// is chosen or a condition was refused (the list is then cut there).
bool CountPeakConditionHits(SearchContext& context, std::vector<PeakCondition>& conditions,
                            std::vector<std::pair<int32_t, int32_t>>& counts, std::vector<int32_t>& meeting);

// One spectrum of a registry number in the first main and first replicate library, or of a
// CAS number in the first main library (command 3).
bool FindSpectrumByRegistryNumber(SearchContext& context, int32_t number, SpectrumLocator& found);
bool FindSpectrumByCasNumber(SearchContext& context, int32_t casNumber, SpectrumLocator& found);

}  // namespace tolvan
