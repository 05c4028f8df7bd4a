#pragma once
// The placement record of a window on the screen, as the profile keeps it.

#include "tolvan/views/window_placement.h"

class QWidget;

namespace tolvan {

// Show state 3 maximised, 2 minimised, 1 normal; the rectangle is the window's frame in its
// normal (not maximised or minimised) state; the minimised and maximised positions are left
// to the window system (-1).
WindowPlacement CaptureWindowPlacement(const QWidget& window);

}  // namespace tolvan
