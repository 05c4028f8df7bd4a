/*
 * Keeps the hit list, its file on disk, the history, the title and the views in step. RunSearch
 * and ShowSpectrumNumber both end in TakeSearchResult, which stores a new list, while
 * SelectHistoryEntry reads a stored one back. UpdateTitle also makes the views reload their rows,
 * so the hit list and its counts must be up to date before it is called. The views are called
 * without a null check, because the pointer starts at the do-nothing noViews_ and DetachViews
 * returns it there.
 */
#include "tolvan/other_search/other_search_document.h"

#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/search_windows/hit_list_file.h"

namespace tolvan {

namespace {

constexpr int32_t kSequentialSearch = 7;
constexpr int32_t kRegistryNumberSearch = 10;

using Runner = std::unique_ptr<SearchResult> (*)(SearchContext&, OtherSearchDialogs&);

// Modes without a runner, such as 8 and 9, give null, which RunSearch takes as no search.
Runner RunnerOfMode(int32_t mode) {
  switch (mode) {
    case 2: return RunFormulaSearchWithOptions;
    case 3: return RunIdSearchDialog;
    case 4: return RunMWSearchWithOptions;
    case 5: return RunAnyPeaksSearchWithOptions;
    case 6: return RunCasSearchDialog;
    case 7: return RunSequentialSearchWithOptions;
    case 10: return RunRegistryNumberSearchDialog;
    case 11: return RunExactMassSearchWithOptions;
    case 12: return RunPrecursorSearchWithOptions;
    default: return nullptr;
  }
}

}  // namespace

int32_t OtherSearchModeOfCommand(unsigned command) {
  constexpr int32_t kModes[] = {2, 3, 4, 5, 6, 7, 10, 11, 12};  // 32771..32779
  // The range is checked before the array is indexed: 32777 gives index 6 and so mode 10. A
  // further command needs both a new upper bound and a new array entry.
  return command >= 32771 && command <= 32779 ? kModes[command - 32771] : 0;
}

OtherSearchDocument::OtherSearchDocument(SearchContext& searchContext, HitListServices& hitServices)
    : context(searchContext), services(hitServices), history(searchContext.workFolder, kOtherHistoryFile) {}

void OtherSearchDocument::OnNewDocument(bool quiet) {
  history.Load();
  // The newest entry is at 0. With an empty history, -1 goes through SelectHistoryEntry, which
  // reads nothing and sets the plain title.
  selectedHistory = history.entries().empty() ? -1 : 0;
  views->FillHistoryBox(history.entries());
  SelectHistoryEntry(selectedHistory, quiet);
  if (hitList.rows > 0) views->SelectHitRow(0);
}

bool OtherSearchDocument::RunSearch(OtherSearchDialogs& dialogs) {
  const Runner runner = RunnerOfMode(searchMode);
  if (runner == nullptr) return false;
  std::unique_ptr<SearchResult> result = runner(context, dialogs);
  views->ClearStatusText();
  // No result leaves the hit list and the history as they were; only the status text has been
  // cleared.
  if (!result) return false;
  TakeSearchResult(*result);
  return true;
}

void OtherSearchDocument::TakeSearchResult(const SearchResult& result) {
  hitList.SetFromSearchResult(result, services);
  const std::string name = NewHitListFileName(history.folder());
  // An entry is added only once its file is written, so the history gains none without a list to
  // read. Writing also comes before the replicates are opened.
  if (WriteHitListFile(hitList, history.folder(), name, services)) history.Add(name, result.title);
  selectedHistory = history.entries().empty() ? -1 : 0;
  views->FillHistoryBox(history.entries());
  if (replicates) hitList.OpenAllReplicates();
  UpdateTitle();
  // Comes after UpdateTitle, since the views must have reloaded their rows before one can be
  // selected.
  if (hitList.rows > 0) views->SelectHitRow(0);
}

bool OtherSearchDocument::SelectHistoryEntry(int index, bool quiet) {
  // An index outside the history becomes -1, so the unchecked `index` below is used only when it
  // is valid.
  selectedHistory = index >= 0 && index < static_cast<int>(history.entries().size()) ? index : -1;
  bool read = false;
  int32_t leftOut = 0;
  if (selectedHistory >= 0) {
    read = ReadHitListFile(hitList, history.folder() / history.entries()[static_cast<size_t>(index)].fileName, quiet,
                           services, &leftOut);
    if (read && replicates) hitList.OpenAllReplicates();
  }
  if (hitList.rows == 0) current = SpectrumRef();
  UpdateTitle();
  // Told once the window shows the list it is about.
  if (leftOut != 0 && !quiet) ShowMessage(kMessageObsoleteHits, leftOut);
  return read;
}

bool OtherSearchDocument::ShowSpectrumNumber(int32_t registryNumber) {
  // The window comes to front before the lookup, so it does so for an unknown number too; the hit
  // list then stays as it is.
  views->ActivateWindow();
  SpectrumLocator found;
  if (!FindSpectrumByRegistryNumber(context, registryNumber, found)) {
    ShowMessage(kMsgNoHitsFound);
    return false;
  }
  views->ClearStatusText();
  SearchResult result;
  result.searchType = kRegistryNumberSearch;
  result.hits.push_back(found);
  TakeSearchResult(result);
  return true;
}

// The row counts visible rows, including those of opened replicates. The spectrum pane is
// refreshed in either case, so it also empties when the row is outside the list.
bool OtherSearchDocument::SelectItem(int32_t row) {
  bool read = false;
  if (row < 0 || row >= hitList.rows) {
    current = SpectrumRef();
  } else {
    read = ReadSpectrum(context, hitList.GetHitLocator(row), current, {true, true});
  }
  views->RefreshSpectrumPane();
  return read;
}

void OtherSearchDocument::ToggleReplicates() {
  // The switch outlasts the current list: TakeSearchResult and SelectHistoryEntry open the
  // replicates of later lists by it.
  replicates = !replicates;
  if (replicates) {
    hitList.OpenAllReplicates();
  } else {
    CloseReplicatesOfAllHits();
  }
  UpdateTitle();
}

void OtherSearchDocument::CloseAllReplicates() {
  replicates = false;
  CloseReplicatesOfAllHits();
  UpdateTitle();
}

void OtherSearchDocument::CloseReplicatesOfAllHits() {
  for (auto& hit : hitList.hits) hit->replicatesOpen = false;
  // Closing hides rows, so the count must be taken anew. The callers then run UpdateTitle to
  // reload the views.
  hitList.rows = CountVisibleRows(hitList.hits);
}

void OtherSearchDocument::ClearHistory() {
  history.Clear();
  // Must not keep its old value, as UpdateTitle would index the emptied history with it.
  selectedHistory = -1;
  views->FillHistoryBox(history.entries());
}

int OtherSearchDocument::RemoveLibraryHits(int index) {
  int32_t removed = 0;
  const int32_t before = hitList.rows;
  // The function returns the rows left and reports the hits removed through `removed`.
  hitList.rows = RemoveHitsOfLibrary(index, hitList.hits, removed);
  hitList.visibleHits = CountVisibleHits(hitList.hits);
  FollowRemovedLibrary(current, static_cast<int8_t>(index));
  // Called on its own line, so that it runs even when the rows changed; inside the condition, ||
  // would skip it.
  const bool outOfDate = hitList.MarkLibrariesGone(context.libraries);
  if (hitList.rows != before || outOfDate) UpdateTitle();
  return removed;
}

int OtherSearchDocument::RemoveDeletedSpectrum(const SpectrumLocator& locator) {
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  // When the spectrum has no hit here, the counts and views stay untouched. Otherwise a hit with 3
  // rows in a list of 10 rows and 4 visible hits leaves 7 and 3.
  if (!RemoveHitOfSpectrum(hitList.hits, locator, firstRow, rowCount)) return 0;
  hitList.rows -= rowCount;
  hitList.visibleHits -= 1;
  UpdateTitle();  // the title counts the spectra
  return rowCount;
}

void OtherSearchDocument::UpdateTitle() {
  if (selectedHistory < 0) {
    title = "Other Search";
  } else {
    const int32_t n = hitList.visibleHits;
    // A search's title may end in a blank ("MW: %d "): the count follows the text, not it.
    std::string head = history.entries()[static_cast<size_t>(selectedHistory)].title;
    while (!head.empty() && head.back() == ' ') head.pop_back();
    // "MW: 200 " with one hit becomes "MW: 200, 1 spectrum", with none "MW: 200, empty".
    title = head + ", " +
            (n == 0 ? std::string("empty") : FormatPrintfArgs(n == 1 ? "%d spectrum" : "%d spectra", n).text);
    if (hitList.searchType == kSequentialSearch) title += ", " + FormatPrintfArgs(" %d hits found", hitList.total).text;
  }
  // Runs even if the title came out the same, because callers rely on it to show changed rows.
  views->RefreshHitLists();
}

}  // namespace tolvan
