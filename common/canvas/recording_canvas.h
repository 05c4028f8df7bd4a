#pragma once
// A canvas that draws nothing: it keeps every drawing call with the state it was made in,
// and measures text with fixed metrics, so that layout code can be tested exactly on any
// machine. A font of pixel height h has descent h / 5, ascent h - h / 5 and every
// character (UTF-8 code point) h / 2 wide; a 16-pixel font thus has ascent 13, descent 3
// and 8-pixel characters.

#include <string>
#include <vector>

#include "common/canvas/canvas.h"

namespace canvas {

struct RecordedOp {
  enum Kind { kLine, kPolygon, kEllipse, kRectangle, kFill, kText };
  Kind kind = kLine;
  std::vector<Point> points;  // line: from, to; polygon: its corners
  Rect box;                   // ellipse, rectangle, fill; text: the box the text covers
  std::string text;
  Pen pen;
  Brush brush;
  Color color = kBlack;  // fill colour, or text colour
  FontSpec font;
};

class RecordingCanvas : public Canvas {
 public:
  explicit RecordingCanvas(bool printer = false) : printer_(printer) {}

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

  static FontMetrics MetricsOf(const FontSpec& font);

  const std::vector<RecordedOp>& ops() const { return ops_; }
  void Clear() { ops_.clear(); }
  // The recorded operations of one kind, in order.
  std::vector<RecordedOp> OpsOf(RecordedOp::Kind kind) const;
  // The texts drawn, in order.
  std::vector<std::string> Texts() const;

 private:
  bool printer_;
  std::vector<RecordedOp> ops_;
};

}  // namespace canvas
