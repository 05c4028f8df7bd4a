#pragma once
// The checks at the head of a one-library command: where the request names its library,
// that the position is registered and opened, and that the library may be written when the
// command writes. Handlers call RequireLibrary first and return its error unchanged. Also
// what every handler reads of its request's text and how it refuses a request.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/engine_interface.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_status.h"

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

// The library of the selection's first position, for reading, with the current snapshot of
// its derived files (rebuilt first when stale, with progress through `status`): the head of
// the commands that build a library's index files from its records.
int32_t RequireLibrarySnapshot(const EngineRequest& r, StatusReporter& status, std::shared_ptr<Library>* library,
                               std::shared_ptr<const LibraryIndex>* snapshot);

// The request's text field up to its terminating zero (all of it when it has none).
inline std::string_view RequestText(const EngineRequest& r) { return {r.text, strnlen(r.text, sizeof r.text)}; }

// Refuses a request: shows `why` on the caller's status line, when it gave one, and returns
// kEngineBadArgument.
int32_t RefuseRequest(const EngineRequest& r, const std::string& why);

}  // namespace tolvan32
