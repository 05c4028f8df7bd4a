#pragma once
// The canvas over a QPainter: the same drawing calls on a screen widget, a QImage, a PDF
// or printer page and an SVG generator. The painter belongs to the caller and must stay
// active while the canvas draws; the canvas sets the painter's pen, brush and font from
// its own state before each call and leaves them so.
//
// Lines and shapes are drawn without antialiasing, so that one-pixel sticks and ticks
// stay one pixel; text keeps the painter's text antialiasing.

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "common/canvas/canvas.h"

namespace canvas {

class QtCanvas : public Canvas {
 public:
  // `printer`: the device is a printed page (thicker lines, room for margins).
  QtCanvas(QPainter& painter, bool printer = false);

  bool IsPrinter() const override { return printer_; }
  FontMetrics Metrics() const override;
  Size TextExtent(std::string_view text) const override;

  void DrawLine(Point from, Point to) override;
  void DrawPolygon(const std::vector<Point>& points) override;
  void DrawEllipse(const Rect& box) override;
  void DrawRectangle(const Rect& box) override;
  void FillRect(const Rect& box, Color color) override;
  void DrawText(int x, int y, std::string_view text, HAlign h, VAlign v) override;
  using Canvas::DrawText;

  static QColor ToQColor(Color c);
  static QFont ToQFont(const FontSpec& wanted);

 protected:
  void OnStateChanged() override;

 private:
  void ApplyShapeState();

  QPainter& painter_;
  bool printer_;
  QFont font_;
  QFontMetrics metrics_;
  FontSpec appliedFont_;
  bool shapeStateDirty_ = true;
};

}  // namespace canvas
