#pragma once
// The placement record of a window on the screen, as the profile keeps it.

#include "tolvan/views/window_placement.h"

class QWidget;

namespace tolvan {

// Show state 3 maximised, 2 minimised, 1 normal; the rectangle is the window's frame in its
// normal (not maximised or minimised) state; the minimised and maximised positions are left
// to the window system (-1).
WindowPlacement CaptureWindowPlacement(const QWidget& window);
// Gives the window the normal position and size of `placement`, moved onto the screen when
// it lies off every screen; the show state is the caller's. Nothing for an unset placement.
void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement);

}  // namespace tolvan
