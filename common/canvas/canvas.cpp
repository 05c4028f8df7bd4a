/*
 * Keeps the drawing state and places text in boxes. Setters store the new value before calling
 * OnStateChanged, so an override already sees it through the getters.
 */
#include "common/canvas/canvas.h"

namespace canvas {

Pen Canvas::SetPen(const Pen& pen) {
  Pen old = pen_;
  pen_ = pen;
  OnStateChanged();
  return old;
}

Brush Canvas::SetBrush(const Brush& brush) {
  Brush old = brush_;
  brush_ = brush;
  OnStateChanged();
  return old;
}

Color Canvas::SetTextColor(Color color) {
  Color old = textColor_;
  textColor_ = color;
  OnStateChanged();
  return old;
}

FontSpec Canvas::SetFont(const FontSpec& font) {
  FontSpec old = font_;
  font_ = font;
  OnStateChanged();
  return old;
}

void Canvas::DrawTextInBox(const Rect& box, std::string_view text, HAlign h, VAlign v) {
  int x = box.left;
  // Integer division drops a half: left 10 and width 11 give 15.
  if (h == HAlign::kCenter) x = box.left + box.Width() / 2;
  if (h == HAlign::kRight) x = box.right;
  int y = box.top;
  if (v == VAlign::kCenter) y = box.top + box.Height() / 2;
  if (v == VAlign::kBottom || v == VAlign::kBaseline) y = box.bottom;
  // A baseline at the box's bottom edge would push descenders below it, so kBaseline is drawn as
  // kBottom.
  DrawText(x, y, text, h, v == VAlign::kBaseline ? VAlign::kBottom : v);
}

}  // namespace canvas
