/*
 * Starts the builder as a child process and hides the main window only once the start has
 * succeeded, showing it again from the process's finished signal.
 */
#include "tolvan/shell/ui/structure_builder_launch.h"

#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace tolvan {

bool RunStructureDatabaseBuilder(QWidget& mainWindow, const BuilderStart& start) {
  auto* process = new QProcess(&mainWindow);
  process->setProgram(QString::fromStdString(start.program.string()));
  QStringList arguments;
  for (const std::string& a : start.arguments) arguments << QString::fromStdString(a);
  process->setArguments(arguments);
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  QWidget* window = &mainWindow;
  QObject::connect(process, &QProcess::finished, window, [window, process] {
    window->show();
    window->raise();
    window->activateWindow();
    // Deleted later, not at once, because the process is the sender of the signal being handled.
    process->deleteLater();
  });
  window->hide();
  return true;
}

}  // namespace tolvan
