#pragma once
// One QApplication for the widget tests of this program, made on first use and kept, and the
// wait after a click that tells it from a double click.

#include <QApplication>
#include <QTest>

namespace brenzik_test {

inline void EnsureWidgetTestApp() {
  static int argc = 1;
  static char name[] = "brenzik_widgets_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// A pane acts on a single click once the double-click interval has passed without a second
// one. QTest::qWait returns at its deadline without running the timers that fell due while the
// process waited for a processor, so on a loaded machine the click's timer may not have run
// yet: the events are processed once more after the wait.
inline void WaitPastDoubleClickInterval() {
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QCoreApplication::processEvents();
}

}  // namespace brenzik_test
