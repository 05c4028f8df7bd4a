/*
 * Builds an engine request for each search by formula, weight, mass, peaks or identifier and wraps
 * the hits in a SearchResult with a title. A null result covers no libraries, engine failure and
 * no hits alike, so the pointer does not tell callers which it was. The constrained types share
 * RunConstrained, while the sequential and identifier searches have steps of their own. The dialog
 * versions put a loop around a runner: ask for input, search, and ask again until there is a
 * result or a cancel, except where one pass is requested. The lookups at the end show no messages.
 */
#include "tolvan/engine_client/other_search_runners.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "common/engine_constraints.h"
#include "corvash/corvash.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/engine_any_peaks.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/precursor_options.h"
#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_search_runner.h"

namespace tolvan {
namespace {

// The string's printf fields must match the arguments in number, order and type: title 623 gets
// first, last and library name, 624 only first and library name.
std::string Format(unsigned id, const auto&... args) { return FormatPrintfArgs(AppString(id), args...).text; }

// Titles: plain and constrained string of each type that has both.
struct Titles {
  // Braced initialisers fill these by position, plain first, and the numbers follow no order: the
  // formula pair is {627, 626}, the weight pair {582, 622}.
  unsigned plain;
  unsigned constrained;
};

// The common shape of the runners of types 2, 4, 5, 11, 12: the type's libraries, the
// constraint block when constraints apply, one wrapper call, the result with its title.
std::unique_ptr<SearchResult> RunConstrained(
    SearchContext& context, int32_t type, Titles titles, const std::function<std::string(unsigned)>& title,
    const std::function<bool(EngineRequest&, const EngineConstraintBlock*, std::vector<SpectrumLocator>&)>& search) {
  EngineRequestPtr request = MakeEngineRequest();
  if (context.libraries.FillSelection(request->selection, type) <= 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  auto result = std::make_unique<SearchResult>();
  const ExactMassRangeFn range = LibrarySearchSetupOf(context).exactMassRange;
  const SearchConstraints& constraints = context.settings.constraints;
  // A null block means no constraints apply: the wrapper gets null, `constraintsUsed` is not set
  // and the plain title is chosen. The block lives until this function returns, so the engine call
  // can read it throughout.
  std::unique_ptr<EngineConstraintBlock> block;
  if (HasActiveConstraints(constraints, type, range)) {
    block = std::make_unique<EngineConstraintBlock>();
    ConstraintsToEngineBlock(type, constraints, *block, range);
  }
  // A failed call and an empty hit list both end here, before a title is made; a non-null result
  // therefore has at least one hit.
  if (!search(*request, block.get(), result->hits) || result->hits.empty()) return nullptr;
  result->searchType = type;
  if (block) result->constraintsUsed = &constraints;
  result->title = title(block ? titles.constrained : titles.plain);
  return result;
}

// The first library of a kind in the connection's list, -1 when there is none.
int FirstOfKind(const SearchContext& context, uint8_t kind) {
  // The index found is used directly as the library's position in an engine selection, so it has
  // to come from the connection's full list, not a filtered one.
  for (int i = 0; i < context.libraries.size(); ++i) {
    if (context.libraries.record(i).kind == kind) return i;
  }
  return -1;
}

bool StartsWithListFile(const std::string& text) {
  // Text such as "F=list.txt" or "f=list.txt" counts. The cast matters because toupper is
  // undefined for a negative char, which a UTF-8 byte can be.
  return text.size() >= 2 && std::toupper(static_cast<unsigned char>(text[0])) == 'F' && text[1] == '=';
}

// "%d" or "%d-%d".
std::string RangeText(int32_t first, int32_t last) {
  // Zero for `last` means a single number: (5, 0) gives "5" and (5, 9) gives "5-9".
  return last != 0 ? std::to_string(first) + "-" + std::to_string(last) : std::to_string(first);
}

// The loop of the options sheets: until a result or a cancel; `once` makes one pass.
std::unique_ptr<SearchResult> SheetLoop(SearchContext& context, OtherSearchDialogs& dialogs, int32_t type, bool once,
                                        const std::function<std::unique_ptr<SearchResult>(SearchContext&)>& run,
                                        const std::function<void()>& beforeNoHits = {}) {
  // A pass without hits reopens the sheet so that the user can change the input, unless `once` is
  // set; then null is returned after the message. The running state is switched on only after the
  // sheet closes and off again on both outcomes.
  for (;;) {
    if (!dialogs.EditSearchOptions(context, type)) return nullptr;
    dialogs.SearchRunning(true);
    std::unique_ptr<SearchResult> result = run(context);
    if (!result) {
      // Runs ahead of the message, so the settings are already changed when the sheet opens again.
      if (beforeNoHits) beforeNoHits();
      ShowMessage(kMsgNoHitsFound);
    }
    dialogs.SearchRunning(false);
    if (result || once) return result;
  }
}

// The loop of the identifier dialogs.
std::unique_ptr<SearchResult> IdentifierLoop(
    OtherSearchDialogs& dialogs, int32_t type, std::string& stored,
    const std::function<std::unique_ptr<SearchResult>(const IdentifierInput&, const std::string*)>& run) {
  for (;;) {
    const std::optional<IdentifierInput> input = dialogs.AskIdentifier(type, stored);
    if (!input) return nullptr;
    // `stored` refers to the connection's settings, so the text is remembered for the next
    // question and stays even when the user cancels later.
    stored = input->text;
    dialogs.SearchRunning(true);
    // The pointer goes into this pass's input, so `run` may use it only during the call. Null
    // tells it to use the parsed numbers instead of the text.
    std::unique_ptr<SearchResult> result = run(*input, StartsWithListFile(input->text) ? &input->text : nullptr);
    if (!result) ShowMessage(kMsgNoHitsFound);
    dialogs.SearchRunning(false);
    if (result) return result;
  }
}

}  // namespace

std::unique_ptr<SearchResult> RunFormulaSearch(SearchContext& context) {
  const std::string formula = context.settings.otherSearch.formulaText;
  return RunConstrained(
      context, kSearchFormula, {627, 626}, [&](unsigned id) { return Format(id, formula); },
      [&](EngineRequest& r, const EngineConstraintBlock* block, std::vector<SpectrumLocator>& hits) {
        return EngineSearchFormula(r, formula, block, hits);
      });
}

std::unique_ptr<SearchResult> RunMWSearch(SearchContext& context) {
  const int32_t mw = context.settings.otherSearch.mw;
  return RunConstrained(
      context, kSearchNominalMw, {582, 622}, [&](unsigned id) { return Format(id, mw); },
      [&](EngineRequest& r, const EngineConstraintBlock* block, std::vector<SpectrumLocator>& hits) {
        return EngineSearchMW(r, mw, block, hits);
      });
}

std::unique_ptr<SearchResult> RunAnyPeaksSearch(SearchContext& context) {
  const AnyPeaksOptions& options = context.settings.anyPeaks;
  auto result = RunConstrained(
      context, kSearchAnyPeaks, {586, 628}, [](unsigned id) { return std::string(AppString(id)); },
      [&](EngineRequest& r, const EngineConstraintBlock* block, std::vector<SpectrumLocator>& hits) {
        return EngineSearchAnyPeaks(r, options.conditions, options.minMatched, block, options.hitListSize, hits);
      });
  // Attached after the shared runner, which knows nothing of type-specific options; null must be
  // tested first, since a search without hits has no result to attach them to.
  if (result) result->anyPeaksOptions = &options;
  return result;
}

std::unique_ptr<SearchResult> RunExactMassSearch(SearchContext& context) {
  const ExactMassOptions& options = context.settings.exactMass;
  auto result = RunConstrained(
      context, kSearchExactMass, {740, 741}, [](unsigned id) { return std::string(AppString(id)); },
      [&](EngineRequest& r, const EngineConstraintBlock* block, std::vector<SpectrumLocator>& hits) {
        return EngineSearchExactMass(r, FormatExactMassQuery(options), ExactMassIsotopeCount(options), block, hits);
      });
  if (result) result->exactMassOptions = &options;
  return result;
}

std::unique_ptr<SearchResult> RunPrecursorSearch(SearchContext& context) {
  const PrecursorOptions& options = context.settings.precursor;
  auto result = RunConstrained(
      context, kSearchPrecursorMz, {756, 757}, [](unsigned id) { return std::string(AppString(id)); },
      [&](EngineRequest& r, const EngineConstraintBlock* block, std::vector<SpectrumLocator>& hits) {
        return EngineSearchPrecursor(r, FormatPrecursorQuery(options), block, hits);
      });
  if (result) result->precursorOptions = &options;
  return result;
}

// Follows the steps of RunConstrained, but hands the libraries over as lists instead of in the
// request, and adds a spectrum count and a progress window.
std::unique_ptr<SearchResult> RunSequentialSearch(SearchContext& context) {
  LibrarySelection selection{};
  const int count = context.libraries.FillSelection(selection, kSearchSequential);
  if (count <= 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  std::vector<int32_t> positions;  // read one by one: the selection is a packed record
  std::vector<uint8_t> kinds;
  for (int i = 0; i < count && i < kSelectionCapacity; ++i) {
    const int32_t position = selection.positions[i];
    positions.push_back(position);
    kinds.push_back(selection.kinds[i]);
  }
  EngineRequestPtr request = MakeEngineRequest();
  int64_t total = 0;  // only the libraries whose count succeeds
  for (int i = 0; i < count; ++i) {
    // The request is reused for each count and again for the search, so what the call before left
    // in it is cleared first.
    ClearEngineRequest(*request);
    total += GetLibraryCountAndIdRange(*request, positions[static_cast<size_t>(i)], kinds[static_cast<size_t>(i)],
                                       nullptr, nullptr);
  }
  auto result = std::make_unique<SearchResult>();
  result->searchType = kSearchSequential;
  const ExactMassRangeFn range = LibrarySearchSetupOf(context).exactMassRange;
  const SearchConstraints& constraints = context.settings.constraints;
  std::unique_ptr<EngineConstraintBlock> block;
  if (HasActiveConstraints(constraints, kSearchSequential, range)) {
    block = std::make_unique<EngineConstraintBlock>();
    ConstraintsToEngineBlock(kSearchSequential, constraints, *block, range);
  }
  SequentialSearchProgress progress;
  EngineUiHooks* hooks = GetEngineUiHooks();
  if (hooks != nullptr) progress.window = hooks->CreateProgressWindow("Sequential search", 0, 100, true);
  // The names cover the whole connection, not just the selected libraries, so a library position
  // can serve as the index. Without hooks there is no window, and the search still runs.
  for (int i = 0; i < context.libraries.size(); ++i) progress.libraryNames.push_back(context.libraries.record(i).name);
  ClearEngineRequest(*request);
  // The sum is kept in 64 bits and clamped for the call: two counts of 1500000000 give 3000000000,
  // which goes out as 2147483647.
  const bool ok = EngineSearchSequential(*request, progress, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)),
                                         block.get(), positions, kinds,
                                         context.settings.otherSearch.sequentialHitListSize, result->hits);
  // The window goes whatever came of the search: it disables the main window while it is open.
  if (hooks != nullptr && progress.window != 0) hooks->CloseProgressWindow(progress.window);
  if (!ok || result->hits.empty()) return nullptr;
  result->total = progress.hitsFound;
  if (block) result->constraintsUsed = &constraints;
  result->title = AppString(block ? 630 : 585);
  return result;
}

std::unique_ptr<SearchResult> RunIdSearch(SearchContext& context, int32_t first, int32_t last, const std::string* text) {
  const std::vector<std::string> names = context.libraries.ListSelectedNames(kSearchIdNumber);
  if (names.size() != 1) {
    // An ID names a spectrum within one library only.
    ShowMessage(kMsgOneLibraryForId);
    return nullptr;
  }
  const int index = context.libraries.FindByName(names.front());
  if (index < 0) return nullptr;
  const LibraryRecord& library = context.libraries.record(index);
  // With `text` given, the numbers are ignored for both query and title; without it, 100 and 0 ask
  // for "100", 100 and 120 for "100-120".
  const std::string query = text ? *text : RangeText(first, last);
  auto result = std::make_unique<SearchResult>();
  EngineRequestPtr request = MakeEngineRequest();
  if (!EngineSearchId(*request, index, library.kind, query, result->hits) || result->hits.empty()) return nullptr;
  result->searchType = kSearchIdNumber;
  if (text) {
    result->title = Format(714, *text);
  } else if (last != 0) {
    result->title = Format(623, first, last, library.name);
  } else {
    result->title = Format(624, first, library.name);
  }
  return result;
}

std::unique_ptr<SearchResult> RunCasSearch(SearchContext& context, int32_t casNumber, const std::string* text) {
  EngineRequestPtr request = MakeEngineRequest();
  if (context.libraries.FillSelection(request->selection, kSearchCas) <= 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  auto result = std::make_unique<SearchResult>();
  // The engine gets the bare digits, the title the hyphenated form: 50000 is searched as "50000"
  // and shown as 50-00-0.
  const std::string query = text ? *text : std::to_string(casNumber);
  if (!EngineSearchCas(*request, query, false, result->hits) || result->hits.empty()) return nullptr;
  result->searchType = kSearchCas;
  // The number as people write it, with its hyphens.
  result->title = Format(715, text ? *text : corvash::CasToText(casNumber));
  return result;
}

std::unique_ptr<SearchResult> RunRegistryNumberSearch(SearchContext& context, int32_t first, int32_t last,
                                                      const std::string* text) {
  EngineRequestPtr request = MakeEngineRequest();
  if (context.libraries.FillSelection(request->selection, kSearchRegistryNumber) <= 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  auto result = std::make_unique<SearchResult>();
  // Only the text form fills `names`; a number or range leaves them as the new result has them.
  const bool found = text ? EngineSearchRegistryNumberWithNames(*request, *text, result->hits, result->names)
                          : EngineSearchRegistryNumber(*request, RangeText(first, last), result->hits);
  if (!found || result->hits.empty()) return nullptr;
  result->searchType = kSearchRegistryNumber;
  if (text) {
    result->title = Format(713, *text);
  } else if (last != 0) {
    result->title = Format(676, first, last);
  } else {
    result->title = Format(667, first);
  }
  return result;
}

// A formula without hits is forgotten, so the sheet comes up again with an empty one; the other
// sheets keep their last input.
std::unique_ptr<SearchResult> RunFormulaSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchFormula, false, RunFormulaSearch,
                   [&context] { context.settings.otherSearch.formulaText.clear(); });
}
std::unique_ptr<SearchResult> RunMWSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchNominalMw, false, RunMWSearch);
}
std::unique_ptr<SearchResult> RunExactMassSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchExactMass, false, RunExactMassSearch);
}
std::unique_ptr<SearchResult> RunPrecursorSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchPrecursorMz, false, RunPrecursorSearch);
}
// `once` is true here and for the any-peaks sheet: after a search without hits the caller gets
// null and the sheet is not shown again.
std::unique_ptr<SearchResult> RunSequentialSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchSequential, true, RunSequentialSearch);
}
std::unique_ptr<SearchResult> RunAnyPeaksSearchWithOptions(SearchContext& context, OtherSearchDialogs& dialogs) {
  return SheetLoop(context, dialogs, kSearchAnyPeaks, true, RunAnyPeaksSearch);
}

std::unique_ptr<SearchResult> RunIdSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs) {
  return IdentifierLoop(dialogs, kSearchIdNumber, context.settings.otherSearch.idText,
                        [&context](const IdentifierInput& in, const std::string* text) {
                          return RunIdSearch(context, in.first, in.last, text);
                        });
}
std::unique_ptr<SearchResult> RunCasSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs) {
  return IdentifierLoop(dialogs, kSearchCas, context.settings.otherSearch.casText,
                        [&context](const IdentifierInput& in, const std::string* text) {
                          // A CAS search takes one number or a list text, so `in.last` is not
                          // passed on.
                          return RunCasSearch(context, in.first, text);
                        });
}
std::unique_ptr<SearchResult> RunRegistryNumberSearchDialog(SearchContext& context, OtherSearchDialogs& dialogs) {
  return IdentifierLoop(dialogs, kSearchRegistryNumber, context.settings.otherSearch.registryText,
                        [&context](const IdentifierInput& in, const std::string* text) {
                          return RunRegistryNumberSearch(context, in.first, in.last, text);
                        });
}

// Shows no messages, so a calling program gets null rather than a dialog: no main library, an
// engine that is not ready and no hits look alike.
std::unique_ptr<SearchResult> RunPrimaryLibraryMWSearch(SearchContext& context, int32_t mw) {
  const int main = FirstOfKind(context, kLibraryKindMain);
  if (main < 0 || !context.engineReady) return nullptr;
  EngineRequestPtr request = MakeEngineRequest();
  SelectOneLibrary(*request, main, kLibraryKindMain);
  auto result = std::make_unique<SearchResult>();
  // The null block leaves the user's constraints out, and the selection above ignores the
  // libraries picked for MW searches.
  if (!EngineSearchMW(*request, mw, nullptr, result->hits) || result->hits.empty()) return nullptr;
  result->searchType = kSearchNominalMw;
  result->title = Format(582, mw);
  return result;
}

bool CountPeakConditionHits(SearchContext& context, std::vector<PeakCondition>& conditions,
                            std::vector<std::pair<int32_t, int32_t>>& counts, std::vector<int32_t>& meeting) {
  // Cleared before the library check, so a call without libraries leaves `meeting` empty; `counts`
  // is untouched in that case.
  meeting.clear();
  EngineRequestPtr request = MakeEngineRequest();
  if (context.libraries.FillSelection(request->selection, kSearchAnyPeaks) <= 0) return false;
  return EngineCountAnyPeaks(*request, conditions, counts, &meeting);
}

bool FindSpectrumByRegistryNumber(SearchContext& context, int32_t number, SpectrumLocator& found) {
  EngineRequestPtr request = MakeEngineRequest();
  int32_t count = 0;
  // The selection is filled without gaps, main library first: with the main library at position 2
  // and a replicate library at 0, the positions are 2 and 0 and the count is 2. With only one kind
  // present the count is 1. A second library of the same kind is not searched.
  for (const uint8_t kind : {kLibraryKindMain, kLibraryKindReplicate}) {
    const int at = FirstOfKind(context, kind);
    if (at < 0) continue;
    request->selection.positions[count] = at;
    request->selection.kinds[count] = kind;
    ++count;
  }
  if (count == 0) return false;
  request->selection.count = count;
  std::vector<SpectrumLocator> hits;
  if (!EngineSearchRegistryNumber(*request, std::to_string(number), hits) || hits.empty()) return false;
  // Only the first hit is used; on failure `found` keeps what the caller put in.
  found = hits.front();
  return true;
}

bool FindSpectrumByCasNumber(SearchContext& context, int32_t casNumber, SpectrumLocator& found) {
  // Only the first main library is searched, unlike the registry-number lookup, which also takes a
  // replicate library.
  const int main = FirstOfKind(context, kLibraryKindMain);
  if (main < 0) return false;
  EngineRequestPtr request = MakeEngineRequest();
  SelectOneLibrary(*request, main, kLibraryKindMain);
  std::vector<SpectrumLocator> hits;
  if (!EngineSearchCas(*request, std::to_string(casNumber), true, hits) || hits.empty()) return false;
  found = hits.front();
  return true;
}

}  // namespace tolvan
