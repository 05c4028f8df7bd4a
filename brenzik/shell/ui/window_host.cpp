#include "brenzik/shell/ui/window_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "brenzik/automation/automation_server.h"
#include "brenzik/shell/start_up.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/splash.h"

namespace brenzik {
namespace {

// How long the reason for a close stays on the screen unless the user dismisses it.
constexpr int kToldCloseMs = 3000;

}  // namespace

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

void WindowHost::CloseProgram(const std::string& why) {
  const auto close = [this] {
    frame_.CloseForGood();
    QApplication::quit();
  };
  if (why.empty()) {
    QTimer::singleShot(300, &frame_, close);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Information, kProgramTitle, QString::fromStdString(why), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  QObject::connect(box, &QMessageBox::finished, &frame_, close);
  QTimer::singleShot(kToldCloseMs, box, &QMessageBox::accept);
  box->show();
  box->raise();
  box->activateWindow();
  if (told) told(why);
}

}  // namespace brenzik
