#pragma once
// The "Other Search" window: a toolbar with the Search button, the mode box and the history
// box, the hit list (names and structures tabs) beside the spectrum of the current hit (plot
// and text), in one of three arrangements. Choosing a mode, in the box or the Search menu,
// opens that search's options or number dialog at once.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tolvan/engine_client/corvash_comment_editor.h"
#include "tolvan/options_sheet/search_summary.h"
#include "tolvan/printing/report_settings.h"
#include "tolvan/other_search/other_search_document.h"
#include "tolvan/views/window_layouts.h"

class QAction;
class QComboBox;

namespace tolvan {

class CHitsNamesView;
class HitListCommands;
class PrinterProvider;
class CHitsStructsView;
class CPlotTextSplitter;
class CResizedSplitter;
class CSpectViewsTabsWnd;
class CTabbedWnd;
class CTolvanToolBar;
struct ListSpectrumPanes;

namespace othersearch {
inline constexpr unsigned kSearch = 32896;
inline constexpr unsigned kModeBox = 32901;
inline constexpr unsigned kHistoryBox = 950;
inline constexpr unsigned kClearHistory = 32784;
inline constexpr unsigned kReplicates = 32880;
inline constexpr unsigned kCloseAllReplicates = 32922;
inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kShowSearchOptions = 32818;  // "View Hit List Search Options"
inline constexpr unsigned kProperties = 32796;
inline constexpr unsigned kSaveComment = 33061;
inline constexpr unsigned kSendToCompareList = 32966;
inline constexpr unsigned kPrintReport = 32956;
}  // namespace othersearch

class OtherSearchFrame : public QWidget, public OtherSearchViews {
 public:
  // `dialogs` null: the sheets and dialogs on the screen.
  OtherSearchFrame(OtherSearchDocument& document, OtherSearchLayout& layout, OtherSearchDialogs* dialogs = nullptr,
                   QWidget* parent = nullptr);
  ~OtherSearchFrame() override;

  bool OnCommand(unsigned id);
  // Brings the window to the front in the workbook; the program sets it.
  std::function<void()> activate;
  std::optional<bool> IsCommandEnabled(unsigned id) const;
  // "Properties": the view options sheet on a copy of the layout at `page` (hit lists 0,
  // plot 1, text 2); true on OK. Tests replace it.
  std::function<bool(OtherSearchLayout& copy, int page)> runPropertySheet;
  // "Compare List": the selected hits go to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
  // "Spec List", "Export Selected", "Library Search" and "Structure Similarity Search" of the
  // hit list's menu: the selected hits go on; the program sets them.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  std::function<void(const std::vector<SpectrumLocator>& locators)> exportSpectra;
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  HitListCommands& HitCommands() const { return *hitCommands_; }
  // "View Hit List Search Options": the read-only sheet of the hit list's settings, modal.
  std::function<void(const SearchSummaryInput& input)> showSearchSummary;
  // "Save comment" asks with this.
  SpectrumCommentEditor commentEditor = CorvashCommentEditor();
  // The program's printers and report settings; without them the system's printers and the
  // window's own settings.
  PrinterProvider* printers = nullptr;
  ReportSettings* reportSettings = nullptr;

  // The mode box's item of `mode` becomes current; nothing when no item has it.
  void SelectSearchModeInCombo(int32_t mode);
  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void ChangeLayout();
  void DefaultLayout();
  void GetLayout(OtherSearchLayout& layout) const;
  void ApplyLayout(const OtherSearchLayout& layout);

  // ---- OtherSearchViews
  void FillHistoryBox(const History& history) override;
  void RefreshHitLists() override;
  void SelectHitRow(int32_t row) override;
  void RefreshSpectrumPane() override;
  void ActivateWindow() override;
  void ClearStatusText() override;
  // Hits left the list (a library removed, a spectrum deleted): the hit shown stays current
  // when it is still listed, else the first hit takes its place.
  void FollowRemovedHits();

  OtherSearchDocument& Document() const { return document_; }
  CTolvanToolBar* ToolBar() const { return toolBar_; }
  QComboBox* ModeBox() const { return modeBox_; }
  QComboBox* HistoryBox() const { return historyBox_; }
  CResizedSplitter* Splitter() const { return splitter_; }
  CTabbedWnd* ListsPane() const { return listsPane_; }
  CSpectViewsTabsWnd* SpectrumPane() const { return spectrumPane_; }
  CHitsNamesView* HitNames() const { return hitNames_; }
  CHitsStructsView* HitStructs() const { return hitStructs_; }
  CPlotTextSplitter* PlotText() const { return plotText_; }

 private:
  ListSpectrumPanes Panes() const;
  void CreateToolBar();
  void CreatePanes();
  void HitSelected(int row);
  void ToggleReplicates(int row);
  void UpdateToolBarStates();
  void ApplyPaneProperties();
  // The view options sheet at the page of `pane`, else of the pane with the focus.
  void EditProperties(const QWidget* pane = nullptr);
  void ShowSearchOptions();
  void PrintReport();

  OtherSearchDocument& document_;
  OtherSearchLayout& layout_;
  std::unique_ptr<OtherSearchDialogs> ownDialogs_;
  OtherSearchDialogs* dialogs_;
  CTolvanToolBar* toolBar_ = nullptr;
  QComboBox* modeBox_ = nullptr;
  QComboBox* historyBox_ = nullptr;
  std::vector<std::pair<unsigned, QAction*>> toolActions_;
  CResizedSplitter* splitter_ = nullptr;
  CTabbedWnd* listsPane_ = nullptr;
  CSpectViewsTabsWnd* spectrumPane_ = nullptr;
  CHitsNamesView* hitNames_ = nullptr;
  CHitsStructsView* hitStructs_ = nullptr;
  CPlotTextSplitter* plotText_ = nullptr;
  HitListCommands* hitCommands_ = nullptr;
  bool fillingBoxes_ = false;
  bool followingHitRow_ = false;
  ReportSettings ownReportSettings_;
};

}  // namespace tolvan
