// Dalvenor, the structure-database builder: builds the u-vector and hash databases of the
// libraries of a library folder for Tolvan's structure similarity and homolog searches.

#include <QApplication>
#include <QMessageBox>

#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "dalvenor/command_line.h"
#include "dalvenor/dalvenor_dialog.h"
#include "dalvenor/library_folder.h"
#include "platform/files.h"
#include "platform/profile.h"

// Opens the engine, runs the dialog on the parsed command line and closes the engine again. The
// exit code is 1 only when the engine does not open.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dalvenor"));
  int result = 1;
  if (EngineCallCodeOnly(ENGINE_OPEN) != 0) {
    QMessageBox::critical(nullptr, QStringLiteral("Dalvenor"), QStringLiteral("Error opening C-Tree"));
  } else {
    std::vector<std::string> arguments;
    const QStringList all = QApplication::arguments();
    // Starts at 1 because argument 0 is the program's own name.
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    dalvenor::CommandLine line = dalvenor::ParseCommandLine(arguments);
    if (line.libraryFolder.empty())
      line.libraryFolder = dalvenor::LibraryFolderFromProfile(platform::WinIniPath(), platform::ProgramFolder());
    dalvenor::DalvenorDialog dialog([](EngineRequest& r, int32_t code) { return EngineCall(&r, code); },
                                    std::move(line));
    // The dialog's result is dropped, so a cancelled run also exits with 0.
    dialog.exec();
    result = 0;
  }
  // Runs after a failed open too. The dialog, whose callback calls the engine, has already been
  // destroyed at the end of its block.
  EngineCallCodeOnly(ENGINE_CLOSE);
  return result;
}
