// Tolvan's main window on its own; the start-up sequence grows around it.

#include <QApplication>

#include "tolvan/shell/desktop_document_services.h"
#include "tolvan/shell/main_frame.h"
#include "tolvan/shell/qt_message_sink.h"
#include "tolvan/shell/show_message.h"
#include "tolvan/shell/tolvan_document.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tolvan"));
  QtMessageSink messages;
  ScopedMessageSink installed(messages);

  InstallDesktopDocumentServices(CTolvanDocument::Environment());

  CMainFrame mainFrame;
  mainFrame.showMaximized();
  return ProgramExitStatus(app.exec());
}
