#pragma once
// The compare list on screen: a page of equal rows, each with one listed spectrum's plot
// over its legend, the selected entries framed. The arrow keys, Page Up and Down, Home and
// End, the wheel and the scroll bar move the current entry; a click makes a row's entry
// current (Control adds it to the selection). Dragging a rectangle over a row's plot zooms
// every row and the displays into it, a double click undoes the zoom; a press on a legend
// is where a drag of the selected entries starts. The document's changes reach the page
// through the frame.

#include <functional>
#include <string>

#include "tolvan/compare/compare_document.h"
#include "tolvan/compare/compare_list_pager.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/ui/tolvan_view.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CompareListView : public CTolvanView {
 public:
  explicit CompareListView(const CompareDocument& document, QWidget* parent = nullptr);

  CompareListPager& Pager() { return pager_; }
  const CompareListPager& Pager() const { return pager_; }

  void ApplyViewProp(const CCompareListProp& prop);
  const CCompareListProp& Prop() const { return prop_; }
  void SetRange(const PlotRange& range);
  const PlotRange& Range() const { return range_; }
  // Keeps the scroll bar on the current entry; the page repaints.
  void Refresh();

  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  // The copies and prints show the current entry alone.
  void DrawBitmapCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  void DrawMetafileCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  void DrawEntry(canvas::Canvas& c, int index, const canvas::Rect& rect, bool useViewColors);
  // The current entry alone on one page of the printer the user picks (of `printers`, else
  // the system's): inside the margins, half the page high when the page is upright.
  PrintResult PrintCurrent();
  void PreviewCurrent();
  PrinterProvider* printers = nullptr;
  // Whether the last left press fell on a row's legend (the drags start there).
  bool PressedOnLegend() const { return pressedOnLegend_; }

  // The legend of an entry; the frame knows the hit numbers and library names.
  std::function<std::string(int index)> entryLabel;
  // The right button's menu at a point of the view (the row under it is where Paste goes).
  std::function<void(const QPoint& global, int row)> contextMenu;
  // The user zoomed a row's plot: the list's new range.
  std::function<void(const PlotRange& range)> zoomed;
  // A double click while zoomed: the whole spectra again.
  std::function<void()> zoomOut;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;

 private:
  const CompareDocument& document_;
  CompareListPager pager_;
  CCompareListProp prop_;
  PlotRange range_;
  bool syncingScrollBar_ = false;
  bool pressedOnLegend_ = false;
};

}  // namespace tolvan
