#pragma once
// The "Names" window: the name edit, "Clear", the alpha-mode button, the library box and
// the replicate box in the toolbar; the names list and the structure strip (two tabs over the
// one names page) beside the spectrum of the chosen entry.
// While the window is the active sheet of the active program a timer looks at the edit
// every 500 ms and fetches the page at its text when it changed, so that a burst of keys
// costs one fetch; typing during a fetch cancels it and the fetch starts again.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/names_window/names_document.h"
#include "tolvan/names_window/names_page_source.h"
#include "tolvan/printing/print_job.h"
#include "tolvan/views/window_layouts.h"

class QAction;
class QComboBox;
class QMimeData;
class QPushButton;
class QTimer;

namespace tolvan {

class CIncrEdit;
class CIncrementalStructsView;
class CIncrementalView;
class CPlotTextSplitter;
class CResizedSplitter;
class CSpectViewsTabsWnd;
class CTabbedWnd;
class CTolvanToolBar;
struct ListSpectrumPanes;

namespace names {
inline constexpr unsigned kToggleAlpha = 32838;
inline constexpr unsigned kLibraryBox = 32877;
inline constexpr unsigned kReplicateBox = 32940;
inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kPaste = 33037;
inline constexpr unsigned kExportSelected = 32842;
inline constexpr unsigned kSendToSpecList = 32934;
inline constexpr unsigned kSendToCompareList = 32966;
inline constexpr unsigned kRunBrenzik = 32939;
inline constexpr unsigned kCopyStructure = 32965;
inline constexpr unsigned kSendToDrawingProgram = 32989;
inline constexpr unsigned kSendToFirstProgram = 32990;
inline constexpr unsigned kLibrarySearch = 32988;
inline constexpr unsigned kStructureSimilaritySearch = 32997;
inline constexpr unsigned kProperties = 32796;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kPrint = 57607;
inline constexpr unsigned kPrintPreview = 57609;
inline constexpr int kTypingPeriodMs = 500;
}  // namespace names

class NamesFrame : public QWidget {
 public:
  NamesFrame(NamesDocument& document, IncrementalSearchLayout& layout, QWidget* parent = nullptr);
  ~NamesFrame() override;

  // Fills the library box, restores the mode and the typed text, and runs the first search.
  void OnNewDocument();
  bool OnCommand(unsigned id);
  std::optional<bool> IsCommandEnabled(unsigned id) const;

  // The typing timer runs only while the window is active in an active program.
  void SetTypingTimer(bool on);
  bool TypingTimerRunning() const;
  // One look at the edit (what the timer does every 500 ms).
  void TypingTick();
  // How many pages the ticks fetched (tests and the benchmark count them).
  int TickFetches() const { return tickFetches_; }

  void RestartNameSearch();
  void ShowNameEntry(int index);
  // A library was created or found: it joins the end of the library box.
  void AddLibrary(const std::string& name);
  // Library `index`, `name`, left the list and the box. When it was browsed, the box's first
  // library is browsed instead; returns 1 when the current spectrum was of it, else 0.
  int RemoveLibrary(const std::string& name, int index);
  void ToggleAlpha();
  void ClearText();
  // The library box's choice; a library without its names files is offered to be built.
  void ChooseLibrary(int index);
  void ChooseReplicate(int index);
  // Asks "must be created. Continue?"; the program's box by default, tests answer.
  std::function<bool(const std::string& library)> confirmBuildNameFiles;

  // What the program does with the current spectrum; each is optional.
  // A library (8) or structure similarity (9) search of the spectra in the "Lib. Search" window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  // "Export Selected": the export dialog and the export.
  std::function<void(const std::vector<SpectrumLocator>& locators)> exportSpectra;
  // "Spec List": the spectra join the Spec List (those listed already are reported).
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // "Compare List": the spectrum goes to the Compare window.
  std::function<void(const std::vector<SpectrumLocator>& locators)> sendToCompareList;
  // Run Brenzik and the structure commands (null: no current spectrum); nullopt for another id.
  std::function<std::optional<bool>(unsigned id, const Spectrum* current)> spectrumCommandEnabled;
  std::function<bool(unsigned id, const Spectrum* current)> spectrumCommand;
  // The structure of a spectrum as other programs take it from the clipboard or a drop (a
  // MOL file and its text); null when it has none. Copy and the lists' drags carry it with
  // the spectrum; the program sets it.
  std::function<QMimeData*(const Spectrum& spectrum)> structureData;
  // The send-to programs join the names list's context menu (commands 32990 onward).
  void AddSendToPrograms(const std::vector<std::string>& menuTexts);
  // "Properties": the view options sheet on a copy of the layout at `page` (names 0, plot 1,
  // text 2); true on OK. Tests replace it.
  std::function<bool(IncrementalSearchLayout& copy, int page)> runPropertySheet;

  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void ChangeLayout();
  void DefaultLayout();
  void GetLayout(IncrementalSearchLayout& layout) const;
  void ApplyLayout(const IncrementalSearchLayout& layout);

  NamesDocument& Document() const { return document_; }
  CIncrEdit* NameEdit() const { return nameEdit_; }
  QPushButton* ClearButton() const { return clearButton_; }
  QComboBox* LibraryBox() const { return libraryBox_; }
  QComboBox* ReplicateBox() const { return replicateBox_; }
  CIncrementalView* NamesList() const { return namesList_; }
  CIncrementalStructsView* NamesStrip() const { return namesStrip_; }
  // The current entry of the shown tab (names or structures); -1 when none.
  int CurrentEntry() const;
  CTabbedWnd* ListsPane() const { return listsPane_; }
  CPlotTextSplitter* PlotText() const { return plotText_; }
  CSpectViewsTabsWnd* SpectrumPane() const { return spectrumPane_; }
  CResizedSplitter* Splitter() const { return splitter_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  ListSpectrumPanes Panes() const;
  void CreateToolBar();
  void CreatePanes();
  void ShowNamesPage(int selection, int top);
  void SetEditTextFromEntry(int index);
  void RefreshSpectrumPane();
  void FillReplicateBox();
  void UpdateActivation();
  std::string CurrentLibrary() const;
  // A menu item (id 0: a separator) on `view`; AddListMenuItem puts it on both views.
  void AddMenuItem(QWidget* view, unsigned id, const QString& text);
  void AddListMenuItem(unsigned id, const QString& text);
  // The menu of `view` at `at` (in the coordinates its context-menu request gives), each
  // item enabled as its command can run now.
  void ShowContextMenu(QWidget* view, const QPoint& at);
  // The other tab was chosen: it shows the entry the tab left was on.
  void ListTabChanged(int index);
  bool StripShown() const;
  void ApplyPaneProperties();
  // The view options sheet at the page of `pane`, else of the pane with the focus.
  void EditProperties(const QWidget* pane = nullptr);
  // The current spectrum when it has peaks or a structure, else null.
  const Spectrum* CurrentSpectrumWithData() const;
  void ExportSelected();
  // The spectrum of the shown tab's current entry, in the names library; none when no entry
  // is current or its spectrum cannot be read.
  std::vector<SpectrumLocator> CurrentEntryLocators() const;
  // What Copy and a drag give other programs of the current entry: its structure, and on the
  // strip the cell's picture; null when there is nothing.
  QMimeData* CurrentEntryData() const;
  void CopyCurrentEntry();
  PrintResult PrintStrip();
  void PreviewStrip();

  NamesDocument& document_;
  IncrementalSearchLayout& layout_;
  ContextNamesPageSource source_;
  CTolvanToolBar* toolBar_ = nullptr;
  CIncrEdit* nameEdit_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QAction* alphaAction_ = nullptr;
  QComboBox* libraryBox_ = nullptr;
  QComboBox* replicateBox_ = nullptr;
  QAction* replicateAction_ = nullptr;
  CResizedSplitter* splitter_ = nullptr;
  CTabbedWnd* listsPane_ = nullptr;
  CIncrementalView* namesList_ = nullptr;
  CIncrementalStructsView* namesStrip_ = nullptr;
  CSpectViewsTabsWnd* spectrumPane_ = nullptr;
  CPlotTextSplitter* plotText_ = nullptr;
  QTimer* timer_ = nullptr;
  std::string namesLibrary_;  // the library whose names are shown
  bool fetching_ = false;     // a tick's fetch runs: its event pump must not start another
  int tickFetches_ = 0;
};

}  // namespace tolvan
