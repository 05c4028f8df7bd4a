#pragma once
// The "Librarian" window: a toolbar over two panes in a splitter, the Spec List as names and
// as structures on one side, the current entry's spectrum as plot and text (and as a plot
// alone) on the other. Three arrangements cycle (side by side; stacked with the list on
// top; stacked with the list below); the layout is captured into and applied from the
// window's "SpecList" record. The commands of the window's document run on the entries
// selected in the active tab, after those of the Spec List's menu (SpecListCommands: cut,
// copy, paste and the rest, as in the "Lib. Search" window); the window adds drag and drop.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/printing/report_settings.h"
#include "tolvan/views/window_layouts.h"

class QAction;
class QMenu;

namespace tolvan {

struct SearchContext;
class SpecListModel;
class SpecListEditor;
class LibrarianDocument;
class CPlotTextSplitter;
class CResizedSplitter;
class CSpecListTabsWnd;
class CSpectPlotView;
class CSpectViewsTabsWnd;
class CTolvanToolBar;
class PrinterProvider;
class SpecListCommands;

namespace librarian {
inline constexpr unsigned kPrintReport = 32956;
}  // namespace librarian

class LibrarianFrame : public QWidget {
 public:
  LibrarianFrame(SearchContext& context, SpecListModel& list, SpecListEditor& editor, LibrarianDocument& document,
                 SpecListLayout& layout, QWidget* parent = nullptr);
  ~LibrarianFrame() override;

  // ---- commands of the toolbar, the menus and the context menu; nullopt for another one
  std::optional<bool> IsCommandEnabled(unsigned id) const;
  bool OnCommand(unsigned id);
  // File → Open; the program sets it.
  std::function<void()> openFile;
  // The program's printers and report settings; without them the system's printers and the
  // window's own settings.
  PrinterProvider* printers = nullptr;
  ReportSettings* reportSettings = nullptr;
  // The Spec List's menu, the same as in the "Lib. Search" window; the program sets where its
  // entries go (Compare List, Export Selected, the spectrum commands).
  SpecListCommands& ListCommands() const { return *listCommands_; }
  // "Properties": the view options sheet on a copy of the layout at `page` (names or grid 0,
  // plot 1, text 2); true on OK. Tests replace it.
  std::function<bool(SpecListLayout& copy, int page)> runPropertySheet;
  // The view options sheet at the page of `pane`, else of the pane with the focus.
  void EditProperties(const QWidget* pane = nullptr);
  void UpdateToolBarStates();

  // ---- the list changed under the views
  void ReloadRows();
  // `count` entries were put at the front: entry 0 becomes the current one.
  void SelectFirstEntry();
  // The entries selected in the active tab, ascending.
  std::vector<int> Selection() const;
  // The tab's current entry changed: the spectrum panes show it.
  void SelectItem(int index);
  const SpectrumRef& CurrentSpectrum() const { return current_; }

  // ---- arrangements and layout
  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void SetDefaultPanes();
  void ChangeLayout();
  void DefaultLayout();
  void StoreLayout(SpecListLayout& layout) const;
  void ApplyLayout(const SpecListLayout& layout);

  // ---- the panes, for the program and its tests
  CTolvanToolBar* ToolBar() const { return toolBar_; }
  QAction* ToolAction(unsigned id) const;
  CResizedSplitter* MainSplitter() const { return mainSplitter_; }
  CSpecListTabsWnd* ListTabs() const { return listTabs_; }
  CSpectViewsTabsWnd* SpectrumTabs() const { return spectrumTabs_; }
  CPlotTextSplitter* PlotText() const { return plotText_; }
  CSpectPlotView* PlotAlone() const { return plotAlone_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateToolBar();
  void FillOwnListMenu(QMenu& menu);
  void ApplyPaneProperties();
  int PropertyPageOf(const QWidget* view) const;
  void Paste(const std::vector<SpectrumLocator>& locators);
  void PrintReport();

  SearchContext& context_;
  SpecListModel& list_;
  SpecListEditor& editor_;
  LibrarianDocument& document_;
  SpecListLayout& layout_;
  SpectrumRef current_;
  int currentIndex_ = -1;

  CTolvanToolBar* toolBar_ = nullptr;
  std::vector<std::pair<unsigned, QAction*>> toolActions_;
  CResizedSplitter* mainSplitter_ = nullptr;
  CSpecListTabsWnd* listTabs_ = nullptr;
  SpecListCommands* listCommands_ = nullptr;
  CSpectViewsTabsWnd* spectrumTabs_ = nullptr;
  CPlotTextSplitter* plotText_ = nullptr;
  CSpectPlotView* plotAlone_ = nullptr;
  ReportSettings ownReportSettings_;
};

}  // namespace tolvan
