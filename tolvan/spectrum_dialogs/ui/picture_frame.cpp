/*
 * Draws a framed widget whose picture comes from a callback, on a white ground inside the frame.
 */
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"

#include <QPainter>

#include "common/canvas_qt/qt_canvas.h"

namespace tolvan {

PictureFrame::PictureFrame(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setMinimumSize(160, 120);
}

void PictureFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!painter_) return;
  QPainter painter(this);
  const QRect inside = contentsRect();
  painter.fillRect(inside, Qt::white);
  canvas::QtCanvas c(painter);
  // QRect's right() and bottom() name the last pixel inside: left 1 and width 100 give right()
  // 100, passed on as 101.
  painter_(c, canvas::Rect{inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1});
}

}  // namespace tolvan
