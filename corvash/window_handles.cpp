/*
 * Gives library windows number handles and keeps them in one table, where an entry lasts until its
 * window is destroyed or its handle dropped. RegisterWindow also sets a property on the window; it
 * outlasts a dropped handle, so IsLibraryWindow still knows the window and SafeOwnerWindow passes
 * over it.
 */
#include "corvash/window_handles.h"

#include <QApplication>
#include <QMainWindow>
#include <QThread>
#include <cstdint>
#include <unordered_map>

namespace corvash {
namespace {

// Only the GUI thread reaches the table (OnGuiThread guards every export).
std::unordered_map<uintptr_t, QPointer<QWidget>>& Table() {
  static std::unordered_map<uintptr_t, QPointer<QWidget>> table;
  return table;
}

uintptr_t gLastHandle = 0;

constexpr const char* kLibraryWindowProperty = "corvashHandle";

uintptr_t Key(CorvashWindow handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

CorvashWindow RegisterWindow(QWidget* window) {
  if (window == nullptr) return nullptr;
  // Counts up before use, so the first handle is 1 and null stays free for "no window".
  const uintptr_t key = ++gLastHandle;
  Table()[key] = window;
  window->setProperty(kLibraryWindowProperty, QVariant::fromValue<qulonglong>(key));
  QObject::connect(window, &QObject::destroyed, [key] { Table().erase(key); });
  return reinterpret_cast<CorvashWindow>(key);
}

void DropWindowHandle(CorvashWindow handle) { Table().erase(Key(handle)); }

QWidget* WindowOfHandle(CorvashWindow handle) {
  if (handle == nullptr) return nullptr;
  const auto it = Table().find(Key(handle));
  if (it == Table().end()) return nullptr;
  return it->second.data();
}

bool OnGuiThread() {
  // The cast fails for a null or widget-less application, and being tested first it keeps thread()
  // from a null instance.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

QWidget* LiveCallerWidget(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  // Only addresses are compared, so a dangling `widget` is not dereferenced.
  const auto all = QApplication::allWidgets();
  return all.contains(widget) ? widget : nullptr;
}

bool IsLibraryWindow(const QWidget* widget) {
  return widget != nullptr && widget->property(kLibraryWindowProperty).isValid();
}

QWidget* SafeOwnerWindow() {
  // Judges the top-level window, so a child widget counts as its window.
  auto usable = [](QWidget* w) { return w != nullptr && !IsLibraryWindow(w->window()) ? w->window() : nullptr; };
  if (QWidget* modal = usable(QApplication::activeModalWidget())) return modal;
  if (QWidget* active = usable(QApplication::activeWindow())) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w) != nullptr && w->isVisible() && !IsLibraryWindow(w)) return w;
  }
  return nullptr;
}

}  // namespace corvash
