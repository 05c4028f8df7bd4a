// The desktop's orderly ends of the running program (QtTolvanShell::FollowDesktopSessionEnd):
// SIGTERM, the session manager's request to save and its end of the program, from the first
// moment of the start-up (QtTolvanShell::StartUp) to the end.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSessionManager>
#include <QTimer>

#include "platform/termination_signal.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"

namespace tolvan {

namespace {

// How long the end waits for a command the engine is running to finish before it looks again.
constexpr int kEngineCommandWaitMs = 200;

// The session manager ends the program through a quit event to the application, which closes
// every window. During the start-up that would close the main window before the saved state
// is read (and save the lists empty over it), or a start-up box that cannot be closed would
// keep the quit from happening at all: the event is taken here and answered once the start
// is over.
// The filter lives only while the start runs, so no later event passes through it.
class StartUpQuitFilter : public QObject {
 public:
  explicit StartUpQuitFilter(std::function<void()> quit) : quit_(std::move(quit)) { qApp->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != qApp || event->type() != QEvent::Quit) return false;
    quit_();
    return true;
  }

 private:
  std::function<void()> quit_;
};

}  // namespace

bool QtTolvanShell::StartUp(std::span<const std::string> args) {
  FollowDesktopSessionEnd();
  bool started = false;
  {
    startingUp_ = true;
    const StartUpQuitFilter quitDuringStartUp([this] { EndAsDesktopAsks(); });
    started = app_.InitInstance(args);
    startingUp_ = false;
  }
  // Asked to end while it started: as File > Exit, once the event loop runs.
  if (started && app_.EndAsked() && frame_) QTimer::singleShot(0, frame_.get(), [this] { CloseAsExit(); });
  return started;
}

void QtTolvanShell::FollowDesktopSessionEnd() {
  if (termination_) return;
  sessionEnd_ = std::make_unique<QObject>();
  termination_ = std::make_unique<platform::TerminationSignal>([this] { EndAsDesktopAsks(); });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, sessionEnd_.get(), [this](QSessionManager&) {
    // Before the start is over the lists are not all read yet. Inside an engine command the
    // saving could not read the Spec List's spectra: the close at the end of the session
    // saves them once the command is done.
    if (!app_.Started() || !frame_ || frame_->Closing() || InsideEngineStatusProcedure()) return;
    app_.SaveSettings();
  });
  // The session manager ends the program through Qt's quit, which closes the windows, the
  // main one included; an end of the event loop that closed none closes it here.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, sessionEnd_.get(), [this] { EndAsDesktopAsks(); });
}

void QtTolvanShell::EndAsDesktopAsks() {
  if (!startingUp_) {
    CloseAsExit();
    return;
  }
  // Every later message of the start goes to the log, and no question is asked.
  app_.AskToEnd();
  CloseModalWindows();
}

void QtTolvanShell::CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(0);
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) break;  // one that will not close
  }
}

void QtTolvanShell::CloseAsExit() {
  if (!frame_ || frame_->Closing()) return;
  // Saving needs the engine, which runs one command at a time: a signal that came while one
  // runs (its status procedure lets the event loop turn) is answered after it.
  if (InsideEngineStatusProcedure()) {
    QTimer::singleShot(kEngineCommandWaitMs, frame_.get(), [this] { CloseAsExit(); });
    return;
  }
  // As File > Exit: the settings, the layouts and the session are saved and the program is
  // asked to end, which also ends every dialog's event loop, unanswered.
  frame_->close();
}

}  // namespace tolvan
