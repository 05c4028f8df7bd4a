/*
 * Shows items as a scrolling grid of cells, on screen, on paper and as copied pictures. Most of
 * the state, such as the top item, selection and grid shape, lives in `grid_`; input is passed to
 * it, and the Repaint value it returns goes to Show, which updates the scroll bar and repaints.
 * The cell size comes from the derived view, so UpdateGridArea has to run whenever the viewport or
 * that size changes, before the scroll bar is set from the grid. CHitsSpecListStructsView adds the
 * view properties, keys, clicks and wheel.
 */
#include "tolvan/views/ui/struct_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/views/edge_drawing.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

QRect ToQRect(const canvas::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
canvas::Rect Inset(const canvas::Rect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The current item's dotted outline.
void DrawFocusFrame(canvas::Canvas& c, const canvas::Rect& r) {
  const canvas::Pen before = c.GetPen();
  c.SetPen({canvas::kBlack, 1, false});
  // Draws every second pixel: from left 0 to right 10 the dots start at 0, 2, 4, 6 and 8. Right
  // and bottom lie just outside the rectangle, hence the -1.
  for (int x = r.left; x < r.right; x += 2) {
    c.DrawLine({x, r.top}, {x + 1, r.top});
    c.DrawLine({x, r.bottom - 1}, {x + 1, r.bottom - 1});
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    c.DrawLine({r.left, y}, {r.left, y + 1});
    c.DrawLine({r.right - 1, y}, {r.right - 1, y + 1});
  }
  c.SetPen(before);
}

class StructGridPrintJob : public PrintJob {
 public:
  StructGridPrintJob(CStructListView& view, int count) : view_(view), count_(count) {}
  void Begin(canvas::Canvas&, PrintInfo& info) override {
    grid_ = ComputeGrid(info.drawRect, view_.GetCellSize(PrinterInchFor(info)));
    // Rounds up, so 25 items at 12 a page make 3 pages; an empty list still gets one page.
    info.maxPage = std::max(1, (count_ + grid_.Page() - 1) / grid_.Page());
  }
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override {
    // Worked out again for each page from that page's own rectangle and resolution. Pages count
    // from 1, so page 3 with 12 cells a page starts at item 24.
    grid_ = ComputeGrid(info.drawRect, view_.GetCellSize(PrinterInchFor(info)));
    int item = (info.currentPage - 1) * grid_.Page();
    for (int r = 0; r < grid_.rows && item < count_; ++r) {
      for (int col = 0; col < grid_.columns; ++col, ++item) {
        view_.DrawItem(c, item, GetCellRect(info.drawRect, grid_, r, col), false);
      }
    }
  }

 private:
  static int PrinterInchFor(const PrintInfo& info) { return std::max(1, info.pixelsPerInch); }

  CStructListView& view_;
  int count_;
  GridShape grid_;
};

}  // namespace

CStructListView::CStructListView(QWidget* parent) : CTolvanView(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    StructGrid::Repaint repaint = StructGrid::Repaint::kNone;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: repaint = grid_.ScrollLineDown(); break;
      case QAbstractSlider::SliderSingleStepSub: repaint = grid_.ScrollLineUp(); break;
      case QAbstractSlider::SliderPageStepAdd: repaint = grid_.ScrollPageDown(); break;
      case QAbstractSlider::SliderPageStepSub: repaint = grid_.ScrollPageUp(); break;
      default: return;  // the thumb: the grid follows when it is let go
    }
    syncingScrollBar_ = true;
    // Qt has already moved the slider by its own step and takes over its position as the value
    // once this handler returns. Setting it to the grid's top item makes the two agree, also when
    // the grid did not move.
    bar->setSliderPosition(std::max(0, grid_.items.top));
    syncingScrollBar_ = false;
    Show(repaint);
  });
  // With tracking off, valueChanged comes when the thumb is let go and not during the drag.
  bar->setTracking(false);
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    // Skips changes made by this class and the one that follows a handled action, whose value
    // already equals the top item. Only a real move of the thumb gets through to ScrollTo.
    if (syncingScrollBar_ || value == grid_.items.top) return;
    Show(grid_.ScrollTo(value));
  });
}

bool CStructListView::StructuresReadableNow() {
  if (!InsideEngineStatusProcedure()) return true;
  // However often this is asked while the engine is busy, one timer at a time is armed. The
  // repaint asks again, so waiting goes on in steps of 200 ms until the engine is free. With
  // `this` as context the timer does nothing once the view is gone.
  if (!repaintPending_) {
    repaintPending_ = true;
    constexpr int kRepaintAfterMs = 200;
    QTimer::singleShot(kRepaintAfterMs, this, [this] {
      repaintPending_ = false;
      viewport()->update();
    });
  }
  return false;
}

void CStructListView::UpdateGridArea() {
  grid_.SetArea(ToCanvasRect(viewport()->rect()), GetCellSize(logicalDpiX()));
}

void CStructListView::UpdateScrollBar() {
  const StructGrid::ScrollInfo info = grid_.Scroll();
  QScrollBar* bar = verticalScrollBar();
  // setRange can clamp the value and setValue can change it, and both would come back through
  // valueChanged as if the user had scrolled.
  syncingScrollBar_ = true;
  if (!info.shown) {
    bar->setRange(0, 0);
  } else {
    // Qt's maximum is the highest top position, not the last item: maximum 99 with page 12 gives
    // 88. If the position is already beyond that, say 90, the range is stretched to 90 so that
    // setValue does not pull it back.
    bar->setRange(0, std::max(info.maximum - info.page + 1, info.position));
    bar->setPageStep(info.page);
    bar->setSingleStep(grid_.Grid().columns);
    bar->setValue(info.position);
  }
  syncingScrollBar_ = false;
}

void CStructListView::Show(StructGrid::Repaint repaint) {
  if (repaint == StructGrid::Repaint::kNone) return;
  UpdateScrollBar();
  viewport()->update();
}

void CStructListView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  const GridShape grid = ComputeGrid(area, GetCellSize(logicalDpiX()));
  const ItemSelection& items = grid_.items;
  // A negative top item means there is nothing to draw from.
  if (items.top < 0) return;
  int item = items.top;
  for (int r = 0; r < grid.rows; ++r) {
    for (int col = 0; col < grid.columns; ++col, ++item) {
      if (item >= items.Count()) return;
      const canvas::Rect cell = GetCellRect(area, grid, r, col);
      // The item is drawn 3 pixels inside its cell, which leaves room for the selection edge at 2
      // and the focus frame on the border. GetItemDrawRect uses the same 3 and must change with
      // it. On a printer both marks are left out.
      DrawItem(c, item, Inset(cell, 3), useViewColors);
      if (c.IsPrinter()) continue;
      if (items.IsSelected(item)) DrawBumpEdge(c, Inset(cell, 2));
      if (item == items.GetCurrent()) DrawFocusFrame(c, cell);
    }
  }
}

void CStructListView::AddItemPictures(QMimeData& copy, int item, bool colour) {
  const QRect cell = GetItemRect(item);
  if (cell.isEmpty()) return;
  // Set only around AddPictureCopies, so that DrawBitmapCopy, when called from there, draws this
  // one item instead of the whole grid.
  copiedItem_ = item;
  AddPictureCopies(copy, cell, colour);
  copiedItem_ = -1;
}

void CStructListView::DrawBitmapCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  if (copiedItem_ < 0) return Draw(c, area, useViewColors);
  DrawItem(c, copiedItem_, Inset(area, 3), useViewColors);
}

void CStructListView::DrawMetafileCopy(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  DrawBitmapCopy(c, area, useViewColors);
}

int CStructListView::HitTest(QPoint point) const { return grid_.HitTest({point.x(), point.y()}); }
QRect CStructListView::GetItemRect(int item) const { return ToQRect(grid_.GetItemRect(item)); }
canvas::Rect CStructListView::GetItemDrawRect(int item) const { return Inset(grid_.GetItemRect(item), 3); }

void CStructListView::ResetItems(int count) {
  UpdateGridArea();
  grid_.ResetItems(count);
  Show(StructGrid::Repaint::kAll);
}

void CStructListView::RemoveItems(int first, int count) {
  grid_.RemoveItems(first, count);
  Show(StructGrid::Repaint::kAll);
}

void CStructListView::EnsureVisible(int item) {
  if (grid_.EnsureVisible(item)) Show(StructGrid::Repaint::kAll);
}

void CStructListView::SaveState(ItemSelection* out) const {
  // A caller may pass the grid's own state; then there is nothing to copy here, and nothing to
  // restore or repaint in RestoreState.
  if (out != &grid_.items) *out = grid_.items;
}

void CStructListView::RestoreState(const ItemSelection* saved) {
  if (saved == &grid_.items) return;
  grid_.items = *saved;
  Show(StructGrid::Repaint::kAll);
}

std::unique_ptr<PrintJob> CStructListView::MakePrintJob() {
  return std::make_unique<StructGridPrintJob>(*this, grid_.items.Count());
}

void CStructListView::GridResized() {
  UpdateGridArea();
  UpdateScrollBar();
}

bool CStructListView::viewportEvent(QEvent* event) {
  // The grid is brought up to date before the base class sees the resize. GridResized is replaced
  // by the hit grid, which also adjusts its top item.
  if (event->type() == QEvent::Resize) GridResized();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int item = HitTest(help->pos());
    // The text is cut to 259 characters. A point outside the items, or an item without text, hides
    // a tip still showing.
    const QString text = item >= 0 ? GetItemTooltip(item).left(259) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      // Given the item's rectangle, Qt hides the tip once the mouse leaves that cell.
      QToolTip::showText(help->globalPos(), text, viewport(), GetItemRect(item));
    }
    return true;
  }
  return CTolvanView::viewportEvent(event);
}

// --- the hit and Spec List grid

CHitsSpecListStructsView::CHitsSpecListStructsView(QWidget* parent) : CStructListView(parent) {
  // Done in this constructor because the cell size depends on `prop_`; a virtual call from the
  // base constructor would not reach this class.
  ApplyViewProp(prop_);
}

void CHitsSpecListStructsView::ApplyViewProp(const CHitsViewProp& p) {
  prop_ = p;
  screenFont = ToFontSpec(p.font);
  backgroundColor = LookupColor(p.colors, kBackgroundColorId);
  UpdateGridArea();
  UpdateScrollBar();
  viewport()->update();
}

int CHitsSpecListStructsView::GetCellSize(int pixelsPerInch) const {
  // Size 0 gives a cell of one inch and 100 one of two; size 50 gives 144 pixels at 96 per inch
  // and 900 at 600. Screen and print thus share one physical size.
  return static_cast<int>(pixelsPerInch * (prop_.structureSize / 100.0 + 1));
}

void CHitsSpecListStructsView::SelectAndNotify(int item) {
  grid_.SelectAndNotify(item);
  viewport()->update();
}

void CHitsSpecListStructsView::SelectAll() { Show(grid_.SelectAll()); }

void CHitsSpecListStructsView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  static const std::pair<int, GridKey> kKeys[] = {
      {Qt::Key_Space, GridKey::kSpace},       {Qt::Key_Left, GridKey::kLeft},     {Qt::Key_Up, GridKey::kUp},
      {Qt::Key_Right, GridKey::kRight},       {Qt::Key_Down, GridKey::kDown},     {Qt::Key_PageUp, GridKey::kPageUp},
      {Qt::Key_PageDown, GridKey::kPageDown}, {Qt::Key_Home, GridKey::kHome},     {Qt::Key_End, GridKey::kEnd}};
  for (const auto& [key, gridKey] : kKeys) {
    // Modifiers are not looked at, so Ctrl or Shift with one of these keys acts like the key
    // alone. The key is consumed even when the grid reports nothing to repaint.
    if (event->key() == key) {
      Show(grid_.Key(gridKey));
      return;
    }
  }
  CStructListView::keyPressEvent(event);
}

void CHitsSpecListStructsView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    CStructListView::mousePressEvent(event);
    return;
  }
  const int item = HitTest(event->position().toPoint());
  // A click beside the items leaves the selection as it is.
  if (item < 0) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  Show(grid_.Click(item, (mods & Qt::ControlModifier) != 0, (mods & Qt::ShiftModifier) != 0));
}

void CHitsSpecListStructsView::wheelEvent(QWheelEvent* event) {
  // One row per turn of the wheel, whatever its size.
  if (event->angleDelta().y() != 0) Show(grid_.Wheel(event->angleDelta().y()));
  // Accepted even without a vertical turn, so the event does not travel on to a parent widget.
  event->accept();
}

void CHitsSpecListStructsView::GridResized() {
  // The order matters: the top item is adjusted to the new grid shape, and the scroll bar then
  // shows the adjusted top.
  UpdateGridArea();
  grid_.AdjustTopAfterResize();
  UpdateScrollBar();
}

}  // namespace tolvan
