#pragma once
// The "Compare" window: the reference spectrum on top, the compare displays of the
// reference and the current list entry in the middle (difference, head to tail, side by
// side, subtraction; the match factors of the pair in the tabs' caption), and the compare
// list below. The two upper panes together are the compare pane, which can be hidden.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/compare/compare_display_ranges.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/views/window_layouts.h"

namespace tolvan {

class CCompareResultTabsWnd;
class CompareListView;
class CompareSubtractionView;
class CResizedSplitter;
class CSpectPlotView;

struct CompareFrameServices {
  CompareSpectrumReader read;
  // The engine's match and reverse match of the lower spectrum against the upper; false
  // when the engine could not compare them.
  std::function<bool(const SpectrumRef& upper, const SpectrumRef& lower, int32_t& match, int32_t& reverseMatch)> match;
  // The display name of a spectrum's library.
  std::function<std::string(const SpectrumLocator& locator)> libraryName;
  // The spectrum's place among the visible hits of the "Lib. Search" window, 1-based; 0 none.
  std::function<int(const SpectrumLocator& locator)> hitNumber;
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
