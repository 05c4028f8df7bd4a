/*
 * Passes a request for the calculator to a running server over one short-lived socket connection.
 */
#include "brenzik/automation/calculator_hand_over.h"

#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"

namespace brenzik {

bool HandIsotopeCalculatorOver(const std::filesystem::path& folder, const std::string& formula, int timeoutMs) {
  automation::AutomationConnection connection;
  if (!connection.Connect(automation::ServerSocketPath(folder), timeoutMs)) return false;
  // The call gets the full timeoutMs again, so with the default 5000 both steps can take 10 s
  // together.
  const automation::Reply reply = connection.Call("app", "call", automation::app_member::kIsotopeCalculator,
                                                  automation::Value::Text(formula), timeoutMs);
  return reply.hr == automation::kOk;
}

}  // namespace brenzik
