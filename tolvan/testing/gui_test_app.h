#pragma once
// One QApplication for all GUI tests of a test program. It is never destroyed: at exit the
// libraries' own statics may already be gone, and the process ends anyway.

#include <QApplication>

namespace tolvan {

inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "tolvan_gui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tolvan
