#pragma once
// The two-pixel edges the views draw around a part of their picture in the look of the
// desktop's controls: a bump (raised outside, sunken inside) around a selected cell, a
// sunken well around a caption box or a pressed button, a raised button. Lines only; what the
// edge encloses is left as it is.

#include "common/canvas/canvas.h"

namespace tolvan {

void DrawBumpEdge(canvas::Canvas& c, const canvas::Rect& r);
void DrawSunkenEdge(canvas::Canvas& c, const canvas::Rect& r);
void DrawRaisedEdge(canvas::Canvas& c, const canvas::Rect& r);

}  // namespace tolvan
