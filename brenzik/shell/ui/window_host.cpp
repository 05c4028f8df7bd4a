/*
 * Carries out window, server and shutdown requests by forwarding them to the frame and the server.
 * Work that would pull the program from under its caller is posted to the Qt event loop, so the
 * calling method returns first. One-time callbacks hang on Qt connections whose context object
 * drops them when it is destroyed.
 */
#include "brenzik/shell/ui/window_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>

#include "brenzik/automation/automation_server.h"
#include "brenzik/shell/start_up.h"
#include "brenzik/shell/ui/formula_calculator_pane.h"
#include "brenzik/shell/ui/isotope_calculator.h"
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
  // Changing a window flag makes Qt hide a visible window, so this happens only on a real change
  // and before show().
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

void WindowHost::OpenIsotopeCalculator(const std::string& formula, std::function<void()> closed) {
  FormulaCalculatorPane& pane = *frame_.formulaCalculator();
  IsotopeCalculator& calculator = pane.isotopeCalculator();
  if (!calculator.HasWindow()) frame_.ToggleIsotopeCalculator();
  if (!formula.empty()) calculator.Open(formula);
  calculator.BringToFront();
  if (!frame_.isVisible())
    if (Splash* splash = Splash::Current()) splash->CloseNow();
  if (closed) {
    // The connection exists only after connect() returns, yet the lambda must name it; the shared
    // pointer gives both the same slot.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&pane, &FormulaCalculatorPane::isotopeCalculatorToggled, &frame_,
                             [once, closed = std::move(closed)](bool open) {
                               if (open) return;
                               // Dropping the connection before the call keeps a reopened and
                               // reclosed calculator from reporting twice, and the local copy does
                               // not depend on the lambda's captures.
                               const std::function<void()> tell = closed;  // the connection goes first
                               QObject::disconnect(*once);
                               tell();
                             });
  }
  if (calculatorOpened) calculatorOpened(formula);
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
  // The OK button, closing the box and the timer's accept all end in finished, so one connection
  // covers them. The timer has the box as its context and lapses if the box is deleted earlier.
  QObject::connect(box, &QMessageBox::finished, &frame_, close);
  QTimer::singleShot(kToldCloseMs, box, &QMessageBox::accept);
  box->show();
  box->raise();
  box->activateWindow();
  if (told) told(why);
}

}  // namespace brenzik
