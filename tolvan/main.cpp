// Tolvan, the main program: the application object's start-up, the message loop, and the
// shutdown once the main window has closed (by File > Exit or the end of the desktop's
// session).

#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/files.h"
#include "tolvan/base/command_line.h"
#include "tolvan/shell/ui/qt_automation.h"
#include "tolvan/shell/ui/qt_message_sink.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"
#include "tolvan/base/show_message.h"
#include "tolvan/shell/tolvan_app.h"

using namespace tolvan;

int main(int argc, char* argv[]) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tolvan"));
  QApplication::setQuitOnLastWindowClosed(false);  // the main window's close ends the program

  CTolvanApp app(TolvanAppServices{}, platform::ProgramFolder());
  // Automation runs must never wait on a box that nobody closes: their messages go to the log.
  QtMessageSink boxes;
  LogMessageSink log(std::cerr);
  ChoosingMessageSink messages(boxes, log, [&app] { return app.Unattended(); });
  ScopedMessageSink installed(messages);

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  int status = 0;
  {
    QtTolvanShell shell(app);
    QtAutomation automation(app, log);
    ConnectLibrarySearchWindow(shell.LibrarySearch(), automation);
    ConnectLibrarianWindow(shell, automation);
    ConnectApplicationCommands(shell, automation);
    // The desktop's end of the session (SIGTERM included) ends it as File > Exit, from the
    // start-up on.
    if (shell.StartUp(args)) status = QApplication::exec();
    app.ExitInstance();
  }
  return ProgramExitStatus(status);
}
