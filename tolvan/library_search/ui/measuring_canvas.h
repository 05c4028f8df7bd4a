#pragma once
// A canvas that draws nowhere, for the measuring a view does outside its painting (where a
// zoom rectangle or a click falls in a plot, the font of a text): the same metrics as the
// screen, in the given font.

#include <QImage>
#include <QPainter>

#include "common/canvas_qt/qt_canvas.h"

namespace tolvan {

class MeasuringCanvas {
 public:
  explicit MeasuringCanvas(const canvas::FontSpec& font)
      : image_(1, 1, QImage::Format_RGB32), painter_(&image_), canvas_(painter_) {
    canvas_.SetFont(font);
  }
  canvas::QtCanvas& Canvas() { return canvas_; }

 private:
  QImage image_;
  QPainter painter_;
  canvas::QtCanvas canvas_;
};

}  // namespace tolvan
