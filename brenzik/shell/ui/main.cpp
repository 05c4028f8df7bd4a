// Brenzik, the spectrum interpreter: checks its name and command line, loads its settings,
// the spectrum-quality library and the fragmentation library, serves automation clients, and
// either shows the main window and opens the file named on the command line (else the most
// recent file that still opens), or, started by a client with "/Automation", waits hidden for
// the client. Started for the Isotope Calculator alone, it shows only the calculator, or
// hands it to the Brenzik that serves already and ends.
//
// The program ends when nobody holds it: neither the user (a shown window) nor a client.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "brenzik/automation/automation_server.h"
#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/automation/calculator_hand_over.h"
#include "brenzik/document/interpreter_settings.h"
#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/start_up.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/shell/ui/user_start.h"
#include "brenzik/shell/ui/window_host.h"
#include "brenzik/widgets/number_entry.h"
#include "common/automation/automation_client.h"
#include "common/automation/registration.h"

namespace {

// A program started for a client that never connects ends after this long, hidden.
constexpr int kClientWaitMs = 10000;

// With BRENZIK_AUTOMATION_LOG naming a file, every compound a client handed over is noted
// there once it is processed ("received <name>: <peaks> peaks, <points> points", then
// ", parent <m/z>" when it has a parent ion, ", ion +" or ", ion -" when the precursor's
// polarity is known and ", type <precursor type>" when one came), so that an automation run
// can be followed without a screen.
class HandOverLog : public brenzik::DocView {
 public:
  explicit HandOverLog(brenzik::BrenzikDoc& doc) : doc_(doc) {
    if (const char* file = std::getenv("BRENZIK_AUTOMATION_LOG"); file != nullptr && *file != '\0') {
      out_ = std::fopen(file, "ae");
      doc_.AddView(this);
    }
  }
  ~HandOverLog() override {
    if (out_ == nullptr) return;
    doc_.RemoveView(this);
    std::fclose(out_);
  }
  HandOverLog(const HandOverLog&) = delete;
  HandOverLog& operator=(const HandOverLog&) = delete;
  void Note(const std::string& line) {
    if (out_ == nullptr) return;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }
  void OnUpdate(brenzik::DocView*, int hint, const brenzik::HintPayload& payload) override {
    if (hint != brenzik::kHintNewData || !payload.name) return;
    const brenzik::DocSpectrum& s = doc_.Slot(3);
    std::string parent;
    if (doc_.HasParentIon()) {
      char text[48];
      std::snprintf(text, sizeof text, ", parent %.4f", doc_.ParentIonMass());
      parent = text;
    }
    if (doc_.compound.ionMode == 'P' || doc_.compound.ionMode == 'N')
      parent += doc_.compound.ionMode == 'P' ? ", ion +" : ", ion -";
    if (!doc_.compound.precursorType.empty()) parent += ", type " + doc_.compound.precursorType;
    Note("received " + *payload.name + ": " + std::to_string(s.secondPeaks.peaks.size()) + " peaks, " +
         std::to_string(doc_.structure.pointCount) + " points" + parent);
  }

 private:
  brenzik::BrenzikDoc& doc_;
  std::FILE* out_ = nullptr;
};

// The titles of the windows on show in alphabetical order, the splash aside, for the log.
std::string WindowsOnShow() {
  QStringList titles;
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<const brenzik::Splash*>(w) == nullptr) titles << w->windowTitle();
  titles.sort();
  return titles.join(", ").toStdString();
}

}  // namespace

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
  switch (brenzik::RegistrationSwitchOf(line)) {
    case brenzik::RegistrationSwitch::kRegister: {
      std::string why;
      const std::optional<std::filesystem::path> file = automation::RegistrationFilePath(&why);
      if (file && automation::RegisterAutomationServer(*file, program.string())) return 0;
      std::fprintf(stderr, "Error registering Brenzik.%s%s\n", why.empty() ? "" : " ", why.c_str());
      return 1;
    }
    case brenzik::RegistrationSwitch::kUnregister: {
      const std::optional<std::filesystem::path> file = automation::RegistrationFilePath();
      return file && automation::UnregisterAutomationServer(*file) ? 0 : 1;
    }
    default: break;
  }
  const bool automationStart = brenzik::IsAutomationStart(line);
  std::vector<std::string> words;
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  const brenzik::UserStartRequest request = brenzik::UserStartRequestOf(words);
  if (!automationStart && request.calculatorAlone()) {
    // One Brenzik at a time for the calculator: the one serving opens it.
    if (const std::optional<std::filesystem::path> folder = automation::AutomationFolder();
        folder && brenzik::HandIsotopeCalculatorOver(*folder, *request.calculatorFormula))
      return 0;
  }
  // The program ends when nobody holds it, not when its window closes (closing only hides).
  QApplication::setQuitOnLastWindowClosed(false);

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
    HandOverLog log(doc);
    log.Note(std::string(automationStart ? "started for a client" : "started by the user") + ", process " +
             std::to_string(QCoreApplication::applicationPid()));
    std::string noServer;
    const std::optional<std::filesystem::path> folder = automation::AutomationFolder(&noServer);
    brenzik::AutomationServer server(folder.value_or(std::filesystem::path()));
    brenzik::WindowHost host(frame, server, doc.values.options.onTop);
    host.told = [&log](const std::string& why) { log.Note("told the user: " + why); };
    host.calculatorOpened = [&log](const std::string& formula) {
      log.Note("isotope calculator opened" + (formula.empty() ? std::string() : " on " + formula));
      log.Note("windows on show: " + WindowsOnShow());
    };
    brenzik::BrenzikAutomation objects(doc, host, program.string(), automationStart);
    server.SetAutomation(&objects);
    frame.SetShowMainWindow([&objects](bool show) { objects.ShowMainWindow(show); });
    // The first program to listen serves the clients; a later one runs for its user only.
    if (!folder || !server.Listen(&noServer)) {
      std::fprintf(stderr, "brenzik: no automation server: %s\n", noServer.c_str());
      // Nobody watches a program started for a client: no box that would wait for a click.
      if (automationStart) {
        std::fprintf(stderr, "Error processing command line\n");
        return 1;
      }
    }
    bool clientCame = false;
    QObject::connect(&server, &brenzik::AutomationServer::clientCountChanged,
                     [&clientCame](int count) { clientCame = clientCame || count > 0; });
    if (automationStart) {
      // Hidden until the client shows it.
      if (brenzik::Splash* splash = brenzik::Splash::Current()) splash->CloseAfter(5000);
      // Once a client has come, its holds decide when the program ends.
      QTimer::singleShot(kClientWaitMs, &frame, [&clientCame, &frame] {
        if (!clientCame && !frame.isVisible()) QApplication::quit();
      });
    } else {
      brenzik::StartForUser(frame, objects, request);
    }
    // Clicks on peaks go where the user last sent them, to a pane that is on show.
    frame.RestoreClickAction();
    status = QApplication::exec();
    server.SetAutomation(nullptr);
    log.Note("ended");
    brenzik::SetErrorBeep({});
  }
  return status;
}
