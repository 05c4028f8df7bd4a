#pragma once
// The automation's requests to the desktop: the wait cursor, the main window, and starting
// the program of "THIRDPARTY.MSD" with an argument list (never through a shell).

#include <functional>

#include "tolvan/shell/automation_run.h"

class QtAutomationHost : public AutomationHost {
 public:
  void SetWaitCursor(bool on) override;
  void ShowLibrarySearchWindow() override;
  void StartProgram(const std::vector<std::string>& programAndArguments) override;

  std::function<void()> showMainWindow;  // restores and raises the main window
};
