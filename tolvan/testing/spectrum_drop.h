#pragma once
// Drops of dragged spectra for offscreen tests. A synthetic drop reaches no widget without a
// drag under way, so it goes to the view's drop handler as the event system would hand it
// over. Header only: for test programs that link the views.

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QDropEvent>
#include <QMimeData>
#include <QString>

#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

// The drop handler `view` carries; null when it has none.
inline SpectrumDragDrop* DropHandlerOf(const QObject* view) {
  for (QObject* child : view->children()) {
    if (auto* handler = dynamic_cast<SpectrumDragDrop*>(child)) return handler;
  }
  return nullptr;
}

// Drops the spectra of the drag under way (transfer list 1; the MIME data says `count`) on
// `view`; whether the drop was taken. False when the view carries no drop handler.
inline bool DropSpectraOn(QAbstractScrollArea& view, const QByteArray& count = "1") {
  SpectrumDragDrop* handler = DropHandlerOf(&view);
  if (handler == nullptr) return false;
  QMimeData mime;
  mime.setData(QString::fromLatin1(kSpectraMimeType), count);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  static_cast<QObject*>(handler)->eventFilter(view.viewport(), &drop);
  return drop.isAccepted();
}

}  // namespace tolvan
