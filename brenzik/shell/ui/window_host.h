#pragma once
// What the automation objects do to the program's main window and server: show and hide the
// window, start the hand-over timer, stop taking clients, close the clients' connections,
// open the Isotope Calculator in front, and end the program once nobody holds it any more.

#include <functional>
#include <string>

#include "brenzik/automation/brenzik_automation.h"

namespace brenzik {

class AutomationServer;
class MainFrame;

class WindowHost : public AutomationHost {
 public:
  // `onTop` is the "OnTop" option as it is at each showing.
  WindowHost(MainFrame& frame, AutomationServer& server, const bool& onTop)
      : frame_(frame), server_(server), onTop_(onTop) {}
  void ShowWindow(bool show) override;
  void StartTransferTimer() override;
  void Revoke() override;
  // After the reply to the call that asked for it has gone out.
  void DisconnectAllClients() override;
  // The orderly close: what is queued (a reply, a repaint) runs first, then the window
  // closes for good and the event loop ends. A reason is shown in a box first, which closes
  // by itself after a few seconds (nobody may be at the screen).
  void CloseProgram(const std::string& why) override;
  // Without the main window on show the splash goes at once: the calculator is what the
  // start was for.
  void OpenIsotopeCalculator(const std::string& formula, std::function<void()> closed) override;
  // Told each reason shown (the program's hand-over log notes it).
  std::function<void(const std::string& why)> told;
  // Told each opening of the Isotope Calculator, with its formula (the log notes it too).
  std::function<void(const std::string& formula)> calculatorOpened;

 private:
  MainFrame& frame_;
  AutomationServer& server_;
  const bool& onTop_;
};

}  // namespace brenzik
