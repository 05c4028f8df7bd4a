// The engine's entry point: checks the request, keeps one command at a time, and hands the
// command to its handler. Nothing is thrown across it.

#include <mutex>
#include <new>

#include "common/engine_interface.h"
#include "tolvan32/engine_commands.h"
#include "tolvan32/engine_errors.h"
#include "tolvan32/engine_state.h"

namespace {

std::recursive_mutex gEngineMutex;
int gDepth = 0;  // > 0 while a command runs: a status procedure must not start another

int32_t Dispatch(EngineRequest& r, int32_t code) {
  using namespace tolvan32;
  if (code == ENGINE_OPEN) return CmdOpen(r);
  if (!Engine::Instance().isOpen()) return kEngineNotOpen;
  switch (code) {
    case ENGINE_CLOSE: return CmdClose(r);
    case ENGINE_REGISTER_LIBRARIES: return CmdRegisterLibraries(r);
    case ENGINE_END_REGISTRATION: return CmdEndRegistration(r);
    case ENGINE_COUNT_SPECTRA: return CmdCountSpectra(r);
    case ENGINE_GET_FIRST_ID: return CmdFirstId(r);
    case ENGINE_GET_LAST_ID: return CmdLastId(r);
    case ENGINE_CREATE_LIBRARY: return CmdCreateLibrary(r);
    case ENGINE_DELETE_LIBRARY: return CmdDeleteLibrary(r);
    case ENGINE_QUERY_LIBRARY_FILES: return CmdQueryLibraryFiles(r);
    case ENGINE_CHECK_STRUCTURES: return CmdCheckStructures(r);
    case ENGINE_CONVERT_NAME: return CmdConvertName(r);
    case ENGINE_READ_SPECTRUM:
    case ENGINE_READ_HIT:
    case ENGINE_READ_HIT_FOR_QUERY: return CmdReadSpectrum(r);
    case ENGINE_ADD_SPECTRUM: return CmdAddSpectrum(r);
    case ENGINE_DELETE_SPECTRUM: return CmdDeleteSpectrum(r);
    default: return kEngineUnknownCommand;
  }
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
