/*
 * Hands the painting of rows and heading to the row drawer and turns mouse and scroll activity
 * into signals. Painting a row also triggers the scroll check: the delegate calls RowDrawn, which
 * compares the scroll bar with origin_. The heading follows a press through captured_, set by a
 * left press and cleared by a release or by the first move outside.
 */
#include "brenzik/widgets/result_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace brenzik {
namespace {

// Zero only when no mouse button and no modifier key is down, so hovering with Shift held is not
// reported as hover.
int Flags(const QMouseEvent* event) { return static_cast<int>(event->buttons()) | static_cast<int>(event->modifiers()); }

// Rows go to the row drawer; without one nothing is drawn and the origin is not followed.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(HscrListBox* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (list_->rowDrawer() == nullptr) return;
    list_->rowDrawer()->DrawResultRow(*painter, option.rect, index.row());
    list_->RowDrawn();
  }

 private:
  HscrListBox* list_;
};

}  // namespace

HscrListBox::HscrListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new RowDelegate(this));
  setMouseTracking(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void HscrListBox::RowDrawn() {
  const int origin = horizontalScrollBar()->value();
  if (origin == origin_) return;
  // The new origin is stored before the signal, so a listener that repaints or reads
  // horizontalOrigin() does not set off the same report again.
  origin_ = origin;
  emit horizontalOriginChanged(origin);
}

void HscrListBox::ResetContent() {
  // An empty list draws no rows, so RowDrawn could not report the return to 0.
  if (origin_ != 0) {
    origin_ = 0;
    emit horizontalOriginChanged(0);
  }
  clear();
}

void HscrListBox::mouseMoveEvent(QMouseEvent* event) {
  if (Flags(event) == 0 && heading_ != nullptr)
    emit hover(0, heading_->mapFromGlobal(viewport()->mapToGlobal(event->position().toPoint())));
  QListWidget::mouseMoveEvent(event);
}

HscrLbHeading::HscrLbHeading(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void HscrLbHeading::paintEvent(QPaintEvent*) {
  if (list_ == nullptr || list_->rowDrawer() == nullptr) return;
  QPainter painter(this);
  list_->rowDrawer()->DrawResultHeading(painter, rect(), variant_, *list_);
}

void HscrLbHeading::mousePressEvent(QMouseEvent* event) {
  if (list_ == nullptr || event->button() != Qt::LeftButton) return;
  // While the button is down Qt sends every move to this widget, as a capture would.
  captured_ = true;
  emit headingMouse(kHeadingDown, Flags(event), event->position().toPoint());
}

// Qt sends a double-click event in place of the second press; treating it as a press keeps a down
// before each up.
void HscrLbHeading::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void HscrLbHeading::mouseReleaseEvent(QMouseEvent* event) {
  if (list_ == nullptr || event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // Once the held mouse has left, its release belongs to wherever it is now.
  if (!captured_ && !rect().contains(p)) return;
  captured_ = false;
  emit headingMouse(kHeadingUp, Flags(event), p);
}

void HscrLbHeading::mouseMoveEvent(QMouseEvent* event) {
  if (list_ == nullptr) return;
  const QPoint p = event->position().toPoint();
  if (!captured_) {
    if (Flags(event) == 0) emit list_->hover(0, p);
    return;
  }
  if (rect().contains(p)) {
    emit headingMouse(kHeadingMove, Flags(event), p);
  } else {
    captured_ = false;
    emit headingMouse(kHeadingLeft, Flags(event), p);
  }
}

}  // namespace brenzik
