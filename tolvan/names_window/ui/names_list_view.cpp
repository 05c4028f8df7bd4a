/*
 * Draws the visible rows of a names page and turns keys, wheel steps, clicks and scroll bar
 * actions into calls on the pager, which holds the top row and the selection. After a move,
 * Refresh copies the pager's state to the scroll bar and schedules a repaint, and MoveEnded then
 * lets the owner show the spectrum. Keys split this in two: the press moves the list and the
 * release ends the move. The owner's callbacks are optional and are tested before use.
 */
#include "tolvan/names_window/ui/names_list_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

constexpr int32_t kListBackgroundColorId = 690;
constexpr int32_t kListTextColorId = 691;

// Home and End are not in this set, so letting them go leaves the shown spectrum as it is.
bool IsListMovingKey(int key) {
  return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down;
}

// A colour the set lacks: white for the background, black for the text (white on white
// would hide every name).
QColor ListColor(const CIncrViewProp& prop, int32_t id, Qt::GlobalColor missing) {
  for (const ColorEntry& e : prop.colors) {
    if (e.id == id) return ToQColor(e.color);
  }
  return QColor(missing);
}

}  // namespace

CIncrementalView::CIncrementalView(NamesPageSource& source, QWidget* parent)
    : QWidget(parent), pager_(source), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The member is looked up at each call, so the owner can set or replace selectionMoved after
  // construction.
  pager_.selectionMoved = [this](int entry) {
    if (selectionMoved) selectionMoved(entry);
  };
  connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(action); });
  connect(scrollBar_, &QScrollBar::sliderReleased, this, [this] {
    pager_.GoToPosition(scrollBar_->sliderPosition());
    Refresh();
    MoveEnded();
  });
  ApplyViewProp(CIncrViewProp());
}

void CIncrementalView::ApplyViewProp(const CIncrViewProp& prop) {
  prop_ = prop;
  setFont(ToQFont(prop_.font));
  pager_.Resize(VisibleRows());
  Refresh();
}

// The lower bound of 1 keeps the divisions by this height in VisibleRows and mousePressEvent
// valid.
int CIncrementalView::RowHeight() const { return std::max(1, fontMetrics().height() + 2); }

// Only whole rows count: a height of 100 with rows of 18 gives 5, and the 10 pixels left stay
// blank.
int CIncrementalView::VisibleRows() const { return std::max(1, height() / RowHeight()); }

void CIncrementalView::ShowPage(int top, int selection, bool copy) {
  pager_.ShowPage(top, selection, copy);
  Refresh();
}

void CIncrementalView::Refresh() {
  const NamesScrollBar bar = pager_.ScrollBar();
  settingScrollBar_ = true;
  // Qt's range ends where the thumb's top can go: the last place less the thumb's length.
  scrollBar_->setRange(0, std::max(0, bar.maximum - bar.page + 1));
  scrollBar_->setPageStep(std::max(1, bar.page));
  // The value comes after the range because Qt clamps it to the range then in force. setValue does
  // not emit actionTriggered, so this cannot re-enter ScrollAction.
  scrollBar_->setValue(bar.position);
  scrollBar_->setEnabled(bar.page > 0);
  settingScrollBar_ = false;
  update();
}

void CIncrementalView::MoveEnded() {
  if (prop_.autoDisplay && pager_.Selection() >= 0 && showEntry) showEntry(pager_.Selection());
}

void CIncrementalView::ScrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: pager_.LineDown(); break;
    case QAbstractSlider::SliderSingleStepSub: pager_.LineUp(); break;
    case QAbstractSlider::SliderPageStepAdd: pager_.PageDown(); break;
    case QAbstractSlider::SliderPageStepSub: pager_.PageUp(); break;
    default: return;  // dragging the thumb moves nothing until it is let go
  }
  // The slider would move by its own steps; the list decides where it is.
  QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
  // This shows the move at once. QAbstractSlider sets its value again after the signal returns, so
  // the queued refresh has the last word.
  Refresh();
  MoveEnded();
}

bool CIncrementalView::HandleKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: pager_.PageUp(); break;
    case Qt::Key_PageDown: pager_.PageDown(); break;
    case Qt::Key_Up: pager_.SelectPrevious(); break;
    case Qt::Key_Down: pager_.SelectNext(); break;
    case Qt::Key_Home: pager_.Home(); break;
    case Qt::Key_End: pager_.End(); break;
    default: return false;
  }
  Refresh();
  return true;
}

void CIncrementalView::KeyReleased(int key) {
  if (IsListMovingKey(key)) MoveEnded();
}

// Only the sign of `delta` counts, so each call moves one line however large the step; zero would
// move up, which is why wheelEvent filters it out.
void CIncrementalView::Wheel(int delta) {
  if (delta < 0) {
    pager_.LineDown();
  } else {
    pager_.LineUp();
  }
  Refresh();
  MoveEnded();
}

void CIncrementalView::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event->key())) QWidget::keyPressEvent(event);
}

void CIncrementalView::keyReleaseEvent(QKeyEvent* event) {
  // A held key can send repeated releases; skipping them fetches one spectrum, at the real
  // release.
  if (!event->isAutoRepeat()) KeyReleased(event->key());
  QWidget::keyReleaseEvent(event);
}

void CIncrementalView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0) Wheel(delta);
  event->accept();
}

void CIncrementalView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton || pager_.Top() < 0) return;
  // With top 40, rows of 18 and a click at y 50, this gives 40 + 2 = 42, an index into the page.
  const int row = pager_.Top() + static_cast<int>(event->position().y()) / RowHeight();
  if (row >= pager_.Count() || row >= pager_.Top() + pager_.Rows()) return;
  pager_.Click(row);
  Refresh();
  MoveEnded();
}

void CIncrementalView::mouseDoubleClickEvent(QMouseEvent* event) {
  (void)event;
  // Unlike MoveEnded, this ignores autoDisplay, so a double click shows the entry even when
  // automatic display is off.
  if (pager_.Selection() >= 0 && showEntry) showEntry(pager_.Selection());
}

void CIncrementalView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int barWidth = scrollBar_->sizeHint().width();
  scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
  // The pager needs the new row count before Refresh reads its scroll bar state.
  pager_.Resize(VisibleRows());
  Refresh();
}

void CIncrementalView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  const QColor background = ListColor(prop_, kListBackgroundColorId, Qt::white);
  const QColor text = ListColor(prop_, kListTextColorId, Qt::black);
  // The widget is marked as painting itself opaquely, so the whole area must be filled even when
  // there is no page to draw.
  p.fillRect(rect(), background);
  if (pager_.Top() < 0 || !entryName) return;
  const int h = RowHeight();
  const int textWidth = width() - scrollBar_->width() - 4;
  const int last = std::min(pager_.Count(), pager_.Top() + pager_.Rows());
  for (int row = pager_.Top(); row < last; ++row) {
    const QRect line(0, (row - pager_.Top()) * h, width() - scrollBar_->width(), h);
    const bool selected = row == pager_.Selection();
    if (selected) p.fillRect(line, palette().highlight());
    p.setPen(selected ? palette().highlightedText().color() : text);
    const QString name = fontMetrics().elidedText(QString::fromStdString(entryName(row)), Qt::ElideRight, textWidth);
    p.drawText(line.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
  }
}

}  // namespace tolvan
