// The engine's entry points. Each command is handled in the file of its family.

#include "common/engine_interface.h"
#include "tolvan32/engine_errors.h"

#include <new>

extern "C" int32_t EngineCall(EngineRequest* request, int32_t code) {
  if (request == nullptr || request->code != code) return kEngineBadArgument;
  try {
    switch (code) {
      default:
        return kEngineUnknownCommand;
    }
  } catch (const std::bad_alloc&) {
    return kEngineOutOfMemory;
  } catch (...) {
    return kEngineBadArgument;
  }
}
