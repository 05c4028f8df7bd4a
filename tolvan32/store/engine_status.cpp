/*
 * Sends texts, percentages and cancel queries to the status procedure of a request, synchronously.
 * A percentage passes through two mappings, first into the step's share of the command and then
 * into the request's range.
 */
#include "tolvan32/store/engine_status.h"

#include <algorithm>
#include <cstring>

namespace tolvan32 {

StatusReporter::StatusReporter(const EngineRequest& request)
    : proc_(request.statusProc), userValue_(request.userValue.handle), from_(request.progressFrom),
      to_(request.progressTo) {}

// Needs a non-null procedure, which the callers check first.
void StatusReporter::Send(EngineStatus& status) {
  status.userValue = userValue_;
  status.reply = 0;
  proc_(&status);
}

void StatusReporter::Text(std::string_view message) {
  if (!proc_) return;
  EngineStatus s{};
  s.kind = kEngineStatusText;
  // A long message is cut to leave the last byte of the zeroed buffer as terminator.
  std::memcpy(s.text, message.data(), std::min(message.size(), sizeof s.text - 1));
  Send(s);
}

bool StatusReporter::Cancelled() {
  if (!proc_ || cancelled_) return cancelled_;
  EngineStatus s{};
  s.kind = kEngineStatusCancelQuery;
  Send(s);
  cancelled_ = s.reply != 0;
  return cancelled_;
}

// Steps nest: within a step of 50..100, Step(20, 40) covers 60..70. The result is a separate copy,
// so a cancellation it sees is not recorded in this reporter.
StatusReporter StatusReporter::Step(int from, int to) const {
  StatusReporter step = *this;
  from = std::clamp(from, 0, 100);
  to = std::clamp(to, from, 100);
  step.stepFrom_ = stepFrom_ + (stepTo_ - stepFrom_) * from / 100;
  step.stepTo_ = stepFrom_ + (stepTo_ - stepFrom_) * to / 100;
  return step;
}

void StatusReporter::Percent(int percent) {
  if (!proc_) return;
  percent = stepFrom_ + (stepTo_ - stepFrom_) * std::clamp(percent, 0, 100) / 100;
  int value = percent;
  if (!(from_ == kProgressNotSet && to_ == kProgressNotSet)) {
    // A range of 0..0 (index builds) or one open end leaves the whole bar to this command.
    const int lo = from_ == kProgressNotSet ? 0 : from_;
    const int hi = to_ == kProgressNotSet || to_ < lo || (lo == 0 && to_ == 0) ? 100 : to_;
    // With a range of 20..60, 75 percent gives 20 + 40 * 75 / 100 = 50.
    value = lo + (hi - lo) * percent / 100;
  }
  if (value == lastPercent_) return;
  lastPercent_ = value;
  EngineStatus s{};
  s.kind = kEngineStatusPercent;
  s.percent = static_cast<int8_t>(value);
  Send(s);
}

}  // namespace tolvan32
