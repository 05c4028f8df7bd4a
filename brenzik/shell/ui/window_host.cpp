#include "brenzik/shell/ui/window_host.h"

#include <QApplication>
#include <QTimer>

#include "brenzik/automation/automation_server.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/splash.h"

namespace brenzik {

void WindowHost::ShowWindow(bool show) {
  if (!show) {
    frame_.hide();
    return;
  }
  if (frame_.isMinimized()) frame_.showNormal();
  if (frame_.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop_)
    frame_.setWindowFlag(Qt::WindowStaysOnTopHint, onTop_);
  frame_.show();
  frame_.raise();
  frame_.activateWindow();
  if (Splash* splash = Splash::Current()) splash->CloseAfter(500);
}

void WindowHost::StartTransferTimer() { frame_.StartTransferTimer(); }

void WindowHost::Revoke() { server_.Revoke(); }

void WindowHost::DisconnectAllClients() {
  QTimer::singleShot(0, &server_, [this] { server_.DisconnectAllClients(); });
}

void WindowHost::CloseProgram() {
  QTimer::singleShot(300, &frame_, [this] {
    frame_.CloseForGood();
    QApplication::quit();
  });
}

}  // namespace brenzik
