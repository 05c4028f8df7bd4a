// The engine's entry points. Each command is handled in the file of its family.

#include "common/engine_interface.h"
#include "tolvan32/engine_errors.h"
#include "tolvan32/import_commands.h"

#include <new>

extern "C" int32_t EngineCall(EngineRequest* request, int32_t code) {
  if (request == nullptr || request->code != code) return kEngineBadArgument;
  try {
    switch (code) {
      case ENGINE_SCAN_IMPORT_FILE: return tolvan32::ScanImportFile(*request);
      case ENGINE_READ_IMPORT_ITEM: return tolvan32::ReadImportItem(*request);
      case ENGINE_WRITE_MSP: return tolvan32::WriteMspFile(*request);
      case ENGINE_WRITE_JCAMP: return tolvan32::WriteJcampFile(*request);
      default:
        return kEngineUnknownCommand;
    }
  } catch (const std::bad_alloc&) {
    return kEngineOutOfMemory;
  } catch (...) {
    return kEngineBadArgument;
  }
}
