#pragma once
// Allocation and re-use of the engine request block.

#include <memory>

#include "common/engine_interface.h"

namespace tolvan {

// A zero-filled block whose status procedure is `proc` (DefaultEngineCallback when null) and
// whose progress range is unset (0xFF, 0xFF). The caller owns it; FreeEngineRequest frees it.
EngineRequest* AllocEngineRequest(EngineStatusProc proc = nullptr);
void FreeEngineRequest(EngineRequest* request);

// Clears a block between two commands sent on it: every byte zero except the status
// procedure, which is kept, and the progress range, which becomes unset again.
void ClearEngineRequest(EngineRequest& request);

// Returned by CallEngine when a status procedure tries to start a command while the engine
// is still working on another; the engine is not called.
inline constexpr int32_t kEngineCallFromStatusProcedure = -1001;

// Writes `code` into the block and runs the command: 0 or an engine error code.
int32_t CallEngine(EngineRequest& request, int32_t code);

// The function CallEngine hands each command to: the engine's EngineCall unless a test has
// put a double in its place. SetEngineEntry returns the previous entry; null restores the
// engine's.
using EngineEntry = int32_t (*)(EngineRequest* request, int32_t code);
EngineEntry SetEngineEntry(EngineEntry entry);

// Puts `entry` in place for one scope.
class ScopedEngineEntry {
 public:
  explicit ScopedEngineEntry(EngineEntry entry) : previous_(SetEngineEntry(entry)) {}
  ~ScopedEngineEntry() { SetEngineEntry(previous_); }
  ScopedEngineEntry(const ScopedEngineEntry&) = delete;
  ScopedEngineEntry& operator=(const ScopedEngineEntry&) = delete;

 private:
  EngineEntry previous_;
};

struct EngineRequestDeleter {
  void operator()(EngineRequest* request) const { FreeEngineRequest(request); }
};
using EngineRequestPtr = std::unique_ptr<EngineRequest, EngineRequestDeleter>;

inline EngineRequestPtr MakeEngineRequest(EngineStatusProc proc = nullptr) {
  return EngineRequestPtr(AllocEngineRequest(proc));
}

}  // namespace tolvan
