#pragma once
// The Formula Calculator searches off the window's thread and waits for typing to pause:
// a test waits for the answer before it reads the list.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "brenzik/shell/ui/formula_calculator_pane.h"

namespace brenzik_test {

// True once the pane has no search running or waiting, within `timeoutMs`.
inline bool WaitForFormulas(brenzik::FormulaCalculatorPane& pane, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (pane.calculating()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  QCoreApplication::processEvents();
  return !pane.calculating();
}

}  // namespace brenzik_test
