#include "tolvan32/index/library.h"

#include <unistd.h>

#include "platform/files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/index/index_builder.h"

namespace tolvan32 {
namespace {

bool Writable(const std::filesystem::path& p) { return ::access(p.c_str(), W_OK) == 0; }

}  // namespace

int32_t Library::Open(const std::filesystem::path& folder, std::unique_ptr<Library>* out, std::string* error,
                      StatusReporter* status) {
  const auto kind = FindStoreKind(folder);
  if (!kind) {
    if (error) *error = "no library store in " + folder.string();
    return kEngineNotFound;
  }
  const auto storeFile = *platform::FindFileNoCase(folder, StoreFileName(*kind));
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
  std::string bad;
  r = LibraryIndex::Load(folder, *kind, lib->store_->generation(), &lib->index_, &bad);
  if (r != kEngineOk && !readOnly) {
    r = lib->RebuildIndex(status, error);
    if (r == kEngineOk) r = LibraryIndex::Load(folder, *kind, lib->store_->generation(), &lib->index_, &bad);
  }
  if (r != kEngineOk) {
    if (error && error->empty()) *error = "library file damaged or out of date: " + (folder / bad).string();
    return r == kEngineCancelled ? r : kEngineDamagedLibrary;
  }
  lib->indexGeneration_ = lib->store_->generation();
  lib->indexSize_ = lib->index_->size();
  *out = std::move(lib);
  return kEngineOk;
}

int32_t Library::Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<Library>* out,
                        std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) {
    if (error) *error = "cannot create the folder " + folder.string();
    return kEngineIoError;
  }
  if (FindStoreKind(folder)) {
    if (error) *error = folder.string() + " already holds a library";
    return kEngineLibraryExists;
  }
  std::unique_ptr<SpectrumStore> store;
  int32_t r = SpectrumStore::Create(folder / std::string(StoreFileName(kind)), kind, &store, error);
  if (r != kEngineOk) return r;
  IndexBuilder empty(kind);
  r = empty.Write(folder, store->generation(), nullptr, error);
  store.reset();
  if (r != kEngineOk) return r;
  if (!out) return kEngineOk;
  return Open(folder, out, error);
}

int32_t Library::RebuildIndex(StatusReporter* status, std::string* error) {
  if (!store_) return kEngineNotFound;
  IndexBuilder builder(kind());
  int32_t r = store_->ForEach([&](const StoredSpectrum& s) {
    builder.Add(s);
    return !(status && (builder.size() % 4096) == 0 && status->Cancelled());
  });
  if (r != kEngineOk) return r;
  if (readOnly()) return kEngineReadOnlyLibrary;
  return builder.Write(folder_, store_->generation(), status, error);
}

int32_t Library::Index(std::shared_ptr<const LibraryIndex>* out, StatusReporter* status) {
  if (!store_) return kEngineNotFound;
  if (!IndexFresh()) {
    // Another process may have rebuilt the files already; else they are built here.
    std::shared_ptr<const LibraryIndex> fresh;
    int32_t r = LibraryIndex::Load(folder_, kind(), store_->generation(), &fresh);
    if (r != kEngineOk) {
      if (readOnly()) return kEngineDamagedLibrary;
      if ((r = RebuildIndex(status)) != kEngineOk) return r;
      if ((r = LibraryIndex::Load(folder_, kind(), store_->generation(), &fresh)) != kEngineOk) return r;
    }
    index_ = std::move(fresh);
    indexGeneration_ = store_->generation();
    indexSize_ = index_->size();
  }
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
  std::filesystem::remove(folder_ / (std::string(StoreFileName(k)) + "-journal"), ec);
  return r;
}

}  // namespace tolvan32
