/*
 * Creates, resets and sends request blocks. A command goes through CallEngine, which refuses a
 * call made from inside a status procedure, writes the code into the block and hands it to the
 * current entry function, a pointer shared by the whole program.
 */
#include "tolvan/engine_client/engine_request.h"

#include <cstring>

#include "tolvan/engine_client/engine_status_procs.h"

namespace tolvan {

EngineRequest* AllocEngineRequest(EngineStatusProc proc) {
  auto* request = new EngineRequest;
  std::memset(request, 0, sizeof *request);
  request->statusProc = proc != nullptr ? proc : DefaultEngineCallback;
  request->progressFrom = kProgressNotSet;
  request->progressTo = kProgressNotSet;
  return request;
}

void FreeEngineRequest(EngineRequest* request) { delete request; }

void ClearEngineRequest(EngineRequest& request) {
  // Saved because the memset wipes it. Pointers to attached buffers are wiped as well, so they
  // must be attached anew before the next command.
  const EngineStatusProc proc = request.statusProc;
  std::memset(&request, 0, sizeof request);
  request.statusProc = proc;
  request.progressFrom = kProgressNotSet;
  request.progressTo = kProgressNotSet;
}

namespace {
EngineEntry g_engineEntry = &EngineCall;
}

EngineEntry SetEngineEntry(EngineEntry entry) {
  const EngineEntry previous = g_engineEntry;
  g_engineEntry = entry != nullptr ? entry : &EngineCall;
  return previous;
}

int32_t CallEngine(EngineRequest& request, int32_t code) {
  if (InsideEngineStatusProcedure()) return kEngineCallFromStatusProcedure;
  request.code = code;
  // What the engine showed while it worked goes with the work; the reason of a refusal stays.
  EngineStatusTextScope texts;
  const int32_t result = g_engineEntry(&request, code);
  // A cancel and a full list count as ordinary ends, so their texts go as after a success.
  if (result != 0 && result != kEngineStoppedByCancel && result != kEngineTooManySimilar) texts.Keep();
  return result;
}

}  // namespace tolvan
