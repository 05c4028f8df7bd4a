/*
 * Resolves the library a request names in a fixed order, position, then lookup, then write
 * permission, and gives handlers one way to refuse a request with a reason.
 */
#include "tolvan32/commands/command_preamble.h"

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {
namespace {

// The first position of the selection, or -1.
int SelectedPosition(const EngineRequest& r) {
  // The count is checked before positions[0] is read, so an entry left in an empty selection is
  // not used.
  if (r.selection.count < 1 || r.selection.count > kSelectionCapacity) return -1;
  const int32_t p = r.selection.positions[0];
  return p >= 0 && p < kSelectionCapacity ? p : -1;
}

}  // namespace

int32_t RequireLibrary(const EngineRequest& r, LibraryFrom from, LibraryUse use, std::shared_ptr<Library>* out,
                       int* position) {
  int at = static_cast<int>(r.spectrumLibrary);
  // Only a count of exactly 0 falls back to position 0; a negative or oversized count is still
  // refused below.
  if (from == LibraryFrom::kSelectionOrFirst && r.selection.count == 0) {
    at = 0;
  } else if (from != LibraryFrom::kSpectrumLocator) {
    at = SelectedPosition(r);
    if (at < 0) return kEngineBadArgument;
  }
  if (const int32_t e = Engine::Instance().Library(at, out); e != kEngineOk) return e;
  // Must follow the lookup, since it reads *out; on this refusal *out is already set but *position
  // is not.
  if (use == LibraryUse::kWrite && (*out)->readOnly()) return kEngineReadOnlyLibrary;
  if (position) *position = at;
  return kEngineOk;
}

int32_t RequireLibrarySnapshot(const EngineRequest& r, StatusReporter& status, std::shared_ptr<Library>* library,
                               std::shared_ptr<const LibraryIndex>* snapshot) {
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, library); e != kEngineOk) return e;
  return (*library)->Index(snapshot, &status);
}

int32_t RefuseRequest(const EngineRequest& r, const std::string& why) {
  // Without a status callback the reason is dropped and the caller sees only the code.
  if (r.statusProc != nullptr) StatusReporter(r).Text(why);
  return kEngineBadArgument;
}

}  // namespace tolvan32
