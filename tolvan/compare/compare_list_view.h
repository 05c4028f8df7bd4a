#pragma once
// The compare list on screen: a page of equal rows, each with one listed spectrum's plot
// over its legend, the selected entries framed. The arrow keys, Page Up and Down, Home and
// End, the wheel and the scroll bar move the current entry; a click makes a row's entry
// current (Control adds it to the selection). The document's changes reach the page
// through the frame.

#include <functional>
#include <string>

#include "tolvan/compare/compare_document.h"
#include "tolvan/compare/compare_list_pager.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/tolvan_view.h"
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

  // The legend of an entry; the frame knows the hit numbers and library names.
  std::function<std::string(int index)> entryLabel;
  // The right button's menu at a point of the view (the row under it is where Paste goes).
  std::function<void(const QPoint& global, int row)> contextMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;

 private:
  const CompareDocument& document_;
  CompareListPager pager_;
  CCompareListProp prop_;
  PlotRange range_;
  bool syncingScrollBar_ = false;
};

}  // namespace tolvan
