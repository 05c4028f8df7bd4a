/*
 * Converts between a live window's geometry and the placement record kept in the profile.
 * Capturing takes the normal rectangle and widens it by the frame's present margins, with right
 * and bottom exclusive. Applying picks a screen from the rectangle's centre, shrinks the size to
 * that screen's available area and moves the window to its corner unless it fits wholly.
 */
#include "tolvan/shell/ui/qt_window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace tolvan {

WindowPlacement CaptureWindowPlacement(const QWidget& window) {
  WindowPlacement placement;
  placement.length = WindowPlacement::kValidLength;
  placement.showCmd = window.isMinimized() ? kShowMinimized : window.isMaximized() ? kShowMaximized : kShowNormal;
  placement.minX = placement.minY = placement.maxX = placement.maxY = -1;
  // The frame around the normal geometry: the frame's margins as they are now.
  const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  const int left = client.left() - frame.left();
  const int top = client.top() - frame.top();
  const int right = frame.right() - client.right();
  const int bottom = frame.bottom() - client.bottom();
  // QRect's right() is the last pixel inside, hence the + 1. A normal area at x 100, 800 wide, has
  // right() 899; with 8-pixel margins the record holds 92 and 908, a width of 816.
  placement.left = normal.left() - left;
  placement.top = normal.top() - top;
  placement.right = normal.right() + 1 + right;
  placement.bottom = normal.bottom() + 1 + bottom;
  return placement;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement) {
  if (!placement.IsSet() || placement.right <= placement.left || placement.bottom <= placement.top) return;
  // In 64 bits: a damaged profile's edges may lie the whole integer range apart.
  const int64_t width = int64_t{placement.right} - placement.left;
  const int64_t height = int64_t{placement.bottom} - placement.top;
  const QPoint centre(static_cast<int>((int64_t{placement.left} + placement.right) / 2),
                      static_cast<int>((int64_t{placement.top} + placement.bottom) / 2));
  // A window straddling two screens belongs to the one holding its centre: edges 1800 and 2600
  // give 2200, so the screen starting at 1920. As 1800 lies left of that screen, the window then
  // moves to its corner. A centre on no screen falls back to the primary one.
  const QScreen* screen = QGuiApplication::screenAt(centre);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const int shownWidth = static_cast<int>(std::min<int64_t>(width, available.width()));
  const int shownHeight = static_cast<int>(std::min<int64_t>(height, available.height()));
  int left = placement.left;
  int top = placement.top;
  // A window not wholly on the screen could be out of sight: it comes to the screen's corner.
  const bool onScreen = left >= available.left() && top >= available.top() &&
                        int64_t{left} + shownWidth <= int64_t{available.left()} + available.width() &&
                        int64_t{top} + shownHeight <= int64_t{available.top()} + available.height();
  if (!onScreen) {
    left = available.left();
    top = available.top();
  }
  window.setGeometry(QRect(left, top, shownWidth, shownHeight));
}

}  // namespace tolvan
