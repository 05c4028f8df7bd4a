#pragma once
// Whether two drawn rectangles share any pixel: the plot tests' check that labels, sticks and
// structures keep apart. Rectangles that only touch along an edge do not overlap.

#include "common/canvas/canvas.h"

namespace tolvan {

inline bool RectsOverlap(const canvas::Rect& a, const canvas::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace tolvan
