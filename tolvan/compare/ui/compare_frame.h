#pragma once
// The "Compare" window: the reference spectrum on top, the compare displays of the
// reference and the current list entry in the middle (difference, head to tail, side by
// side, subtraction; the match factors of the pair in the tabs' caption), and the compare
// list below. The two upper panes together are the compare pane, which can be hidden.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/compare/compare_display_ranges.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/printing/print_job.h"
#include "tolvan/views/window_layouts.h"

class QMenu;

namespace tolvan {

class CCompareResultTabsWnd;
class CompareListView;
class CompareSubtractionView;
class CResizedSplitter;
class CSpectPlotView;
class CTolvanView;
struct CompareDisplayMenuCommands;

struct CompareFrameServices {
  CompareSpectrumReader read;
  // The engine's match and reverse match of the lower spectrum against the upper, and its
  // explanations of the peaks (the moved peaks of a hybrid comparison); false when the
  // engine could not compare them.
  std::function<bool(const SpectrumRef& upper, const SpectrumRef& lower, int32_t& match, int32_t& reverseMatch,
                     std::vector<PeakExplanation>& explanations)>
      match;
  // The display name of a spectrum's library.
  std::function<std::string(const SpectrumLocator& locator)> libraryName;
  // The spectrum's place among the visible hits of the "Lib. Search" window, 1-based; 0 none.
  std::function<int(const SpectrumLocator& locator)> hitNumber;
  // A spectrum made in the window (the subtraction) kept as an in-memory spectrum; its locator
  // is set. False when it could not be kept.
  std::function<bool(SpectrumRef& spectrum)> keepInMemory;
};

class CompareFrame : public QWidget, public CompareListEvents {
 public:
  CompareFrame(CompareDocument& document, CompareLayout& layout, CompareFrameServices services,
               QWidget* parent = nullptr);
  ~CompareFrame() override;

  bool OnCommand(unsigned id);
  std::optional<bool> IsCommandEnabled(unsigned id) const;

  // The locators of spectrum transfer list `list` go into the list at `position`.
  void InsertFromTransferList(int list, size_t position, bool firstAsReference);

  // ---- what the program does for the window; each is optional
  // The view options sheet over a copy of the layout at `page` (reference plot 0, compare
  // displays 1, list 2); true on OK. Tests replace it.
  std::function<bool(CompareLayout& copy, int page)> runPropertySheet;
  // The layout changed through the sheet: the program saves it.
  std::function<void()> saveLayout;
  // A library (8) or structure similarity (9) search of the spectra in the "Lib. Search" window.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;
  // Whether libraries are chosen for a search type (a search needs them).
  std::function<bool(int searchType)> anyLibraries;
  // "Spec List": the spectra join the Spec List.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // Brenzik and the structure commands on a spectrum (null: none); nullopt for another id.
  std::function<std::optional<bool>(unsigned id, const Spectrum* current)> spectrumCommandEnabled;
  std::function<bool(unsigned id, const Spectrum* current)> spectrumCommand;
  // The menu texts of the send-to programs (commands 32990 onward).
  std::vector<std::string> sendToPrograms;
  // The program's printers; the system's without them.
  PrinterProvider* printers = nullptr;

  // "m/z range", or with `anchors` "Set Anchors", over the window's display settings.
  void EditRangeSettings(bool anchors);
  // "Properties": the sheet opens at the page of the pane that has the focus.
  // The view options sheet at the page of `pane`, else of the pane with the focus.
  void EditProperties(const QWidget* pane = nullptr);
  int PropertyPageOf(const QWidget* view) const;
  // The default colours of the three property sets, applied to the panes.
  void ResetViewColors();
  // The compare display shown (one of the tabs), or null.
  CTolvanView* ShownDisplay() const;
  // The three bands of a printed display: the reference, the display, the current entry.
  PrintResult PrintDisplay();
  void PreviewDisplay();
  // The subtraction spectrum of the pair shown, kept in memory, as transfer list 0; false
  // (and the list empty) when there is none.
  bool PutSubtractionInTransferList();
  // A compare display zoomed: the reference plot takes the upper range's window, the list
  // the lower one's, and every pane is drawn again with them.
  void OnDisplayRangeChanged(const PlotRange& upper, const PlotRange& lower);
  // The context menus as the user gets them, their items carrying their commands in data():
  // the list's, and a compare display's (with the subtraction's own items on its tab).
  void FillListMenu(QMenu& menu);
  void FillDisplayMenu(QMenu& menu, bool subtraction);

  void ShowComparePane(bool show);
  bool ComparePaneShown() const;
  void GetLayout(CompareLayout& layout) const;
  void ApplyLayout(const CompareLayout& layout);

  // The entry the displays compare with the reference; the shared empty one without it.
  SpectrumRef CurrentEntry() const;
  std::string EntryLabel(int index) const;
  const CompareRanges& Ranges() const { return ranges_; }

  CompareDocument& Document() const { return document_; }
  CSpectPlotView* ReferencePlot() const { return referencePlot_; }
  CCompareResultTabsWnd* ResultTabs() const { return resultTabs_; }
  CompareSubtractionView* SubtractionView() const { return subtraction_; }
  CompareListView* ListView() const { return list_; }

  // ---- CompareListEvents
  void OnItemsInserted(int index, int count) override;
  void OnItemsRemoved(int count, int index) override;
  void UpdateDisplays(bool resetZoom) override;
  void TitleChanged() override;

 private:
  void ShowRanges();
  void UpdateCaption();
  void ShowListMenu(const QPoint& global, int row);
  // What a compare display's menu offers and runs.
  CompareDisplayMenuCommands DisplayMenuCommands(bool subtraction);
  // The three bands of a printed display, of the one shown; null when none is.
  std::unique_ptr<PrintJob> MakeDisplayPrintJob();
  void AddMenuItem(QMenu& menu, unsigned id, const QString& text);
  // Which pane a command of the menus and keys acts on: the one with the focus.
  enum class Pane { kReference, kDisplay, kSubtraction, kList };
  Pane FocusPane() const;
  std::vector<SpectrumLocator> SelectedLocators() const;
  const Spectrum* CurrentSpectrumWithData() const;
  bool SubtractionCommandsEnabled() const;
  // The subtraction spectrum of the pair shown kept in memory, with its locator; false when
  // there is none or it could not be kept.
  bool KeepSubtraction(SpectrumLocator& locator);
  bool OnSubtractionCommand(unsigned id);
  bool CopyPicture(bool colour);
  void ApplyViewProps();

  CompareDocument& document_;
  CompareLayout& layout_;
  CompareFrameServices services_;
  CResizedSplitter* splitter_ = nullptr;
  CSpectPlotView* referencePlot_ = nullptr;
  CCompareResultTabsWnd* resultTabs_ = nullptr;
  CompareSubtractionView* subtraction_ = nullptr;
  CompareListView* list_ = nullptr;
  CompareRanges ranges_;
  int pasteRow_ = -1;
};

}  // namespace tolvan
