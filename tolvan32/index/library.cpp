#include "tolvan32/index/library.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/index/library_writer.h"

namespace tolvan32 {
namespace {

// A file nobody may write (no write permission bit at all) marks the library read-only for
// every user: the superuser passes access() whatever the bits say.
bool Writable(const std::filesystem::path& p) {
  std::error_code ec;
  const auto perms = std::filesystem::status(p, ec).permissions();
  if (ec) return false;
  constexpr auto kAnyWrite =
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;
  return (perms & kAnyWrite) != std::filesystem::perms::none && ::access(p.c_str(), W_OK) == 0;
}

constexpr int kReadOnlyLoadAttempts = 5;
constexpr auto kReadOnlyLoadPause = std::chrono::milliseconds(50);

}  // namespace

int32_t Library::Open(const std::filesystem::path& folder, std::unique_ptr<Library>* out, std::string* error,
                      StatusReporter* status) {
  auto kind = FindStoreKind(folder);
  std::filesystem::path storeFile;
  if (kind) {
    storeFile = *platform::FindFileNoCase(folder, StoreFileName(*kind));
  } else if (const auto completed = LibraryWriter::CompletedStore(folder)) {
    // This process builds the library and makes its last files from it.
    kind = FindUnfinishedBuild(folder);
    storeFile = *completed;
  }
  if (!kind) {
    if (error)
      *error = FindUnfinishedBuild(folder)
                   ? folder.string() + " holds a library build that never finished, not a library; build it again"
                   : "no library store in " + folder.string();
    return kEngineNotFound;
  }
  const bool readOnly = *kind != LibraryKind::kUser || !Writable(folder) || !Writable(storeFile);
  std::unique_ptr<Library> lib(new Library);
  lib->folder_ = folder;
  int32_t r = SpectrumStore::Open(storeFile, readOnly, &lib->store_, error);
  if (r != kEngineOk) return r;
  lib->kind_ = *kind;
  lib->readOnly_ = readOnly;
  if (lib->store_->kind() != *kind) {
    if (error) *error = "store of another kind in " + folder.string();
    return kEngineDamagedLibrary;
  }
  if ((r = lib->LoadIndex(status, error)) != kEngineOk) return r;
  *out = std::move(lib);
  return kEngineOk;
}

int32_t Library::Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<Library>* out,
                        std::string* error) {
  if (const int32_t r = PrepareNewLibraryFolder(folder, error); r != kEngineOk) return r;
  std::unique_ptr<SpectrumStore> store;
  int32_t r = SpectrumStore::Create(folder / std::string(StoreFileName(kind)), kind, &store, error);
  if (r != kEngineOk) return r;
  // Under the store's lock, as every writer of derived files (see RebuildIndex): a process
  // that opens the new library at once waits instead of rebuilding beside this one.
  r = store->UnderWriteLock([&] { return IndexBuilder(kind).Write(folder, store->generation(), nullptr, error); });
  store.reset();
  if (r != kEngineOk) return r;
  if (!out) return kEngineOk;
  return Open(folder, out, error);
}

int32_t Library::LoadIndex(StatusReporter* status, std::string* error) {
  std::string bad;
  for (int attempt = 0;; ++attempt) {
    if (int32_t r = store_->Refresh(); r != kEngineOk) return r;
    std::shared_ptr<const LibraryIndex> fresh;
    if (LibraryIndex::Load(folder_, kind(), store_->generation(), &fresh, &bad) == kEngineOk) {
      Adopt(std::move(fresh), store_->generation());
      return kEngineOk;
    }
    // Stale, missing or damaged: a writable library makes them (unless another process has
    // just done so). Files that are newer than the store as last read are found there too,
    // since the store is read again under the lock.
    if (!readOnly()) return WriteIndex(/*force=*/false, status, error);
    // A read-only user library may be shared with a process that writes it: its files
    // settle on the store's generation once that process's rebuild is through.
    if (kind() != LibraryKind::kUser || attempt >= kReadOnlyLoadAttempts) break;
    std::this_thread::sleep_for(kReadOnlyLoadPause);
  }
  if (error) *error = "library file damaged or out of date: " + (folder_ / bad).string();
  return kEngineDamagedLibrary;
}

int32_t Library::RebuildIndex(StatusReporter* status, std::string* error) {
  if (!store_) return kEngineNotFound;
  if (readOnly()) return kEngineReadOnlyLibrary;
  return WriteIndex(/*force=*/true, status, error);
}

int32_t Library::WriteIndex(bool force, StatusReporter* status, std::string* error) {
  // Under the store's write lock one process writes the files at a time and no change
  // commits meanwhile: the files carry the generation of exactly the spectra they hold, and
  // an older set never replaces a newer one.
  return store_->UnderWriteLock([&]() -> int32_t {
    const uint64_t generation = store_->generation();
    std::shared_ptr<const LibraryIndex> fresh;
    std::string bad;
    if (force || LibraryIndex::Load(folder_, kind(), generation, &fresh) != kEngineOk) {
      RemoveTemporaryFiles();  // left by a process killed while it wrote; none is being written now
      IndexBuilder builder(kind());
      int32_t r = store_->ForEach([&](const StoredSpectrum& s) {
        builder.Add(s);
        return !(status && (builder.size() % 4096) == 0 && status->Cancelled());
      });
      if (r == kEngineOk) r = builder.Write(folder_, generation, status, error);
      if (r != kEngineOk) return r;
      if (LibraryIndex::Load(folder_, kind(), generation, &fresh, &bad) != kEngineOk) {
        if (error) *error = "library file damaged as soon as written: " + (folder_ / bad).string();
        return kEngineDamagedLibrary;
      }
    }
    Adopt(std::move(fresh), generation);
    return kEngineOk;
  });
}

void Library::Adopt(std::shared_ptr<const LibraryIndex> index, uint64_t generation) {
  index_ = std::move(index);
  indexGeneration_ = generation;
  indexSize_ = index_->size();
}

void Library::RemoveTemporaryFiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    for (const auto& f : LibraryFiles(kind()))
      if (platform::IsTemporaryFileOf(name, f.name)) std::filesystem::remove(entry.path(), ec);
    for (const std::string_view f : kOnDemandFileNames)
      if (platform::IsTemporaryFileOf(name, f)) std::filesystem::remove(entry.path(), ec);
  }
}

int32_t Library::Index(std::shared_ptr<const LibraryIndex>* out, StatusReporter* status) {
  if (!store_) return kEngineNotFound;
  if (!IndexFresh())
    if (int32_t r = LoadIndex(status, nullptr); r != kEngineOk) return r;
  *out = index_;
  return kEngineOk;
}

int32_t Library::Count(int64_t* count) {
  if (IndexFresh()) {
    *count = static_cast<int64_t>(index_->size());
    return kEngineOk;
  }
  return store_ ? store_->Count(count) : kEngineNotFound;
}

int32_t Library::ContentStamp(uint32_t* stamp) {
  if (!store_) return kEngineNotFound;
  if (const int32_t e = store_->Refresh(); e != kEngineOk) return e;
  *stamp = store_->ContentStamp();
  return kEngineOk;
}

int32_t Library::IdRange(int32_t* first, int32_t* last) {
  if (IndexFresh()) {
    const auto ids = index_->ids();
    *first = ids.empty() ? 0 : ids.front();
    *last = ids.empty() ? 0 : ids.back();
    return kEngineOk;
  }
  return store_ ? store_->IdRange(first, last) : kEngineNotFound;
}

int32_t Library::Add(StoredSpectrum& s) {
  if (readOnly()) return kEngineReadOnlyLibrary;
  if (!store_) return kEngineNotFound;
  s.id = 0;
  return store_->Add(s);
}

int32_t Library::Replace(StoredSpectrum& s) {
  if (readOnly()) return kEngineReadOnlyLibrary;
  return store_ ? store_->Replace(s) : kEngineNotFound;
}

int32_t Library::Delete(int32_t id) {
  if (readOnly()) return kEngineReadOnlyLibrary;
  return store_ ? store_->Delete(id) : kEngineNotFound;
}

int32_t Library::RemoveFiles() {
  if (readOnly()) return kEngineReadOnlyLibrary;
  if (!store_) return kEngineNotFound;
  const LibraryKind k = kind();
  index_.reset();
  store_.reset();
  std::error_code ec;
  int32_t r = kEngineOk;
  for (const auto& f : LibraryFiles(k)) {
    const auto p = LibraryFilePath(folder_, f.name);
    if (std::filesystem::exists(p, ec) && !std::filesystem::remove(p, ec)) r = kEngineIoError;
  }
  for (const std::string_view name : kOnDemandFileNames) {
    const auto p = LibraryFilePath(folder_, name);
    if (std::filesystem::exists(p, ec) && !std::filesystem::remove(p, ec)) r = kEngineIoError;
  }
  std::filesystem::remove(folder_ / (std::string(StoreFileName(k)) + "-journal"), ec);
  return r;
}

}  // namespace tolvan32
