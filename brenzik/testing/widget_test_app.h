#pragma once
// One QApplication for the widget tests of this program, made on first use and kept.

#include <QApplication>

namespace brenzik_test {

inline void EnsureWidgetTestApp() {
  static int argc = 1;
  static char name[] = "brenzik_widgets_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

}  // namespace brenzik_test
