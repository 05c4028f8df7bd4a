/*
 * Turns a step count into a percentage of the caller's range and hands it to the status procedure
 * in up to three records, the later ones only when the query was not answered with a cancel.
 */
#include "yarbel/status_report.h"

#include <cstring>

#include "common/engine_interface.h"

namespace yarbel {

bool ReportProgress(const StatusTarget& target, uint64_t done, uint64_t total, const char* text) {
  if (target.status == nullptr) return true;
  EngineStatus s{};
  s.kind = kEngineStatusCancelQuery;
  s.userValue = target.userValue;
  // Unsigned arithmetic kept to a byte, as the progress windows read it.
  const unsigned span = static_cast<unsigned>(target.percentEnd - target.percentStart);
  // A range of 25 to 100 with step 1000 of 4000 gives 25 + 75 * 1000 / 4000 = 43.
  s.percent = static_cast<int8_t>(static_cast<unsigned>(target.percentStart) +
                                  static_cast<unsigned>(static_cast<uint64_t>(span) * done / (total ? total : 1)));
  target.status(&s);
  if (s.reply != 0) return false;
  const int8_t percent = s.percent;
  s = EngineStatus{};
  s.kind = kEngineStatusPercent;
  s.percent = percent;
  s.userValue = target.userValue;
  target.status(&s);
  if (text != nullptr) {
    s = EngineStatus{};
    s.kind = kEngineStatusText;
    s.userValue = target.userValue;
    // The cleared last byte ends a text that is cut.
    std::strncpy(s.text, text, sizeof s.text - 1);
    target.status(&s);
  }
  return true;
}

}  // namespace yarbel
