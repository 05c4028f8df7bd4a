/*
 * Builds a two-pixel edge from two nested one-pixel frames, the second inset by one pixel on each
 * side. The colour pairs alone tell the three looks apart. DrawFrame leaves its last pen selected
 * in the canvas, so the public functions take the caller's pen first and put it back at the end.
 */
#include "tolvan/views/edge_drawing.h"

namespace tolvan {

namespace {

constexpr canvas::Color kLight = 0xFFFFFF;
constexpr canvas::Color kShadow = 0x808080;
constexpr canvas::Color kDarkShadow = 0x404040;

// One pixel along the four sides: `topLeft` on the upper and left side, `bottomRight` on the
// other two.
void DrawFrame(canvas::Canvas& c, const canvas::Rect& f, canvas::Color topLeft, canvas::Color bottomRight) {
  c.SetPen({topLeft, 1, false});
  // Right and bottom are exclusive, hence the -1. The lines form a closed loop, each starting
  // where the one before ended.
  c.DrawLine({f.left, f.bottom - 1}, {f.left, f.top});
  c.DrawLine({f.left, f.top}, {f.right - 1, f.top});
  c.SetPen({bottomRight, 1, false});
  c.DrawLine({f.right - 1, f.top}, {f.right - 1, f.bottom - 1});
  c.DrawLine({f.right - 1, f.bottom - 1}, {f.left, f.bottom - 1});
}

canvas::Rect Inset(const canvas::Rect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

void DrawBumpEdge(canvas::Canvas& c, const canvas::Rect& r) {
  const canvas::Pen before = c.GetPen();
  DrawFrame(c, r, kLight, kShadow);
  DrawFrame(c, Inset(r, 1), kShadow, kLight);
  c.SetPen(before);
}

void DrawSunkenEdge(canvas::Canvas& c, const canvas::Rect& r) {
  const canvas::Pen before = c.GetPen();
  DrawFrame(c, r, kShadow, kLight);
  DrawFrame(c, Inset(r, 1), kDarkShadow, kShadow);
  c.SetPen(before);
}

void DrawRaisedEdge(canvas::Canvas& c, const canvas::Rect& r) {
  const canvas::Pen before = c.GetPen();
  DrawFrame(c, r, kLight, kDarkShadow);
  DrawFrame(c, Inset(r, 1), kLight, kShadow);
  c.SetPen(before);
}

}  // namespace tolvan
