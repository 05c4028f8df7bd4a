// The engine's entry point: checks the request, keeps one command at a time, and hands the
// command to its handler. Nothing is thrown across it.

#include <mutex>
#include <new>

#include "common/engine_interface.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/import_commands.h"
#include "tolvan32/commands/spectrum_search_commands.h"

namespace {

using namespace tolvan32;

struct Handler {
  int32_t code;
  int32_t (*run)(EngineRequest&);
};

// Every command the engine knows, with its handler.
constexpr Handler kHandlers[] = {
    {ENGINE_OPEN, CmdOpen},
    {ENGINE_CLOSE, CmdClose},
    {ENGINE_REGISTER_LIBRARIES, CmdRegisterLibraries},
    {ENGINE_END_REGISTRATION, CmdEndRegistration},
    {ENGINE_COUNT_SPECTRA, CmdCountSpectra},
    {ENGINE_GET_FIRST_ID, CmdFirstId},
    {ENGINE_GET_LAST_ID, CmdLastId},
    {ENGINE_CREATE_LIBRARY, CmdCreateLibrary},
    {ENGINE_DELETE_LIBRARY, CmdDeleteLibrary},
    {ENGINE_QUERY_LIBRARY_FILES, CmdQueryLibraryFiles},
    {ENGINE_CHECK_STRUCTURES, CmdCheckStructures},
    {ENGINE_CONVERT_NAME, CmdConvertName},
    {ENGINE_READ_SPECTRUM, CmdReadSpectrum},
    {ENGINE_READ_HIT, CmdReadSpectrum},
    {ENGINE_READ_HIT_FOR_QUERY, CmdReadSpectrum},
    {ENGINE_ADD_SPECTRUM, CmdAddSpectrum},
    {ENGINE_DELETE_SPECTRUM, CmdDeleteSpectrum},
    {ENGINE_SCAN_IMPORT_FILE, ScanImportFile},
    {ENGINE_READ_IMPORT_ITEM, ReadImportItem},
    {ENGINE_WRITE_MSP, WriteMspFile},
    {ENGINE_WRITE_JCAMP, WriteJcampFile},
    {ENGINE_SEARCH_SPECTRUM_SETUP, SetUpSpectrumSearch},
    {ENGINE_COMPARE_SPECTRA, CompareSpectraCommand},
    {ENGINE_SEARCH_SPECTRUM, CmdSearchSpectrum},
    {ENGINE_SEARCH_SPECTRUM_REFINE, CmdRefineSpectrumSearch},
    {ENGINE_SEARCH_MW, CmdSearchMw},
    {ENGINE_APPLY_CONSTRAINTS, CmdApplyConstraints},
};

std::recursive_mutex gEngineMutex;
int gDepth = 0;  // > 0 while a command runs: a status procedure must not start another

int32_t Dispatch(EngineRequest& r, int32_t code) {
  for (const Handler& h : kHandlers) {
    if (h.code != code) continue;
    if (code != ENGINE_OPEN && !Engine::Instance().isOpen()) return kEngineNotOpen;
    return h.run(r);
  }
  return kEngineUnknownCommand;  // whatever the engine's state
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
