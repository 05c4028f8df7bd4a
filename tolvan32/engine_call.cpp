// The engine's entry points. Each command is handled in the file of its family.

#include "common/engine_interface.h"
#include "tolvan32/engine_errors.h"
#include "tolvan32/spectrum_search_commands.h"

#include <new>

extern "C" int32_t EngineCall(EngineRequest* request, int32_t code) {
  if (request == nullptr || request->code != code) return kEngineBadArgument;
  try {
    switch (code) {
      case ENGINE_SEARCH_SPECTRUM_SETUP:
        return tolvan32::SetUpSpectrumSearch(*request);
      case ENGINE_COMPARE_SPECTRA:
        return tolvan32::CompareSpectraCommand(*request);
      default:
        return kEngineUnknownCommand;
    }
  } catch (const std::bad_alloc&) {
    return kEngineOutOfMemory;
  } catch (...) {
    return kEngineBadArgument;
  }
}
