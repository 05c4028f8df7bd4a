/*
 * Key, wheel, mouse and scroll bar input becomes calls on the pager, which keeps the page
 * position, the current entry and the selection. Refresh then copies the pager's state into the
 * scroll bar and schedules a repaint, so it has to follow each change to the pager. Painting runs
 * from Draw to DrawEntry, which the bitmap and metafile copies and the print job also use, so the
 * view properties and the shared plot range apply to all of them. The document is held by
 * reference and must outlive the view.
 */
#include "tolvan/compare/ui/compare_list_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

// A tooltip shows at most this much of a legend.
constexpr size_t kTooltipLength = 259;

// The current entry on the page: the whole drawing rectangle, or its upper half when the
// page is upright, so that the plot keeps a landscape shape.
class CurrentEntryPrintJob : public PrintJob {
 public:
  explicit CurrentEntryPrintJob(CompareListView& view) : view_(view) {}
  void Begin(canvas::Canvas&, PrintInfo& info) override { info.maxPage = 1; }
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override {
    canvas::Rect rect = info.drawRect;
    // A rectangle 2000 wide and 3000 high with its top at 100 gets its bottom at 100 + 1500 =
    // 1600. A square or wider one is used whole.
    if (rect.bottom - rect.top > rect.right - rect.left) rect.bottom = rect.top + (rect.bottom - rect.top) / 2;
    view_.DrawEntry(c, view_.Pager().Current(), rect, false);
  }

 private:
  CompareListView& view_;
};

}  // namespace

CompareListView::CompareListView(const CompareDocument& document, QWidget* parent)
    : CTolvanView(parent), document_(document) {
  InitPlotRange(range_);
  // ApplyViewProp returns early for properties equal to the ones held, so the defaults have to be
  // put into effect here.
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  pager_.SetSpectraOnPage(prop_.spectraPerPage);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves with no button down would not arrive, and mouseMoveEvent could not
  // change the cursor.
  viewport()->setMouseTracking(true);
  Refresh();
}

void CompareListView::ApplyViewProp(const CCompareListProp& prop) {
  if (prop == prop_) return;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  pager_.SetSpectraOnPage(prop_.spectraPerPage);
  Refresh();
}

// Does not call `zoomed`, so the owner can set the range from its handler without starting a loop.
void CompareListView::SetRange(const PlotRange& range) {
  range_ = range;
  viewport()->update();
}

void CompareListView::Refresh() {
  const CompareScrollBar bar = pager_.ScrollBar();
  // Changing the range or the value can call scrollContentsBy at once. If the maximum drops from 9
  // to 4 while the value is 9, Qt clamps the value to 4, and without the flag that would move the
  // pager before the wanted position is set.
  syncingScrollBar_ = true;
  verticalScrollBar()->setRange(0, bar.maximum);
  verticalScrollBar()->setPageStep(std::max(pager_.Rows(), 1));
  verticalScrollBar()->setValue(bar.position);
  syncingScrollBar_ = false;
  viewport()->update();
}

void CompareListView::DrawEntry(canvas::Canvas& c, int index, const canvas::Rect& rect, bool useViewColors) {
  // Callers pass the pager's current index unchecked; one outside the list draws nothing.
  if (index < 0 || index >= document_.Count()) return;
  const SpectrumRef& spectrum = document_.Entries()[static_cast<size_t>(index)];
  if (spectrum->Peaks.empty() && spectrum->Structure.empty()) return;
  // Drawing works on a copy, so one row's drawing cannot alter the range the other rows share.
  PlotRange range = range_;
  SpectrumDrawStyle style = PlotColorsOf(prop_.colors, useViewColors);
  style.penWidth = prop_.peakWidth;
  style.labelFlags = prop_.massLabels ? kLabelShowMz : 0;
  style.withStructure = !prop_.noStructure;
  const std::string label = entryLabel ? entryLabel(index) : std::string();
  DrawSpectrumWithCaption(range, rect, c, spectrum, style, label, prop_.wrapLegend, 0);
}

void CompareListView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  for (int row = 0; row < pager_.Rows(); ++row) {
    const int entry = pager_.Top() + row;
    // The last page may be short: with Top() 8, four rows and 10 entries, rows 0 and 1 are drawn
    // and row 2 ends the loop.
    if (entry >= document_.Count()) break;
    const canvas::Rect rect = pager_.RowRect(row, area);
    DrawEntry(c, entry, rect, useViewColors);
    // The frame is a screen aid, left out on printers and in drawings without the view colours.
    // Blue marks the current entry, grey the other selected ones.
    if (useViewColors && !c.IsPrinter() && pager_.IsSelected(entry)) {
      // A raised edge around a selected entry.
      const canvas::Pen pen = c.SetPen({entry == pager_.Current() ? canvas::Rgb(0, 0, 160) : canvas::Rgb(128, 128, 128), 2});
      const canvas::Brush brush = c.SetBrush({canvas::kWhite, true});
      c.DrawRectangle({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});
      c.SetBrush(brush);
      c.SetPen(pen);
    }
  }
}

void CompareListView::DrawBitmapCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  DrawEntry(c, pager_.Current(), area, useViewColors);
}

void CompareListView::DrawMetafileCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  DrawEntry(c, pager_.Current(), area, useViewColors);
}

PrintResult CompareListView::PrintCurrent() {
  CurrentEntryPrintJob job(*this);
  return PrintAskedFrom(job, this, printers);
}

void CompareListView::PreviewCurrent() {
  CurrentEntryPrintJob job(*this);
  PreviewAskedFrom(job, this);
}

void CompareListView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
      pager_.Next();
      break;
    case Qt::Key_Up:
    case Qt::Key_Left:
      pager_.Previous();
      break;
    case Qt::Key_PageDown:
      pager_.PageDown();
      break;
    case Qt::Key_PageUp:
      pager_.PageUp();
      break;
    case Qt::Key_Home:
      pager_.Home();
      break;
    case Qt::Key_End:
      pager_.End();
      break;
    default:
      CTolvanView::keyPressEvent(event);
      // Returns without Refresh, since an unhandled key leaves the pager as it was.
      return;
  }
  Refresh();
}

void CompareListView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // One event moves one entry whatever its size, so deltas of -120 and -240 both give a single
  // Next().
  if (delta < 0) pager_.Next();
  if (delta > 0) pager_.Previous();
  Refresh();
  event->accept();
}

void CompareListView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // Cleared before the early returns, so a right click or a Control click never leaves the flag
  // set from an earlier press.
  pressedOnLegend_ = false;
  const int row = pager_.RowAtPoint(event->position().toPoint().y(), ToCanvasRect(viewport()->rect()));
  if (row < 0 || event->button() != Qt::LeftButton) {
    CTolvanView::mousePressEvent(event);
    return;
  }
  const int entry = pager_.Top() + row;
  if (event->modifiers() & Qt::ControlModifier) {
    pager_.ToggleSelected(entry);
    Refresh();
    return;
  }
  if (entry != pager_.Current()) {
    pager_.GoTo(entry);
    Refresh();
    // Refresh only schedules a paint; this one happens at once, so the new current entry shows
    // before the rubber band starts.
    viewport()->repaint();
  }
  // Where the press fell: the row's legend (a drag may follow) or its plot (a zoom).
  const canvas::Rect client = ToCanvasRect(viewport()->rect());
  // The legend and plot rectangles are not kept from the last paint, so they are worked out again
  // from the row, the font, the wrapping and the label.
  MeasuringCanvas measure(screenFont);
  canvas::Rect legend, plot;
  LayoutCaption(legend, pager_.RowRect(row, client), plot, measure.Canvas(), 0, prop_.wrapLegend,
                entryLabel ? entryLabel(entry) : std::string());
  const QPoint at = event->position().toPoint();
  const auto inside = [&at](const canvas::Rect& r) {
    // Right and bottom edges are excluded: a span from 10 to 20 holds 10 to 19, so rectangles that
    // touch never share a point.
    return at.x() >= r.left && at.x() < r.right && at.y() >= r.top && at.y() < r.bottom;
  };
  pressedOnLegend_ = inside(legend);
  if (!inside(plot) || pressedOnLegend_) return;
  QRect selection;
  if (!TrackRubberBand(&selection, viewport(), at)) return;
  if (ZoomSinglePlot(measure.Canvas(), ToCanvasRect(selection), range_, plot)) {
    viewport()->update();
    // Called after range_ has taken the new window, so the handler gets the range the list already
    // shows.
    if (zoomed) zoomed(range_);
  }
}

void CompareListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Leaves range_ alone; the whole range comes back when the owner answers `zoomOut` with
  // SetRange.
  if (event->button() == Qt::LeftButton && pager_.Current() >= 0 && range_.zoomed && zoomOut) zoomOut();
}

void CompareListView::mouseMoveEvent(QMouseEvent* event) {
  // The cross tells that a double click gives the whole spectra back.
  const int row = pager_.RowAtPoint(event->position().toPoint().y(), ToCanvasRect(viewport()->rect()));
  viewport()->setCursor(range_.zoomed && row >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
  CTolvanView::mouseMoveEvent(event);
}

void CompareListView::contextMenuEvent(QContextMenuEvent* event) {
  const int row = pager_.RowAtPoint(event->pos().y(), ToCanvasRect(viewport()->rect()));
  // The row is negative when the point lies on none, and is passed on like that for the handler to
  // deal with.
  if (contextMenu) contextMenu(event->globalPos(), row);
}

// No pixels are shifted: the deltas are ignored, the bar's value goes to the pager as an entry
// index, and the page is repainted.
void CompareListView::scrollContentsBy(int, int) {
  if (syncingScrollBar_) return;
  pager_.GoTo(verticalScrollBar()->value());
  Refresh();
}

bool CompareListView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The help position is relative to the whole view, while rows are measured in the viewport.
    const QPoint at = viewport()->mapFrom(this, help->pos());
    const int row = pager_.RowAtPoint(at.y(), ToCanvasRect(viewport()->rect()));
    if (row >= 0 && entryLabel) {
      std::string text = entryLabel(pager_.Top() + row);
      if (text.size() > kTooltipLength) text.resize(kTooltipLength);
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return CTolvanView::event(event);
}

}  // namespace tolvan
