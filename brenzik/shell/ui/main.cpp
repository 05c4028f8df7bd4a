// Brenzik, the spectrum interpreter: checks its name and command line, loads its settings,
// the spectrum-quality library and the fragmentation library, shows the main window and
// opens the file named on the command line, else the most recent file that still opens.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdio>

#include "brenzik/document/interpreter_settings.h"
#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/start_up.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/widgets/number_entry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(brenzik::kProgramTitle);
  // Numbers are written and read with a point, whatever the user's locale (Qt set it above).
  std::setlocale(LC_NUMERIC, "C");
  const std::filesystem::path program = QApplication::applicationFilePath().toStdString();

  if (const auto rename = brenzik::CheckProgramFileName(program)) {
    QMessageBox::critical(nullptr, brenzik::kProgramTitle, QString::fromStdString(*rename));
    return 1;
  }
  QStringList arguments = QApplication::arguments().mid(1);
  const std::string line = arguments.join(' ').toStdString();
  if (brenzik::RegistrationSwitchOf(line) != brenzik::RegistrationSwitch::kNone) {
    std::fprintf(stderr, "brenzik: the automation server cannot be registered by this version\n");
    return 1;
  }
  if (brenzik::IsAutomationStart(line)) {
    std::fprintf(stderr, "brenzik: automation starts are not served by this version\n");
    return 1;
  }

  const std::filesystem::path iniPath = brenzik::InterpreterIniPath(program);
  std::error_code noFolder;  // a folder that cannot be made leaves the defaults, unsaved
  std::filesystem::create_directories(iniPath.parent_path(), noFolder);
  brenzik::QualityLibrary quality;
  std::string cannotLoad;
  quality.Load(brenzik::QualityLibraryPath(program), &cannotLoad);
  // Without the fragmentation library the program runs on with fragments off.
  brenzik::DormikLibrary dormik;
  std::filesystem::path dormikPath;
  brenzik::GetDormikPath(program, &dormikPath);
  std::string cannotLoadDormik;
  dormik.Load(dormikPath, &cannotLoadDormik);

  brenzik::DocServices services;
  services.warn = [](const std::string& text) {
    QMessageBox::warning(QApplication::activeWindow(), brenzik::kProgramTitle, QString::fromStdString(text));
  };
  services.beep = [] { QApplication::beep(); };
  services.getQual = quality.Entry();
  services.dormik = dormik.entries();
  int status = 0;
  {
    brenzik::BrenzikDoc doc(iniPath, services);
    brenzik::SetErrorBeep([&doc] { doc.Beep(); });
    if (!cannotLoad.empty()) services.warn(cannotLoad);
    if (!cannotLoadDormik.empty()) services.warn(cannotLoadDormik);
    brenzik::MainFrame frame(doc, iniPath, program);
    frame.setWindowFlag(Qt::WindowStaysOnTopHint, doc.values.options.onTop);
    frame.show();
    if (brenzik::Splash* splash = brenzik::Splash::Current()) splash->CloseAfter(500);

    bool opened = false;
    // Paths begin with "/" here, so only the program's own switches are passed over.
    for (const QString& argument : arguments)
      if (!brenzik::IsProgramSwitch(argument.toStdString()))
        opened = frame.OpenDocumentFile(argument.toStdString()) || opened;
    if (!opened) frame.ReopenRecentFile();
    status = QApplication::exec();
    brenzik::SetErrorBeep({});
  }
  return status;
}
