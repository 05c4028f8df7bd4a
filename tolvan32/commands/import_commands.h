#pragma once
// The engine's file commands: listing and reading the items of an import file, and
// appending spectra to MSP and JCAMP-DX files.

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan32 {

int32_t ScanImportFile(EngineRequest& request);   // ENGINE_SCAN_IMPORT_FILE
int32_t ReadImportItem(EngineRequest& request);   // ENGINE_READ_IMPORT_ITEM
int32_t WriteMspFile(EngineRequest& request);     // ENGINE_WRITE_MSP
int32_t WriteJcampFile(EngineRequest& request);   // ENGINE_WRITE_JCAMP

}  // namespace tolvan32
