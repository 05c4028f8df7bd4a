/*
 * Turns each drawing call into one record appended to a single list, together with the pen, brush,
 * font or colour in force at that moment, so later state changes leave earlier records as they
 * were. Text is measured by arithmetic on the font height alone, and text drawing uses the same
 * measurement to resolve its alignment into a box. The query methods filter that list into copies,
 * in call order.
 */
#include "common/canvas/recording_canvas.h"

#include <algorithm>

namespace canvas {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes CE B1 count
// as one. Malformed text is not detected.
int CodePoints(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

FontMetrics RecordingCanvas::MetricsOf(const FontSpec& font) {
  // A zero or negative height is taken as 1, which gives descent 0, ascent 1 and width 1.
  const int h = std::max(font.pixelHeight, 1);
  FontMetrics m;
  m.descent = h / 5;
  // Taken as the remainder, so ascent and descent add up to the height exactly despite the
  // rounding of h / 5.
  m.ascent = h - m.descent;
  m.height = h;
  m.averageWidth = std::max(h / 2, 1);
  return m;
}

FontMetrics RecordingCanvas::Metrics() const { return MetricsOf(GetFont()); }

Size RecordingCanvas::TextExtent(std::string_view text) const {
  const FontMetrics m = Metrics();
  return Size{CodePoints(text) * m.averageWidth, m.height};
}

void RecordingCanvas::DrawLine(Point from, Point to) {
  RecordedOp op;
  op.kind = RecordedOp::kLine;
  op.points = {from, to};
  op.pen = GetPen();
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawPolygon(const std::vector<Point>& points) {
  RecordedOp op;
  op.kind = RecordedOp::kPolygon;
  op.points = points;
  op.pen = GetPen();
  op.brush = GetBrush();
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawEllipse(const Rect& box) {
  RecordedOp op;
  op.kind = RecordedOp::kEllipse;
  op.box = box;
  op.pen = GetPen();
  op.brush = GetBrush();
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawRectangle(const Rect& box) {
  RecordedOp op;
  op.kind = RecordedOp::kRectangle;
  op.box = box;
  op.pen = GetPen();
  op.brush = GetBrush();
  ops_.push_back(std::move(op));
}

void RecordingCanvas::FillRect(const Rect& box, Color color) {
  RecordedOp op;
  op.kind = RecordedOp::kFill;
  op.box = box;
  op.color = color;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawText(int x, int y, std::string_view text, HAlign h, VAlign v) {
  const Size size = TextExtent(text);
  const FontMetrics m = Metrics();
  int left = x;
  // Four characters at 16 pixels are 32 wide: x = 100 gives left 84 when centred and 68 when
  // right-aligned.
  if (h == HAlign::kCenter) left = x - size.width / 2;
  if (h == HAlign::kRight) left = x - size.width;
  int top = y;
  if (v == VAlign::kBaseline) top = y - m.ascent;
  if (v == VAlign::kBottom) top = y - m.height;
  if (v == VAlign::kCenter) top = y - m.height / 2;
  RecordedOp op;
  op.kind = RecordedOp::kText;
  op.box = Rect{left, top, left + size.width, top + size.height};
  // Copied into a string, because the record may outlive the characters the view points to.
  op.text = std::string(text);
  op.color = GetTextColor();
  op.font = GetFont();
  ops_.push_back(std::move(op));
}

std::vector<RecordedOp> RecordingCanvas::OpsOf(RecordedOp::Kind kind) const {
  std::vector<RecordedOp> out;
  for (const auto& op : ops_) {
    if (op.kind == kind) out.push_back(op);
  }
  return out;
}

std::vector<std::string> RecordingCanvas::Texts() const {
  std::vector<std::string> out;
  for (const auto& op : ops_) {
    if (op.kind == RecordedOp::kText) out.push_back(op.text);
  }
  return out;
}

}  // namespace canvas
