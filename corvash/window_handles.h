#pragma once
// Handles of the windows the library makes, and the checks every window export makes
// before it touches a window.

#include <QPointer>
#include <QWidget>

#include "corvash/corvash_ui.h"

namespace corvash {

// A new handle for `window`, valid until the window is destroyed or the handle is
// dropped. Handles are never reused, so an old one cannot reach a newer window.
CorvashWindow RegisterWindow(QWidget* window);
void DropWindowHandle(CorvashWindow handle);

// The live window of `handle`, or null for an unknown, dropped or destroyed one.
QWidget* WindowOfHandle(CorvashWindow handle);

template <class T>
T* WindowOfHandleAs(CorvashWindow handle) {
  return qobject_cast<T*>(WindowOfHandle(handle));
}

// True when a QApplication exists and the caller runs on its thread: the only place
// where the library may make or touch windows.
bool OnGuiThread();

// `widget` when it is a live widget of the application, else null; a caller's window
// pointer is never followed before this check.
QWidget* LiveCallerWidget(QWidget* widget);

// True for the windows the library made (they never own other library windows).
bool IsLibraryWindow(const QWidget* widget);

// The window a new progress window belongs to: the active modal dialog, else the active
// window, else the visible main window; never a window of this library. Null when none.
QWidget* SafeOwnerWindow();

}  // namespace corvash
