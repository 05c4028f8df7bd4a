/*
 * Starts drags of spectra from a view and takes drops of them, through an event filter on the
 * widget that receives the mouse and drop events. The locators travel in a transfer list inside
 * the program, and the mime data only marks the drag and carries their count. RunDrag fills the
 * list and holds it filled until the drag is over, so a drop arriving meanwhile at another view's
 * filter reads it there. The drag source is shared by all instances, which is how a view
 * recognises its own drag.
 */
#include "tolvan/views/ui/spectrum_drag_drop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>

#include "tolvan/engine_client/spectrum_transfer.h"

namespace tolvan {

namespace {

constexpr int kDragList = 1;
// Null outside RunDrag. Only compared or handed out here, never dereferenced.
const QWidget* gDragSource = nullptr;

SpectrumDragDrop::Runner& DragRunner() {
  static SpectrumDragDrop::Runner runner;
  return runner;
}

// Scroll areas take mouse and drop events in their viewport.
QWidget* EventTarget(QWidget* view) {
  auto* area = qobject_cast<QAbstractScrollArea*>(view);
  return area != nullptr ? area->viewport() : view;
}

}  // namespace

SpectrumDragDrop* SpectrumDragDrop::Install(QWidget* view, Selected selected, Dropped dropped, Accepting accepting) {
  return new SpectrumDragDrop(view, std::move(selected), std::move(dropped), std::move(accepting));
}

SpectrumDragDrop::SpectrumDragDrop(QWidget* view, Selected selected, Dropped dropped, Accepting accepting)
    : QObject(view),
      view_(view),
      selected_(std::move(selected)),
      dropped_(std::move(dropped)),
      accepting_(std::move(accepting)) {
  QWidget* target = EventTarget(view);
  // Without `dropped` the accept flags are left as they were, and AcceptsDrop answers false.
  if (dropped_) {
    view->setAcceptDrops(true);
    target->setAcceptDrops(true);
  }
  target->installEventFilter(this);
}

const QWidget* SpectrumDragDrop::DragSource() { return gDragSource; }

void SpectrumDragDrop::SetRunner(Runner runner) { DragRunner() = std::move(runner); }

bool SpectrumDragDrop::AcceptsDrop() const {
  return dropped_ && !SpectrumTransferList(kDragList).empty() && gDragSource != view_ &&
         (!accepting_ || accepting_());
}

void SpectrumDragDrop::RunDrag() {
  // Needs `selected_` to be set, as calling an empty std::function throws; the filter sees to that
  // by arming `pressed_` only when it is. The extra data is built only when there is something to
  // drag.
  const std::vector<SpectrumLocator> locators = selected_();
  RunDrag(view_, locators, extra_ && !locators.empty() ? extra_() : nullptr);
}

void SpectrumDragDrop::RunDrag(QWidget* source, const std::vector<SpectrumLocator>& locators, QMimeData* data) {
  // Owns the data from the start, so it is freed when there is nothing to drag and the function
  // returns early.
  std::unique_ptr<QMimeData> extra(data);
  ClearSpectrumTransferList(kDragList);
  for (const SpectrumLocator& l : locators) SpectrumTransferList(kDragList).push_back(l);
  if (SpectrumTransferList(kDragList).empty()) return;
  gDragSource = source;
  auto* drag = new QDrag(source);
  QMimeData* mime = extra ? extra.release() : new QMimeData;
  // Only the number is written, so 3 spectra give the text "3"; the locators stay in the list.
  mime->setData(QString::fromLatin1(kSpectraMimeType),
                QByteArray::number(static_cast<qulonglong>(SpectrumTransferList(kDragList).size())));
  drag->setMimeData(mime);
  if (DragRunner()) {
    DragRunner()(*drag);
    // exec leaves the deletion of the QDrag to Qt, but a runner need not call exec, so it is
    // arranged here.
    drag->deleteLater();
  } else {
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  // exec returns only when the drag has ended, so the drop has been handled by now and source and
  // list can be cleared.
  gDragSource = nullptr;
  ClearSpectrumTransferList(kDragList);
}

bool SpectrumDragDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The press is only noted and goes on to the view, which can still select with it.
      pressed_ = mouse->button() == Qt::LeftButton && selected_;
      pressAt_ = mouse->position().toPoint();
      break;
    }
    case QEvent::MouseButtonRelease: pressed_ = false; break;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The distance is the sum of both directions: with a start distance of 10, moving 6 right
      // and 4 down starts the drag.
      if (pressed_ && (mouse->buttons() & Qt::LeftButton) &&
          (mouse->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag runs, so that no move during or after it starts a second one
        // from the same press.
        pressed_ = false;
        RunDrag();
        return true;
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (drag->mimeData()->hasFormat(QString::fromLatin1(kSpectraMimeType)) && AcceptsDrop()) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Asked again, since the answer may have changed after the last move. A refused drop is also
      // consumed and does not reach the view's own handler.
      if (!AcceptsDrop()) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      dropped_(CopySpectrumTransferList(kDragList));
      return true;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tolvan
