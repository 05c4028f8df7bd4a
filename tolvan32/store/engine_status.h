#pragma once
// Talks to the request's status procedure while a command works: message texts, cancel
// queries and percentages mapped into the request's progress range. A null procedure is
// allowed; then nothing is reported and nothing cancels.

#include <cstdint>
#include <string_view>

#include "common/engine_interface.h"

namespace tolvan32 {

class StatusReporter {
 public:
  StatusReporter() = default;  // reports nothing
  explicit StatusReporter(const EngineRequest& request);

  void Text(std::string_view message);
  // True once the procedure has asked to stop; asks again on every call until then.
  bool Cancelled();
  // Progress of this command, 0..100; sent only when it changed. With a progress range
  // other than 0xFF/0xFF the value is mapped into progressFrom..progressTo.
  void Percent(int percent);
  // Progress of step `done` of `total` (no report when total is 0).
  void Fraction(uint64_t done, uint64_t total) {
    if (total) Percent(static_cast<int>(done * 100 / total));
  }
  bool cancelled() const { return cancelled_; }

  // A reporter for one step of this command: its 0..100 % cover `from`..`to` % of this one,
  // so that nested work keeps the bar moving forward.
  StatusReporter Step(int from, int to) const;

 private:
  void Send(EngineStatus& status);

  EngineStatusProc proc_ = nullptr;
  intptr_t userValue_ = 0;
  uint8_t from_ = kProgressNotSet;
  uint8_t to_ = kProgressNotSet;
  int stepFrom_ = 0;
  int stepTo_ = 100;
  int lastPercent_ = -1;
  bool cancelled_ = false;
};

}  // namespace tolvan32
