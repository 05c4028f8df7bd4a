#pragma once
// Handlers of the engine commands, one function per command; EngineCall dispatches to them
// after checking that the engine is open. Each returns 0 or an engine error code.

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan32 {

// Connection and registration (commands_library.cpp).
int32_t CmdOpen(EngineRequest& r);
int32_t CmdClose(EngineRequest& r);
int32_t CmdRegisterLibraries(EngineRequest& r);
int32_t CmdEndRegistration(EngineRequest& r);
int32_t CmdCountSpectra(EngineRequest& r);
int32_t CmdFirstId(EngineRequest& r);
int32_t CmdLastId(EngineRequest& r);
int32_t CmdCreateLibrary(EngineRequest& r);
int32_t CmdDeleteLibrary(EngineRequest& r);
int32_t CmdQueryLibraryFiles(EngineRequest& r);
int32_t CmdCheckStructures(EngineRequest& r);
int32_t CmdConvertName(EngineRequest& r);

// Spectra (commands_spectrum.cpp).
int32_t CmdReadSpectrum(EngineRequest& r);  // ENGINE_READ_SPECTRUM, ENGINE_READ_HIT, ENGINE_READ_HIT_FOR_QUERY
int32_t CmdAddSpectrum(EngineRequest& r);
int32_t CmdDeleteSpectrum(EngineRequest& r);

// The position a one-library command names (the first of the selection), or -1.
int SelectedPosition(const EngineRequest& r);

}  // namespace tolvan32
