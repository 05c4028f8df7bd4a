#pragma once
// What a command keeps per registered library between calls (a sorted names list, the
// peak lists of the Any Peaks query, a mass index read from its file): one value for the
// snapshot of the library's derived files it was made from. A value of another snapshot
// is never handed out, and an entry goes as soon as its library or its snapshot does, so
// the cache holds neither the library nor its mapped files open. Engine commands come one
// at a time, so a cache needs no lock. The engine holds every cache (Engine::Kept in
// engine_state.h).

#include <map>
#include <memory>

#include "tolvan32/index/library.h"

namespace tolvan32 {

template <typename T>
class LibraryCache {
 public:
  // The value kept for `library` when it was made from `snapshot`, else null.
  T* Current(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot) {
    DropExpired();
    const auto it = entries_.find(library.get());
    if (it == entries_.end() || it->second.snapshot.lock() != snapshot) return nullptr;
    return it->second.value.get();
  }

  // Keeps `value` as the one made from `snapshot` and returns it; a null value forgets what
  // was kept for the library.
  T* Keep(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot,
          std::unique_ptr<T> value) {
    DropExpired();
    if (!value) {
      entries_.erase(library.get());
      return nullptr;
    }
    Entry& entry = entries_[library.get()];
    entry.library = library;
    entry.snapshot = snapshot;
    entry.value = std::move(value);
    return entry.value.get();
  }

 private:
  struct Entry {
    std::weak_ptr<Library> library;
    std::weak_ptr<const LibraryIndex> snapshot;
    std::unique_ptr<T> value;
  };

  void DropExpired() {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->second.library.expired() || it->second.snapshot.expired() ? entries_.erase(it) : std::next(it);
  }

  std::map<const Library*, Entry> entries_;
};

}  // namespace tolvan32
