/*
 * Keeps the unknown, the hit list and the selected spectra in step as history entries are opened,
 * rows are selected and libraries or spectra go away, and sends the unknown to an online service
 * on request. Methods that change what the window shows update the document first and then tell
 * the attached views. SelectHistoryEntry loads a stored list, takes the unknown from its query and
 * refreshes the panes. SameUnknown decides what counts as the same spectrum for both the history
 * and the Spec List lookups.
 */
#include "tolvan/library_search/library_search_document.h"

#include <algorithm>

#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

// The three report defaults show a message even when no window is attached, unlike the other
// defaults, which do nothing or return a neutral value. The search driver calls them only for
// interactive runs.
void LibrarySearchViews::ReportNoHits() { ShowMessage(kMsgNoHitsFound); }

void LibrarySearchViews::ReportNothingSearched(const std::string& name, bool structureSearch) {
  ShowMessage(structureSearch ? kMsgQueryWithoutStructure : kMsgQueryWithoutPeaks, name);
}

void LibrarySearchViews::ReportCancelled(int searched, int total) { ShowMessage(kMsgSearchCancelled, searched, total); }

bool SameUnknown(const Spectrum& a, const Spectrum& b) {
  if (a.Name != b.Name) return false;
  // Contents count only when both spectra are in memory; with one of them in a library the
  // locators decide.
  if (!a.Locator.InMemory() || !b.Locator.InMemory()) return SameSpectrum(a.Locator, b.Locator);
  const auto samePeak = [](const SpectrumPeak& p, const SpectrumPeak& q) {
    return p.mz == q.mz && p.abundance == q.abundance;
  };
  // Peaks must agree in number, order and exact value.
  return a.Formula == b.Formula && std::equal(a.Peaks.begin(), a.Peaks.end(), b.Peaks.begin(), b.Peaks.end(), samePeak);
}

std::string LibrarySearchDocument::ShownFormula() const {
  // The row count is tested first because hitSpectrum may be left from an earlier list:
  // ShowHandedOverUnknown clears the list without resetting it itself.
  if (hitList.rows > 0 && !hitSpectrum->Formula.empty()) return hitSpectrum->Formula;
  if (!unknown->Formula.empty()) return unknown->Formula;
  return specListSpectrum->Formula;
}

// Until a frame sets views, it points at the document's own noViews_, so the methods call through
// it without a null check.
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

// An index past the end, as 0 is for an empty history, reads nothing, but the views are still
// refreshed from what hitList holds.
bool LibrarySearchDocument::SelectHistoryEntry(size_t index, bool quiet) {
  bool read = false;
  int32_t leftOut = 0;
  if (index < history.entries().size()) {
    read = ReadHitListFile(hitList, history.folder() / history.entries()[index].fileName, quiet, services, &leftOut);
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
  views->HighlightUnknownEntry();
  views->SendHitsToCompare(hitList);
  // Told once the window shows the list it is about.
  if (leftOut != 0 && !quiet) ShowMessage(kMessageObsoleteHits, leftOut);
  return read;
}

// Goes through the history from the newest entry and remembers the first match by content while it
// looks for one with the same locator. If entries 0 and 3 both match and only 3 was searched from
// this very spectrum, the result is 3; if neither was, it is 0, or -1 with ownOnly.
int LibrarySearchDocument::FindHistoryEntryOf(const Spectrum& spectrum, bool ownOnly) {
  const History& entries = history.entries();
  int same = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto found = historyQueries_.find(entries[i].fileName);
    if (found == historyQueries_.end()) {
      SpectrumRef query;
      // A file that cannot be read is cached as the empty spectrum, so later lookups do not try it
      // again. The key is the file name because an entry's index shifts when newer ones come in
      // front.
      if (!ReadHitListQuery(history.folder() / entries[i].fileName, query)) query = GetEmptySpectrum();
      found = historyQueries_.emplace(entries[i].fileName, query).first;
    }
    const Spectrum& query = *found->second;
    if (query.Locator.id == 0 || !SameUnknown(query, spectrum)) continue;
    // Of two copies of one spectrum in the Spec List, each has the hit list it was searched
    // with (a query keeps its spectrum's number for the run).
    if (SameSpectrum(query.Locator, spectrum.Locator)) return static_cast<int>(i);
    if (same < 0) same = static_cast<int>(i);
  }
  return ownOnly ? -1 : same;
}

// Name and kind of storage are compared first, so a spectrum is read only for an in-memory entry
// of the same name.
bool LibrarySearchDocument::ListsUnknown(int index) const {
  const Spectrum& shown = *unknown;
  const SpecListEntry& entry = specList.entry(index);
  if (entry.name != shown.Name || entry.locator.InMemory() != shown.Locator.InMemory()) return false;
  if (!shown.Locator.InMemory()) return SameSpectrum(entry.locator, shown.Locator);
  SpectrumRef listed;
  return ReadSpectrum(context, entry.locator, listed) && SameUnknown(*listed, shown);
}

int LibrarySearchDocument::FindUnknownEntry() const {
  const Spectrum& shown = *unknown;
  if (shown.Locator.id == 0) return -1;
  // The row the user is on, or the one that was searched, stays highlighted: another copy of
  // the same spectrum further up is not the one chosen.
  for (const SpectrumLocator& own : {currentEntry_, shown.Locator}) {
    // Finding the locator is not enough: in-memory spectra are numbered anew in every run, so a
    // number kept in an old hit list may now belong to another spectrum. ListsUnknown checks that.
    const int index = own.id != 0 ? specList.Find(own) : -1;
    if (index >= 0 && ListsUnknown(index)) return index;
  }
  if (!shown.Locator.InMemory()) return -1;
  for (int i = 0; i < specList.size(); ++i) {
    if (specList.GetLocator(i).InMemory() && ListsUnknown(i)) return i;
  }
  return -1;
}

void LibrarySearchDocument::ShowImportedUnknowns(int count) {
  if (count > 0) views->InsertUnknownRows(count);
}

void LibrarySearchDocument::ShowHandedOverUnknown() {
  // When the list is empty or the read fails, the hit list stays as it was.
  if (specList.empty() || !ReadSpectrum(context, specList.GetLocator(0), unknown, {true, true})) return;
  hitList.Clear();
  hitList.query = SpectrumRef();
  views->ClearHitDisplay();
  UpdateTitle();
  views->LeaveSpecListTab();
  views->UpdateCompareDisplays();
  views->HighlightUnknownEntry();
}

void LibrarySearchDocument::UpdateTitle() {
  title = hitList.searchType == 0 ? std::string("Library Search") : hitList.DescribeHitList(&services);
  views->RefreshHitLists();
}

int LibrarySearchDocument::RemoveLibraryHits(int index) {
  int32_t removed = 0;
  const int32_t before = hitList.rows;
  // Narrowed to int8_t, so only indexes up to 127 come through unchanged.
  const auto library = static_cast<int8_t>(index);
  hitList.rows = RemoveHitsOfLibrary(index, hitList.hits, removed);
  hitList.visibleHits = CountVisibleHits(hitList.hits);
  // The hit shown may belong to a replicate row that left without changing the row count.
  FollowRemovedLibrary(hitSpectrum, library);
  FollowRemovedLibrary(specListSpectrum, library);
  // A list that searched the library lost the spectra its probabilities were made beside.
  const bool outOfDate = hitList.MarkLibrariesGone(context.libraries);
  if (hitList.rows != before || outOfDate) UpdateTitle();
  const bool unknownReset = FollowRemovedLibrary(unknown, library);
  if (unknownReset) views->UpdateCompareDisplays();
  return removed + (unknownReset ? 1 : 0);
}

int LibrarySearchDocument::RemoveDeletedSpectrum(const SpectrumLocator& locator) {
  int32_t firstRow = 0;
  int32_t rowCount = 0;
  int removedRows = 0;
  if (RemoveHitOfSpectrum(hitList.hits, locator, firstRow, rowCount)) {
    // One hit can fill several rows. With a rowCount of 3, rows drops by 3 but visibleHits by 1,
    // and the method returns 3, or 4 if the unknown was reset as well.
    hitList.rows -= rowCount;
    hitList.visibleHits -= 1;
    removedRows = rowCount;
    views->RefreshHitLists();
  }
  const bool unknownReset = unknown->Locator.id == locator.id && unknown->Locator.library == locator.library;
  if (unknownReset) {
    unknown = SpectrumRef();
    views->UpdateCompareDisplays();
  }
  return removedRows + (unknownReset ? 1 : 0);
}

bool LibrarySearchDocument::SelectHit(int32_t row, const std::vector<int32_t>& captionColumns) {
  if (row < 0 || row >= hitList.rows) {
    hitSpectrum = SpectrumRef();
    hitCaption.clear();
    return false;
  }
  // The caption comes from the hit list, so it is set even when the spectrum read below fails.
  hitCaption = hitList.GetScoreLabel(row, captionColumns);
  return ReadSpectrum(context, hitList.GetHitLocator(row), hitSpectrum, {true, true});
}

bool LibrarySearchDocument::SelectSpecListEntry(int index) {
  if (index < 0 || index >= specList.size()) {
    specListSpectrum = SpectrumRef();
    currentEntry_ = SpectrumLocator();
    return false;
  }
  // Remembered before the read, as FindUnknownEntry tries this entry ahead of the unknown's own
  // locator.
  currentEntry_ = specList.GetLocator(index);
  return ReadSpectrum(context, specList.GetLocator(index), specListSpectrum, {true, true});
}

bool LibrarySearchDocument::OnlineServiceEnabled(const OnlineServiceAccess& service) const {
  return service.permission != nullptr && *service.permission <= 1 &&
         (!unknown->Peaks.empty() || HasStructure(unknown));
}

std::string LibrarySearchDocument::QueryOnlineService(const OnlineServiceAccess& service) const {
  if (!OnlineServiceEnabled(service)) return {};
  int32_t& permission = *service.permission;
  // "Always allow" sends without asking again.
  if (permission == 0 && !(service.askPermission && service.askPermission(permission))) return {};
  // The question may be answered with OK and "never send", which stores 2 through the reference,
  // so the value is tested again before anything goes out.
  if (permission > 1) return {};
  const std::string server = service.server != nullptr ? *service.server : std::string();
  if (server.empty()) {
    ShowMessage(kMsgServiceNotConfigured);
    return {};
  }
  const OnlineServiceStatus status = service.checkStatus(server);
  // A negative code means the status file could not be fetched and is reported with its error
  // text. A positive one ends quietly, and with 0 the status text supplies the base for the query
  // address.
  if (status.code < 0) {
    ShowMessage(kMsgServiceUnreachable, status.error);
    return {};
  }
  if (status.code != 0) return {};  // the server says the service is not available now
  const int32_t ri = EvaluateRiWithOptions(*unknown, context.settings.riSearch);
  const std::string url = OnlineServiceQueryUrl(status.text, OnlineServiceQueryOf(unknown, ri));
  service.openUrl(url);
  return url;
}

}  // namespace tolvan
