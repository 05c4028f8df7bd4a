#pragma once
// One QApplication for all GUI tests of a test program.

#include <QApplication>

inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "tolvan_gui_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
