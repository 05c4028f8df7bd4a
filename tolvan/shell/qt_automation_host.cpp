/*
 * Carries out the automation's desktop requests through Qt; each call acts at once and reports no
 * result.
 */
#include "tolvan/shell/qt_automation_host.h"

#include <QApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

void QtAutomationHost::SetWaitCursor(bool on) {
  if (on) {
    // Qt stacks override cursors, so every call with true needs its own call with false before the
    // normal cursor returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtAutomationHost::ShowLibrarySearchWindow() {
  if (showMainWindow) showMainWindow();
}

void QtAutomationHost::StartProgram(const std::vector<std::string>& programAndArguments) {
  if (programAndArguments.empty()) return;
  QStringList arguments;
  for (size_t i = 1; i < programAndArguments.size(); ++i) arguments << QString::fromStdString(programAndArguments[i]);
  // The program runs detached and outlives this process; arguments stay separate, so one with
  // spaces needs no quoting.
  QProcess::startDetached(QString::fromStdString(programAndArguments.front()), arguments);
}
