#pragma once
// What the "Other Search" window holds, without its windows: the search mode chosen, the
// hit list of the last search (or of a history entry), the history of earlier hit lists
// ("Other.his") and the spectrum of the current hit. A search goes to the runner of its
// mode, which asks for its options or number and gives a result or none; a result becomes
// the hit list, a hit-list file and a history entry.

#include <array>
#include <cstdint>
#include <string>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/search_history.h"

namespace tolvan {

struct SearchContext;
struct SearchResult;
class HitListServices;
class OtherSearchDialogs;

// The modes of the mode box, in its order, with their texts.
struct OtherSearchMode {
  int32_t mode;  // the search type of the results
  const char* text;
};
inline constexpr std::array<OtherSearchMode, 9> kOtherSearchModes = {{
    {4, "MW (Nominal Mass)"},
    {11, "Exact Mass"},
    {12, "MS/MS Precursor m/z"},
    {2, "Formula"},
    {5, "Any Peaks"},
    {7, "Sequential Method"},
    {6, "CAS Number"},
    {10, "Kesp Number"},
    {3, "ID Number"},
}};
// The mode of a Search menu command (32771-32779); 0 for another command.
int32_t OtherSearchModeOfCommand(unsigned command);

// What the window does when the document changes; every step is optional.
class OtherSearchViews {
 public:
  virtual ~OtherSearchViews() = default;
  virtual void FillHistoryBox(const History& history) { (void)history; }
  // The title changed and both hit-list views reload their rows.
  virtual void RefreshHitLists() {}
  virtual void SelectHitRow(int32_t row) { (void)row; }
  virtual void RefreshSpectrumPane() {}
  virtual void ActivateWindow() {}
  virtual void ClearStatusText() {}
};

class OtherSearchDocument {
 public:
  OtherSearchDocument(SearchContext& context, HitListServices& services);

  // Reads the history and shows its newest hit list.
  void OnNewDocument(bool quiet);
  // Runs the search of the current mode (its dialogs first); true when hits came back.
  bool RunSearch(OtherSearchDialogs& dialogs);
  // A result becomes the hit list, a hit-list file and a history entry.
  void TakeSearchResult(const SearchResult& result);
  // History entry `index` (newest 0; -1: none chosen) becomes the hit list.
  bool SelectHistoryEntry(int index, bool quiet);
  // The registry number's spectrum as the only hit; "No hits found." when no library has it.
  bool ShowSpectrumNumber(int32_t registryNumber);
  // Hit row `row` became current: its spectrum, or none outside the list.
  bool SelectItem(int32_t row);
  void ToggleReplicates();
  void CloseAllReplicates();
  void ClearHistory();
  void UpdateTitle();
  // Library `index` left the library list: its hits go, the hits and the current spectrum of
  // later libraries move down one. Returns the hits removed.
  int RemoveLibraryHits(int index);
  // A spectrum was deleted from its library: its hit goes. Returns the rows removed.
  int RemoveDeletedSpectrum(const SpectrumLocator& locator);
  void DetachViews() { views = &noViews_; }

  SearchContext& context;
  HitListServices& services;
  OtherSearchViews* views = &noViews_;

  CHitsCB hitList{0};
  SearchHistory history;
  int selectedHistory = -1;  // the history box's choice
  SpectrumRef current;
  int32_t searchMode = 2;
  bool replicates = false;
  std::string title = "Other Search";

 private:
  void CloseReplicatesOfAllHits();

  OtherSearchViews noViews_;
};

}  // namespace tolvan
