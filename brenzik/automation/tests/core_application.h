#pragma once
// The one QCoreApplication of a test program that uses sockets and processes.

#include <QCoreApplication>

namespace brenzik_test {

inline QCoreApplication& CoreApplication() {
  static int argc = 1;
  static char name[] = "brenzik_automation_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

}  // namespace brenzik_test
