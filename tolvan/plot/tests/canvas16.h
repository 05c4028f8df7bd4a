#pragma once
// The canvas the plot tests draw on: it records what is drawn, and its 16-pixel font gives
// the text sizes (a line 16 + 3 high) that their expected figures are worked out from.

#include "common/canvas/recording_canvas.h"

namespace tolvan {

inline canvas::RecordingCanvas Canvas16(bool printer = false) {
  canvas::RecordingCanvas c(printer);
  canvas::FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  return c;
}

}  // namespace tolvan
