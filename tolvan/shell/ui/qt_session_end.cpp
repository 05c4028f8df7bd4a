// The desktop's orderly ends of the running program (QtTolvanShell::FollowDesktopSessionEnd):
// SIGTERM, the session manager's request to save and its end of the program.

#include <QGuiApplication>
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

}  // namespace

void QtTolvanShell::FollowDesktopSessionEnd() {
  if (!frame_ || termination_) return;
  termination_ = std::make_unique<platform::TerminationSignal>([this] { CloseAsExit(); });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame_.get(), [this](QSessionManager&) {
    // Inside an engine command the saving could not read the Spec List's spectra: the close
    // at the end of the session saves them once the command is done.
    if (frame_->Closing() || InsideEngineStatusProcedure()) return;
    app_.SaveSettings();
  });
  // The session manager ends the program through Qt's quit, which closes the windows, the
  // main one included; an end of the event loop that closed none closes it here.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame_.get(), [this] { CloseAsExit(); });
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
