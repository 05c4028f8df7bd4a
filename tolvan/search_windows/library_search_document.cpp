/*
 * Loads the saved search history, reads the hit list of a selected entry and passes the result to
 * the views. A new document loads the history before it fills the history box and selects entry 0,
 * because selection indexes the loaded entries.
 */
#include "tolvan/search_windows/library_search_document.h"

#include "tolvan/engine_client/search_context.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/shell/show_message.h"

namespace {
constexpr unsigned kMsgNoHitsFound = 543;
}

void LibrarySearchViews::ReportNoHits() { ShowMessage(kMsgNoHitsFound); }

LibrarySearchDocument::LibrarySearchDocument(SearchContext& searchContext, SpecListModel& list,
                                             HitListServices& hitServices)
    : context(searchContext),
      specList(list),
      services(hitServices),
      history(searchContext.workFolder, kLibraryHistoryFile) {}

void LibrarySearchDocument::OnNewDocument(bool quiet) {
  history.Load();
  views->FillHistoryBox(history.entries());
  SelectHistoryEntry(0, quiet);
}

bool LibrarySearchDocument::SelectHistoryEntry(size_t index, bool quiet) {
  bool read = false;
  // With an empty history, index 0 fails this test: nothing is read and the result is false, but
  // the display steps below still run with the hit list as it stands.
  if (index < history.entries().size()) {
    read = ReadHitListFile(hitList, history.folder() / history.entries()[index].fileName, quiet, services);
    if (read) {
      if (replicates) hitList.OpenAllReplicates();
      if (exactMatch) hitList.ShowBestMatchingOnly();
    }
  }
  if (!unknown.SharesWith(hitList.query)) unknown = hitList.query;
  if (hitList.rows == 0) views->ClearHitDisplay();
  UpdateTitle();
  views->LeaveSpecListTab();
  views->UpdateCompareDisplays();
  views->SendHitsToCompare(hitList);
  return read;
}

void LibrarySearchDocument::ShowImportedUnknowns(int count) {
  if (count > 0) views->InsertUnknownRows(count);
}

void LibrarySearchDocument::UpdateTitle() {
  // The query is dereferenced only for a nonzero search type, so a list of type 0 needs no query
  // here.
  title = hitList.searchType == 0 ? std::string("Library Search") : hitList.query->Name;
  views->RefreshHitLists();
}
