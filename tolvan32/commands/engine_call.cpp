// The engine's entry point: checks the request, keeps one command at a time, and hands the
// command to its handler from the command table. Nothing is thrown across it.

#include <mutex>
#include <new>

#include "common/engine_interface.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/engine_state.h"

namespace {

using namespace tolvan32;

std::recursive_mutex gEngineMutex;
int gDepth = 0;  // > 0 while a command runs: a status procedure must not start another

int32_t Dispatch(EngineRequest& r, int32_t code) {
  const CommandHandler run = HandlerOf(code);
  if (run == nullptr) return kEngineUnknownCommand;  // whatever the engine's state
  if (code != ENGINE_OPEN && !Engine::Instance().isOpen()) return kEngineNotOpen;
  return run(r);
}

}  // namespace

extern "C" int32_t EngineCall(EngineRequest* request, int32_t code) {
  if (request == nullptr || request->code != code) return kEngineBadArgument;
  std::lock_guard<std::recursive_mutex> lock(gEngineMutex);
  if (gDepth > 0) return kEngineBusy;
  ++gDepth;
  int32_t result;
  try {
    result = Dispatch(*request, code);
  } catch (const std::bad_alloc&) {
    result = kEngineOutOfMemory;
  } catch (...) {
    result = kEngineBadArgument;
  }
  --gDepth;
  return result;
}
