#pragma once
// What the "Lib. Search" window holds, without its windows: the hit list of the last search,
// the history of earlier hit lists, the unknown (the query of the hit list shown), the
// selected hit's spectrum and the Spec List spectrum, and the two hit-list toggles. The
// frame and its views hang on through LibrarySearchViews; the search driver fills it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/search_history.h"
#include "tolvan/search_windows/tandem_queries.h"
#include "tolvan/spectrum_dialogs/online_service.h"

namespace tolvan {

struct SearchContext;
class SpecListModel;
class HitListServices;

// What the window's frame does when the document changes; every step is optional.
class LibrarySearchViews {
 public:
  virtual ~LibrarySearchViews() = default;
  virtual void FillHistoryBox(const History& history) { (void)history; }
  // Both hit-list views reload their rows, the caption follows the hit list.
  virtual void RefreshHitLists() {}
  virtual void SelectHitRow(int32_t row) { (void)row; }
  virtual void RefreshUnknownPanes() {}
  virtual void ClearHitDisplay() {}
  // An automation run paints nothing until it ends: meanwhile the text panes write only the
  // last of the texts they are given, when the hold ends, and the history box is filled
  // once, at the end.
  virtual void HoldTextPanes(bool hold) { (void)hold; }
  // The unknown pane leaves its "Spec List" tab for the tab shown before.
  virtual void LeaveSpecListTab() {}
  // The Spec List highlights the unknown's entry, when it lists the unknown.
  virtual void HighlightUnknownEntry() {}
  virtual void UpdateCompareDisplays() {}
  virtual void InsertUnknownRows(int count) { (void)count; }
  virtual void RedrawAllViews() {}
  virtual void ShowStatusText(const std::string& text) { (void)text; }
  virtual void PrintAutoReport(const CHitsCB& hits) { (void)hits; }
  virtual void SendHitsToCompare(const CHitsCB& hits) { (void)hits; }
  // The progress window of an interactive search (none in automation).
  virtual intptr_t OpenProgress(const std::string& title, const std::string& line1, const std::string& line2,
                                const std::string& line4) {
    (void)title, (void)line1, (void)line2, (void)line4;
    return 0;
  }
  virtual void SetProgressLine3(intptr_t window, const std::string& text) { (void)window, (void)text; }
  virtual bool ProgressCancelled(intptr_t window) { (void)window; return false; }
  virtual void CloseProgress(intptr_t window) { (void)window; }
  // Message 543 "No hits found." after an interactive run without a result.
  virtual void ReportNoHits();
  // After an interactive run that searched nothing, since no spectrum of it had what the
  // search compares (a structure, or peaks): says so, naming the first such spectrum.
  virtual void ReportNothingSearched(const std::string& name, bool structureSearch);
  // After Cancel in the progress window: `searched` of the run's `total` spectra were searched.
  virtual void ReportCancelled(int searched, int total);
  // The question of a run that meets a tandem spectrum while set to an EI search (the text
  // says which); without a window nobody is asked and the run searches as set.
  virtual TandemSearchChoice AskTandemSearch(const std::string& text) {
    (void)text;
    return TandemSearchChoice::AsSet;
  }
};

// The online spectrum service ("ZOV" on the menus of the unknown's plot and text) as the
// program set it up.
struct OnlineServiceAccess {
  const std::string* server = nullptr;  // the status file's web server; empty: not configured
  int32_t* permission = nullptr;        // 0 ask each time, 1 always send, 2 never send
  // The permission question; true on OK with the answer stored.
  std::function<bool(int32_t& permission)> askPermission;
  // Fetches the status file; the window fills in the network check and the desktop's web
  // browser where these are unset.
  std::function<OnlineServiceStatus(const std::string& server)> checkStatus;
  std::function<bool(const std::string& url)> openUrl;
};

// Whether two spectra are the same unknown: a library spectrum by its locator and name;
// spectra held in memory by name, formula and peaks, as they are numbered anew in every run
// (and a hit list keeps the number its query had then).
bool SameUnknown(const Spectrum& a, const Spectrum& b);

class LibrarySearchDocument {
 public:
  LibrarySearchDocument(SearchContext& context, SpecListModel& specList, HitListServices& services);

  // Reads the history of the working folder and shows its newest hit list.
  void OnNewDocument(bool quiet);
  // Shows history entry `index` (newest 0); false when there is none or it cannot be read.
  bool SelectHistoryEntry(size_t index, bool quiet);
  // After an import: `count` new unknowns lead the Spec List.
  void ShowImportedUnknowns(int count);
  // A structure handed over to the program leads the Spec List: it becomes the unknown, with
  // no hit list yet, so that no pane shows another unknown's hits beside it.
  void ShowHandedOverUnknown();
  // "Library Search", or the hit list's description once it has a type.
  void UpdateTitle();
  // Library `index` left the library list: its hits go, later libraries move down one.
  // Returns the hits removed, plus one when the unknown was reset.
  int RemoveLibraryHits(int index);
  // A spectrum was deleted from its library: its hit goes. Returns the rows removed, plus
  // one when the unknown was reset.
  int RemoveDeletedSpectrum(const SpectrumLocator& locator);
  // Hit row `row` became current: its spectrum (with structure and synonyms) and its score
  // caption. A row outside the list clears both; false then, or when the read failed.
  bool SelectHit(int32_t row, const std::vector<int32_t>& captionColumns);
  // Spec List entry `index` became current: its spectrum, or none outside the list.
  bool SelectSpecListEntry(int index);
  // The newest history entry whose hit list is of `spectrum` (SameUnknown), one searched from
  // that very spectrum first (a copy of it listed twice has its own); with `ownOnly` only such
  // a one. -1 when none.
  int FindHistoryEntryOf(const Spectrum& spectrum, bool ownOnly = false);
  // The Spec List entry of the unknown (SameUnknown): the current entry when it is one, else
  // the entry of the unknown's own spectrum, else the first that holds the same; -1 when the
  // list holds none. (A file imported twice lists each spectrum twice.)
  int FindUnknownEntry() const;
  // "ZOV" is offered while the service is set up, sending is not refused for good, and the
  // unknown has peaks or a structure to send.
  bool OnlineServiceEnabled(const OnlineServiceAccess& service) const;
  // "ZOV": asks where the permission says so, checks the service's status file, then opens
  // the address it gives with the unknown's peaks, precursor and retention index. Returns
  // the address opened; empty when nothing was sent (with a message when the service is not
  // configured or cannot be reached). `service.checkStatus` and `openUrl` must be set.
  std::string QueryOnlineService(const OnlineServiceAccess& service) const;
  // The window's views go; the document stays for the automation.
  void DetachViews() { views = &noViews_; }

  SearchContext& context;
  SpecListModel& specList;
  HitListServices& services;
  LibrarySearchViews* views = &noViews_;

  CHitsCB hitList{8};
  SearchHistory history;
  SpectrumRef unknown;
  SpectrumRef hitSpectrum;
  SpectrumRef specListSpectrum;
  std::string hitCaption;  // the current hit's scores, drawn beside the compare pane's tabs
  bool replicates = false;   // "Replicates"
  bool exactMatch = false;   // "Exact Match"
  bool neutralLoss = false;  // "Neutral Loss" of "Library Display"
  std::string title = "Library Search";

  // The formula of the compound the window shows: the current hit's, else the unknown's, else
  // the current Spec List entry's; empty when none has one.
  std::string ShownFormula() const;

 private:
  // Whether Spec List entry `index` holds the unknown.
  bool ListsUnknown(int index) const;

  LibrarySearchViews noViews_;
  std::map<std::string, SpectrumRef> historyQueries_;  // by hit-list file: read once
  SpectrumLocator currentEntry_;                       // of the current Spec List entry; id 0: none
};

}  // namespace tolvan
