/*
 * Keeps the engine's registered libraries, its current record and what commands hold between calls
 * in one process-wide object. Register builds a complete new list beside the old one and swaps it
 * in at the end, so a cancel on the way changes nothing. Library hands out shared ownership, so a
 * caller's pointer outlives Forget or Close. Forget empties an entry in place, since commands
 * address libraries by position.
 */
#include "tolvan32/commands/engine_state.h"

#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

Engine& Engine::Instance() {
  static Engine engine;
  return engine;
}

void Engine::Close() {
  for (auto& r : registered_) {
    std::shared_ptr<const LibraryIndex> index;
    if (r.library && !r.library->readOnly()) r.library->Index(&index);  // leave the files current
  }
  kept_ = Kept{};  // first: the first pass and the Any Peaks query hold snapshots and libraries
  registered_.clear();
  current_ = {};
  open_ = false;
}

int32_t Engine::Register(const std::vector<std::filesystem::path>& folders, StatusReporter* status) {
  std::vector<Registered> next;
  int32_t first = kEngineOk;
  for (size_t i = 0; i < folders.size(); ++i) {
    if (status) {
      status->Fraction(i, folders.size());
      if (status->Cancelled()) return kEngineCancelled;  // the old registration stays
    }
    Registered r;
    r.folder = folders[i];
    if (status) status->Text("Opening library " + r.folder.filename().string());
    for (const auto& old : registered_)
      if (old.library && old.folder == r.folder) r.library = old.library;
    // A folder given twice shares one open library at both positions. Paths are compared as text,
    // so two spellings of one folder count as two.
    for (const auto& done : next)
      if (done.library && done.folder == r.folder) r.library = done.library;
    if (!r.library) {
      std::unique_ptr<tolvan32::Library> lib;
      // Each folder gets its own slice of the bar: with 4 folders, the one at i = 1 runs from 25
      // to 50.
      StatusReporter step = status ? status->Step(static_cast<int>(i * 100 / folders.size()),
                                                  static_cast<int>((i + 1) * 100 / folders.size()))
                                   : StatusReporter();
      r.error = tolvan32::Library::Open(r.folder, &lib, &r.message, &step);
      if (r.error == kEngineCancelled) return r.error;
      if (lib) lib->ReadStoreThroughMapping();  // its hit records are read for every search
      r.library = std::move(lib);
    }
    if (r.error != kEngineOk && first == kEngineOk) first = r.error;
    next.push_back(std::move(r));
  }
  registered_ = std::move(next);
  // The selected position may now belong to another library.
  current_ = {};
  if (status) status->Percent(100);
  return first;
}

const Engine::Registered* Engine::At(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= registered_.size()) return nullptr;
  return &registered_[static_cast<size_t>(position)];
}

int32_t Engine::Library(int position, std::shared_ptr<tolvan32::Library>* out) const {
  const Registered* r = At(position);
  if (!r) return kEngineBadLibrary;
  // Without a library the result is an error even if none was recorded, so kEngineOk means that
  // *out was set.
  if (!r->library) return r->error != kEngineOk ? r->error : kEngineBadLibrary;
  *out = r->library;
  return kEngineOk;
}

void Engine::EndReads() {
  if (!holdingReads_) return;
  holdingReads_ = false;
  for (auto& r : registered_) {
    if (r.library) r.library->ReleaseReads();
  }
}

void Engine::Forget(int position) {
  if (position < 0 || static_cast<size_t>(position) >= registered_.size()) return;
  auto& r = registered_[static_cast<size_t>(position)];
  r.library.reset();
  r.error = kEngineBadLibrary;
  if (current_.position == position) current_ = {};
}

}  // namespace tolvan32
