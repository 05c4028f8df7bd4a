#pragma once
// Progress of a long search, reported to the caller's status procedure: each report is a
// cancel query, then the percent, then (when given) a text.

#include <cstdint>

struct EngineStatus;

namespace yarbel {

struct StatusTarget {
  void (*status)(EngineStatus*) = nullptr;
  intptr_t userValue = 0;  // handed back in every record (the caller's progress window)
  int percentStart = 0, percentEnd = 100;
};

// Step `done` of `total`: false when the caller replies "cancel" to the query. Without a
// status procedure nothing is reported and the answer is true.
bool ReportProgress(const StatusTarget& target, uint64_t done, uint64_t total, const char* text);

}  // namespace yarbel
