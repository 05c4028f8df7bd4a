#include "tolvan/shell/ui/qt_window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
  placement.left = normal.left() - left;
  placement.top = normal.top() - top;
  placement.right = normal.right() + 1 + right;
  placement.bottom = normal.bottom() + 1 + bottom;
  return placement;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement) {
  if (!placement.IsSet() || placement.right <= placement.left || placement.bottom <= placement.top) return;
  QRect rect(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top);
  const QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect available = screen->availableGeometry();
    rect.setSize(rect.size().boundedTo(available.size()));
    if (!available.contains(rect)) rect.moveTopLeft(available.topLeft());
  }
  window.setGeometry(rect);
}

}  // namespace tolvan
