/*
 * Turns keys, wheel steps, scroll bar actions and clicks into pager moves, then hands the change
 * each one reports to Refresh, which updates the scroll bar and the picture. Painting runs
 * separately: DrawItem takes a page entry and finds its structure in a cache keyed by list place,
 * which calls readStructure only on a miss. ShowPage and GridResized both pass the newly laid out
 * grid to the pager, so that view and pager agree on rows and columns.
 */
#include "tolvan/names_window/ui/names_strip_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/struct_cell_painters.h"

namespace tolvan {

namespace {

constexpr int32_t kBondColorId = 679;     // "Bonds and Rings"
constexpr int32_t kAtomColorId = 680;     // "Atomic Symbols"
constexpr int32_t kCaptionColorId = 681;  // "Compound Name"
constexpr size_t kMostStructuresKept = 512;

// Home and End are not in this set, so letting them go does not reach MoveEnded, and HandleKey
// names them itself for an empty page.
bool IsStripMovingKey(int key) {
  return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Up ||
         key == Qt::Key_Right || key == Qt::Key_Down;
}

}  // namespace

CIncrementalStructsView::CIncrementalStructsView(NamesPageSource& source, QWidget* parent)
    : CStructListView(parent), pager_(source, grid_.items), source_(source) {
  pager_.currentMoved = [this](int entry) {
    if (currentMoved) currentMoved(entry);
  };
  // The scroll bar moves over places of the whole names list, not over the cells of the
  // page: the grid's own handling goes.
  QScrollBar* bar = verticalScrollBar();
  // This cuts every connection from the bar to this view, so it must come before the connects
  // below, whose receiver is this view as well.
  bar->disconnect(this);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(action); });
  connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
    Refresh(pager_.GoToPosition(bar->sliderPosition()));
    MoveEnded();
  });
  ApplyViewProp(prop_);
}

void CIncrementalStructsView::ApplyViewProp(const CIncrViewProp& prop) {
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  GridResized();
  viewport()->update();
}

// At 96 pixels per inch a structure size of 50 gives 96 * 1.5 = 144 pixels; a fraction is cut off,
// not rounded.
int CIncrementalStructsView::GetCellSize(int pixelsPerInch) const {
  return static_cast<int>(pixelsPerInch * (1 + prop_.structureSize / 100.0));
}

void CIncrementalStructsView::ShowPage(int top, int current, bool copy) {
  // Another list uses the same place numbers for other entries, so structures left in the cache
  // would be drawn under the wrong names.
  structures_.clear();
  UpdateGridArea();
  pager_.SetGrid(grid_.Grid());
  pager_.ShowPage(top, current, copy);
  Refresh(NamesStripPager::Change::kPage);
}

// The reference points into the cache and holds until the cache is cleared, which a later call may
// do when it is full. Finish with one entry before asking for the next.
const CIncrementalStructsView::CellStructure& CIncrementalStructsView::StructureOf(int entry) const {
  const int32_t place = source_.IndexPosition(entry);
  const auto found = structures_.find(place);
  if (found != structures_.end()) return found->second;
  if (structures_.size() >= kMostStructuresKept) structures_.clear();
  CellStructure cell;
  // A failed read is cached too, as an empty structure, so the entry is not asked for again at
  // each repaint. An unset readStructure counts as a failure, so set it before the first painting.
  if (!readStructure || !readStructure(entry, cell.structure, cell.formula)) cell.structure = MoleculeRef();
  return structures_.emplace(place, std::move(cell)).first->second;
}

void CIncrementalStructsView::DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) {
  if (item < 0 || item >= pager_.Count()) return;
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop_.colors, id) : canvas::kBlack; };
  // Without a read, the cell shows its name only.
  const CellStructure none;
  // StructureOf is not called while reads are held off, so no empty cell enters the cache and a
  // later repaint can still fetch the structure.
  const CellStructure& s = StructuresReadableNow() ? StructureOf(item) : none;
  DrawStructureCell(cell, c, s.formula, s.structure, entryName ? entryName(item) : std::string(), color(kBondColorId),
                    color(kAtomColorId), color(kCaptionColorId));
}

QString CIncrementalStructsView::GetItemTooltip(int item) const {
  if (item < 0 || item >= pager_.Count() || !entryName) return {};
  return QString::fromStdString(entryName(item));
}

void CIncrementalStructsView::RefreshScrollBar() {
  // With a maximum of 999 and a page of 12 the range is 0 to 988: a thumb at 988 covers places 988
  // to 999.
  const NamesScrollBar info = pager_.ScrollBar();
  QScrollBar* bar = verticalScrollBar();
  syncingScrollBar_ = true;
  // Qt's range ends where the thumb's top can go: the last place less the thumb's length.
  bar->setRange(0, std::max(0, info.maximum - info.page + 1));
  bar->setPageStep(std::max(1, info.page));
  bar->setSingleStep(std::max(1, pager_.Grid().columns));
  bar->setValue(info.position);
  bar->setEnabled(info.page > 0);
  syncingScrollBar_ = false;
}

void CIncrementalStructsView::Refresh(NamesStripPager::Change change) {
  using Change = NamesStripPager::Change;
  if (change == Change::kNone) return;
  RefreshScrollBar();
  // A row's scroll moves the picture by one cell height; the rest of the grid is repainted
  // as it comes into view.
  const int rows = std::max(1, grid_.Grid().rows);
  const int rowHeight = viewport()->height() / rows;
  if (change == Change::kScrollUpOneRow && rowHeight > 0) {
    viewport()->scroll(0, -rowHeight);
  } else if (change == Change::kScrollDownOneRow && rowHeight > 0) {
    viewport()->scroll(0, rowHeight);
  }
  viewport()->update();
}

// HandleKey does not call this; KeyReleased does, so holding an arrow down passes over entries
// without showing each one.
void CIncrementalStructsView::MoveEnded() {
  if (prop_.autoDisplay && pager_.Current() >= 0 && showEntry) showEntry(pager_.Current());
}

// Qt emits actionTriggered before it takes over the slider's new position. The queued refresh runs
// after Qt has done so and puts the thumb back where the pager says.
void CIncrementalStructsView::ScrollAction(int action) {
  NamesStripPager::Change change = NamesStripPager::Change::kNone;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: change = pager_.LineDown(); break;
    case QAbstractSlider::SliderSingleStepSub: change = pager_.LineUp(); break;
    case QAbstractSlider::SliderPageStepAdd: change = pager_.PageDown(); break;
    case QAbstractSlider::SliderPageStepSub: change = pager_.PageUp(); break;
    default: return;  // dragging the thumb moves nothing until it is let go
  }
  // The slider would move by its own steps; the strip decides where it is.
  QMetaObject::invokeMethod(this, [this] { RefreshScrollBar(); }, Qt::QueuedConnection);
  Refresh(change);
  MoveEnded();
}

bool CIncrementalStructsView::HandleKey(int key) {
  // On an empty page the strip keys still count as handled, so they do not go on to the base
  // class.
  if (pager_.Count() == 0) return IsStripMovingKey(key) || key == Qt::Key_Home || key == Qt::Key_End;
  NamesStripPager::Change change = NamesStripPager::Change::kNone;
  switch (key) {
    case Qt::Key_PageUp: change = pager_.PageUp(); break;
    case Qt::Key_PageDown: change = pager_.PageDown(); break;
    case Qt::Key_Home: change = pager_.Home(); break;
    case Qt::Key_End: change = pager_.End(); break;
    case Qt::Key_Left: change = pager_.MoveBack(false); break;
    case Qt::Key_Up: change = pager_.MoveBack(true); break;
    case Qt::Key_Right: change = pager_.MoveForward(false); break;
    case Qt::Key_Down: change = pager_.MoveForward(true); break;
    default: return false;
  }
  Refresh(change);
  return true;
}

void CIncrementalStructsView::KeyReleased(int key) {
  if (IsStripMovingKey(key)) MoveEnded();
}

void CIncrementalStructsView::Wheel(int delta) {
  // Only the sign of the delta counts: one event moves one line, however large its delta.
  Refresh(delta < 0 ? pager_.LineDown() : pager_.LineUp());
  MoveEnded();
}

void CIncrementalStructsView::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event->key())) CStructListView::keyPressEvent(event);
}

void CIncrementalStructsView::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends repeated releases; only the real one ends the move.
  if (!event->isAutoRepeat()) KeyReleased(event->key());
  CStructListView::keyReleaseEvent(event);
}

void CIncrementalStructsView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0) Wheel(delta);
  event->accept();
}

void CIncrementalStructsView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) {
    CStructListView::mousePressEvent(event);
    return;
  }
  const int cell = HitTest(event->position().toPoint());
  if (cell < 0) return;
  Refresh(pager_.Click(cell));
  MoveEnded();
}

void CIncrementalStructsView::mouseDoubleClickEvent(QMouseEvent* event) {
  (void)event;
  // The first press of the double click has already made the cell current. autoDisplay is not
  // asked here, so this shows the entry even when it is off.
  if (pager_.Current() >= 0 && showEntry) showEntry(pager_.Current());
}

void CIncrementalStructsView::GridResized() {
  UpdateGridArea();
  pager_.Resize(grid_.Grid());
  RefreshScrollBar();
  viewport()->update();
}

}  // namespace tolvan
