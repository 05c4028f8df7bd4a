#pragma once
// Error codes that EngineCall returns. 0 is success; callers show other codes as numbers,
// and test only kEngineTooManySimilar, kEngineCancelled and kEngineOnlyTandemSpectra (-15, an
// EI search with no library of EI spectra) by value (common/engine_interface.h names them).

#include <cstdint>

enum EngineError : int32_t {
  kEngineOk = 0,
  kEngineNotOpen = -1,           // a command other than ENGINE_OPEN before the engine was opened
  kEngineUnknownCommand = -2,
  kEngineBadArgument = -3,       // a missing buffer, a capacity of 0, an unreadable text
  kEngineBadLibrary = -4,        // a library position outside the registration
  kEngineReadOnlyLibrary = -5,   // a write to a main or replicate library
  kEngineNotFound = -6,          // no spectrum, item or library of that identifier
  kEngineIoError = -7,           // a file could not be read or written
  kEngineDamagedLibrary = -8,    // library files that fail their checks
  kEngineCancelled = -9,         // stopped by the status procedure; results so far are kept
  kEngineBadFormat = -10,        // an import file or item that cannot be read
  kEngineOutOfMemory = -11,
  kEngineLibraryExists = -12,    // ENGINE_CREATE_LIBRARY on a folder that already holds a library
  kEngineBusy = -13,             // EngineCall re-entered from a status procedure
  kEngineLibraryFull = -14,      // no identifier left in the library's range
  kEngineStructureTooLarge = -20,  // more atoms, bonds or labels than a structure record holds
};
