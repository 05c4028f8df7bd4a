#pragma once
// The "Lib. Search" window: on one side the three lists (the Spec List of unknowns, the score
// histogram, the hit list), on the other the three displays (the unknown's plot and text, the
// compare displays of unknown and hit, the hit's plot and text), each in a splitter. Three
// arrangements of these panes cycle; the whole arrangement with its fractions, tabs and
// columns is captured into the window's layout record and applied from it. The window
// shows what its LibrarySearchDocument holds and hears of its changes as its views.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/options_sheet/search_summary.h"
#include "tolvan/printing/report_settings.h"
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/views/window_layouts.h"

class QComboBox;
class QAction;
class QMenu;

namespace tolvan {

class PrinterProvider;
class CCompareResultTabsWnd;
class CCompareResultView;
struct SplitPeakEntry;
class CHistogramView;
class HitListCommands;
class SpecListCommands;
struct SpectrumCommandHooks;
class CHitsNamesView;
class CHitsStructsView;
class CPlotTextSplitter;
class CResizedSplitter;
class CSpecListNamesView;
class CSpecListStructsView;
class CSpecListTabsWnd;
class CSpectPlotView;
class CTabbedWnd;
class CTolvanToolBar;
struct Molecule;

class LibrarySearchFrame : public QWidget, public LibrarySearchViews {
 public:
  LibrarySearchFrame(LibrarySearchDocument& document, LibrarySearchLayout& layout, QWidget* parent = nullptr);
  ~LibrarySearchFrame() override;

  // ---- commands of the window's menus and toolbar; nullopt for one it does not know. The
  // Edit menu's Cut, Copy and Paste act on the list with the focus (the Spec List or the hit
  // list, either tab) and are off while the focus is elsewhere.
  bool OnCommand(unsigned id);
  std::optional<bool> IsCommandEnabled(unsigned id) const;
  // Runs a search of type 8 or 9 of the spectra, with the group weights of the weights file
  // or the customised ones; the program sets it (hit log, result files).
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType, bool standardWeights)> runSearch;
  // "Customize weights" for the structure of a spectrum to be searched; true on OK.
  std::function<bool(const Molecule& structure)> editStructureWeights;
  // File → Open; the program sets it.
  std::function<void()> openFile;
  // "Do you really want to clear the history list?" with Yes and No.
  std::function<bool()> confirmClearHistory;
  // The view options sheet over a copy of the layout, opened at `page`; true on OK.
  std::function<bool(LibrarySearchLayout& copy, int page)> runPropertySheet;
  // The program's printers, report settings and export file record; without them the
  // system's printers and the window's own records.
  PrinterProvider* printers = nullptr;
  ReportSettings* reportSettings = nullptr;
  CImpExpSpect* exportSettings = nullptr;
  // "Spectrum Information" on a copy of a spectrum; true when it was stored (added to a
  // library, replaced in its library, or added to the Spec List).
  std::function<bool(SpectrumRef& spectrum)> editSpectrum;

  // "Print Report": the dialog picks hits of the list; they print with the hit plot and
  // text properties. The automatic report: the unknown and the first hits, no dialog.
  void PrintReport();
  void PrintAutoReport(const CHitsCB& hits) override;
  // The View menu's switches: "Compare Pane" and "Neutral Loss Display".
  std::optional<bool> IsCommandChecked(unsigned id) const;
  // "Print Auto Report" of the menu: as after a search, but never silent.
  void PrintAutoReportAsked();
  // "m/z range", or with `anchors` "Set Anchors", over the display settings.
  void EditPlotRanges(bool anchors);
  // The hit rows selected in the names list, exported to a file the user names.
  int ExportSelectedHits();
  // The current hit (with its structure) to Brenzik; false when there is none or it failed.
  bool SendHitToInterpreter();
  // The unknown or the current hit in "Spectrum Information"; the hit pane rereads after.
  void EditShownSpectrum(bool hit);
  // "Substructure Information" on the hit list (library_search_frame_dialogs.cpp), with the
  // program's set-file records (else the window's own).
  void ShowSubstructureInformation();
  // "Structure Search Info" on a structure similarity search's visible hits.
  void ShowStructureSearchInfo();
  CImpExp* substructureExport = nullptr;
  CImpExp* substructureImport = nullptr;

  // The hit list's context menu: the commands every hit list has on its selected hits, then
  // "Spectrum Information" and the analyses of this window.
  void FillHitListMenu(QMenu& menu);
  HitListCommands& HitCommands() const;
  // The structure commands and send-to programs of the hit list's and the Spec List's menus
  // (the program's).
  void SetSpectrumCommands(const SpectrumCommandHooks& hooks);
  // The Spec List's Delete key and "Delete" remove its selected entries through this.
  std::function<void(std::vector<int>& entries)> removeSpecListEntries;
  // "Spec List" of the hit list's menu: the selected hits join the Spec List.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // "Library Search" and "Structure Similarity Search" of the hit list's menu: the selected
  // hits are handed over as a list to search, as other windows hand theirs (they join the
  // Spec List first); unset, this window searches them at once.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> searchHandedOver;

  // "Compare List" of the hit list's menu: the selected hits go to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
  // The online service: "ZOV" on the menus of the unknown's plot and text while it is set.
  std::optional<OnlineServiceAccess> onlineService;
  // "ZOV": the unknown's peaks, precursor and retention index to the address the service's
  // status file gives; returns the address opened (empty when nothing was sent).
  std::string QueryOnlineService();
  bool OnlineServiceEnabled() const;

  // The hits of a search (and of a hit list shown from the history) go to the Compare
  // window; the program sets it.
  std::function<void(const CHitsCB& hits)> sendHitsToCompare;
  void SendHitsToCompare(const CHitsCB& hits) override {
    if (sendHitsToCompare) sendHitsToCompare(hits);
  }
  // "View Hit List Search Options": the read-only sheet of the settings the hit list was
  // found with, modal; tests replace it.
  std::function<void(const SearchSummaryInput& input)> showSearchSummary;
  void ShowSearchOptions();
  // "Properties": the sheet opens at the page of the view that has the focus.
  // The view options sheet at the page of `pane`, else of the pane with the focus.
  void EditProperties(const QWidget* pane = nullptr);
  int PropertyPageOf(const QWidget* view) const;

  // ---- arrangements and layout
  // 1: lists left of stacked displays; 2: displays side by side above the lists side by
  // side; 3: stacked displays above the lists side by side.
  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void SetDefaultFractions();
  void ChangeLayout();
  void DefaultLayout();
  void ShowComparePane(bool show);
  bool ComparePaneShown() const;
  void GetLayout(LibrarySearchLayout& layout) const;
  void ApplyLayout(const LibrarySearchLayout& layout);
  void ApplyProperties(const LibrarySearchLayout& layout);
  // After a saved configuration was loaded: `reloaded` becomes the window's layout. The best
  // match, replicate and compare pane switches that changed reach their new values as the
  // user's commands would; then the arrangement, fractions, tabs, columns and property sets
  // apply and the displays are drawn again.
  void ReloadSettings(const LibrarySearchLayout& reloaded);

  // ---- hits
  // The focused row of the names list when it is shown, else the grid's current item; -1 none.
  int GetCurrentHitRow() const;
  // Message 0x801A: VK_UP or VK_DOWN moves the current hit one row; nothing past either end.
  void StepHit(int key);
  // Searches the selected Spec List entries (type 9 with `structures`).
  void SearchSelected(bool structures);
  // A list of spectra to search (a structure similarity search also from other windows): one
  // spectrum with a structure and weighting on asks for the group weights first; Cancel
  // there searches nothing.
  void SearchList(const std::vector<SpectrumLocator>& locators, int searchType);
  // The history box's choice.
  void ChooseHistoryEntry(int index);

  // ---- LibrarySearchViews
  void FillHistoryBox(const History& history) override;
  void RefreshHitLists() override;
  void SelectHitRow(int32_t row) override;
  void RefreshUnknownPanes() override;
  void ClearHitDisplay() override;
  void HoldTextPanes(bool hold) override;
  void LeaveSpecListTab() override;
  void HighlightUnknownEntry() override;
  void UpdateCompareDisplays() override;
  // A compare display zoomed: display 1's plots take the upper range's window, the hit plots
  // the lower one's, and the displays draw with them.
  void OnDisplayRangeChanged(const PlotRange& upper, const PlotRange& lower);
  void InsertUnknownRows(int count) override;
  void RedrawAllViews() override;
  // Spec List entries left or changed: the lists show the list again and the Spec List pane
  // the entry now selected, never one that left.
  void SpecListChanged();
  // Hits left the list (a library removed, a spectrum deleted): the lists and panes show what
  // the document holds; the hit shown stays current when it is still listed, else the first
  // hit takes its place.
  void FollowRemovedHits();
  intptr_t OpenProgress(const std::string& title, const std::string& line1, const std::string& line2,
                        const std::string& line4) override;
  void SetProgressLine3(intptr_t window, const std::string& text) override;
  bool ProgressCancelled(intptr_t window) override;
  void CloseProgress(intptr_t window) override;
  void ShowStatusText(const std::string& text) override;
  TandemSearchChoice AskTandemSearch(const std::string& text) override;

  // ---- the panes, for the program and its tests
  LibrarySearchDocument& Document() const { return document_; }
  CTolvanToolBar* ToolBar() const { return toolBar_; }
  QComboBox* HistoryBox() const { return historyBox_; }
  CResizedSplitter* MainSplitter() const { return mainSplitter_; }
  CResizedSplitter* ListSplitter() const { return listSplitter_; }
  CResizedSplitter* DisplaySplitter() const { return displaySplitter_; }
  CTabbedWnd* SpecListTabs() const { return specListTabs_; }
  // The same tabs with their two views; every command on the selected Spec List entries
  // takes them from here.
  CSpecListTabsWnd& SpecListViews() const;
  CSpecListNamesView* SpecListNames() const { return specListNames_; }
  CSpecListStructsView* SpecListStructs() const { return specListStructs_; }
  CHistogramView* Histogram() const { return histogram_; }
  CTabbedWnd* HitListTabs() const { return hitListTabs_; }
  CHitsNamesView* HitNames() const { return hitNames_; }
  CHitsStructsView* HitStructs() const { return hitStructs_; }
  CTabbedWnd* UnknownPane() const { return unknownPane_; }
  CPlotTextSplitter* UnknownSplitter() const { return unknownSplitter_; }
  CSpectPlotView* UnknownPlot() const { return unknownPlot_; }
  CPlotTextSplitter* SpecListSplitter() const { return specListSplitter_; }
  CCompareResultTabsWnd* ComparePane() const { return comparePane_; }
  CTabbedWnd* HitPane() const { return hitPane_; }
  CPlotTextSplitter* HitSplitter() const { return hitSplitter_; }
  CSpectPlotView* HitPlot() const { return hitPlot_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateToolBar();
  void CreatePanes();
  void BindViews();
  void SetUnknownPaneOrder(int flags);
  void HitSelected(int row);
  // The hit's peaks that the comparison with `first` moved, under the live search options.
  std::vector<SplitPeakEntry> MovedHitPeaks(const SpectrumRef& first) const;
  void SpecListSelected(int index);
  void SpecListActivated();
  // Entry `index` becomes the only highlighted one of both Spec List views and the one the
  // Spec List pane shows.
  void HighlightEntry(int index);
  void UnknownTabChanged(QWidget* newTab, QWidget* previousTab);
  void HitTabChanged(QWidget* newTab, QWidget* previousTab);
  void ToggleReplicates(int row);
  void SetHitFilters(bool replicates, bool exactMatch);
  void ShowHitSpectrum();
  void FillHitListExtras(QMenu& menu);
  int ExportHits(const std::vector<SpectrumLocator>& locators);
  bool HandToInterpreter(const SpectrumRef& spectrum);
  void UpdateToolBarStates();
  enum class FocusedList { kNone, kSpecList, kHitList };
  FocusedList ListWithFocus() const;
  std::vector<CPlotTextSplitter*> PlotTextSplitters() const;
  // Display 1 is the Spec List spectrum while the unknown pane shows its Spec List tab.
  bool DisplaysSpecList() const;
  // The compare displays take the pair and the plots' current ranges.
  void ShowCompareRanges();
  // The compare displays' context menu (library_search_display_menu.cpp): the Compare
  // window's, on the pair the display shows, printed between the plots of its two spectra.
  void InstallDisplayMenus();
  bool IsDisplayCommandEnabled(const CCompareResultView& display, unsigned id) const;
  void OnDisplayCommand(CCompareResultView& display, unsigned id);

  LibrarySearchDocument& document_;
  LibrarySearchLayout& layout_;
  CTolvanToolBar* toolBar_ = nullptr;
  QComboBox* historyBox_ = nullptr;
  std::vector<std::pair<unsigned, QAction*>> toolActions_;
  CResizedSplitter* mainSplitter_ = nullptr;
  CResizedSplitter* listSplitter_ = nullptr;
  CResizedSplitter* displaySplitter_ = nullptr;
  CTabbedWnd* specListTabs_ = nullptr;
  CSpecListNamesView* specListNames_ = nullptr;
  CSpecListStructsView* specListStructs_ = nullptr;
  CHistogramView* histogram_ = nullptr;
  CTabbedWnd* hitListTabs_ = nullptr;
  CHitsNamesView* hitNames_ = nullptr;
  CHitsStructsView* hitStructs_ = nullptr;
  HitListCommands* hitCommands_ = nullptr;
  SpecListCommands* specListCommands_ = nullptr;
  // The hit list's searches and export stay in this window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> searchHits_;
  std::function<void(const std::vector<SpectrumLocator>& locators)> exportHits_;
  CTabbedWnd* unknownPane_ = nullptr;
  CPlotTextSplitter* unknownSplitter_ = nullptr;
  CSpectPlotView* unknownPlot_ = nullptr;
  CPlotTextSplitter* specListSplitter_ = nullptr;
  CCompareResultTabsWnd* comparePane_ = nullptr;
  CTabbedWnd* hitPane_ = nullptr;
  CPlotTextSplitter* hitSplitter_ = nullptr;
  CSpectPlotView* hitPlot_ = nullptr;
  ReportSettings ownReportSettings_;
  CImpExp ownSubstructureExport_;
  CImpExp ownSubstructureImport_;
  CImpExpSpect ownExportSettings_;
  SpecListAnchor specListAnchor_;
  int tabBeforeSpecList_ = 0;  // the unknown pane's tab while its "Spec List" tab is forced
  bool fillingHistoryBox_ = false;
  bool turningToEntry_ = false;  // a click or key shows a Spec List entry with its hit list
  bool followingHitRow_ = false;
};

}  // namespace tolvan
