/*
 * Routes a user's start: a calculator-only request returns before the main window is shown,
 * otherwise window, documents and calculator follow in that order.
 */
#include "brenzik/shell/ui/user_start.h"

#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/shell/ui/main_frame.h"

namespace brenzik {

void StartForUser(MainFrame& frame, BrenzikAutomation& objects, const UserStartRequest& request) {
  if (request.calculatorAlone()) {
    objects.OpenIsotopeCalculator(*request.calculatorFormula);
    return;
  }
  objects.ShowMainWindow(true);
  bool opened = false;
  // The call stands left of ||, so later files still open after one succeeds.
  for (const std::string& file : request.files) opened = frame.OpenDocumentFile(file) || opened;
  if (!opened) frame.ReopenRecentFile();
  if (request.calculatorFormula) objects.OpenIsotopeCalculator(*request.calculatorFormula);
}

}  // namespace brenzik
