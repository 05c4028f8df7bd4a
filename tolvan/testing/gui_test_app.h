#pragma once
// One QApplication for all GUI tests of a test program. It is never destroyed: at exit the
// libraries' own statics may already be gone, and the process ends anyway.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace tolvan {

inline QApplication& GuiTestApp() {
  static int argc = 1;
  static char name[] = "tolvan_gui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the application's event loop as the program's main() does, until something in it asks
// the program to end; returns the status it asked for, or -1 when nothing did within
// `timeoutMs`. A test that makes the program end must do so inside this loop: asked to end
// with no exec() running, Qt makes every later event loop of the process return at once.
inline int ExecApplicationLoop(int timeoutMs) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  guard.start(timeoutMs);
  return QCoreApplication::exec();
}

// Handles the application's events until `done()` holds or `timeoutMs` have passed; returns
// whether it holds.
template <typename Condition>
bool ProcessEventsUntil(Condition done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return done();
}

}  // namespace tolvan
