// The engine's entry point: checks the request, keeps one command at a time, and hands the
// command to its handler from the command table. Nothing is thrown across it.

#include <mutex>
#include <new>

#include "common/engine_interface.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/engine_state.h"

namespace tolvan32 {
namespace {

std::recursive_mutex gEngineMutex;
int gDepth = 0;  // > 0 while a command runs: a status procedure must not start another

// The commands that keep the read transactions of ENGINE_BEGIN_READS.
bool KeepsHeldReads(int32_t code) {
  return code == ENGINE_READ_HIT || code == ENGINE_READ_HIT_FOR_QUERY || code == ENGINE_READ_SPECTRUM ||
         code == ENGINE_BEGIN_READS;
}

int32_t Dispatch(EngineRequest& r, int32_t code) {
  const CommandHandler run = HandlerOf(code);
  if (run == nullptr) return kEngineUnknownCommand;  // whatever the engine's state
  if (code != ENGINE_OPEN && !Engine::Instance().isOpen()) return kEngineNotOpen;
  // No other command runs inside a held read: a write could not begin, and another process
  // could not commit while the engine waits for its caller.
  if (!KeepsHeldReads(code)) Engine::Instance().EndReads();
  return run(r);
}

}  // namespace
}  // namespace tolvan32

extern "C" int32_t EngineCall(EngineRequest* request, int32_t code) {
  if (request == nullptr || request->code != code) return kEngineBadArgument;
  std::lock_guard<std::recursive_mutex> lock(tolvan32::gEngineMutex);
  if (tolvan32::gDepth > 0) return kEngineBusy;
  ++tolvan32::gDepth;
  int32_t result;
  try {
    result = tolvan32::Dispatch(*request, code);
  } catch (const std::bad_alloc&) {
    result = kEngineOutOfMemory;
  } catch (...) {
    result = kEngineBadArgument;
  }
  --tolvan32::gDepth;
  return result;
}
