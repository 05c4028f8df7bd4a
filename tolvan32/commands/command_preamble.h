#pragma once
// The checks at the head of a one-library command: where the request names its library,
// that the position is registered and opened, and that the library may be written when the
// command writes. Handlers call RequireLibrary first and return its error unchanged.

#include <cstdint>
#include <memory>

#include "common/engine_interface.h"
#include "tolvan32/index/library.h"

namespace tolvan32 {

// Where a command's request names its library.
enum class LibraryFrom {
  kSelection,         // the first position of the library selection
  kSelectionOrFirst,  // the same; an empty selection (count 0) names the first registered library
  kSpectrumLocator,   // spectrumLibrary, the library of the spectrum to read
};

enum class LibraryUse { kRead, kWrite };

// The library the request names: kEngineBadArgument for a selection without a valid first
// position, kEngineBadLibrary for an unregistered position, the library's own error when it
// could not be opened, kEngineReadOnlyLibrary for a write to a main or replicate library.
// `position` (may be null) receives the position.
int32_t RequireLibrary(const EngineRequest& r, LibraryFrom from, LibraryUse use, std::shared_ptr<Library>* out,
                       int* position = nullptr);

}  // namespace tolvan32
