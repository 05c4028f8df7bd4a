#pragma once
// One library folder: its SQLite store and the derived files built from it.
//
// User libraries are written through the engine; their derived files are rebuilt from the
// store whenever they are missing, damaged or older than the store (after adds, replaces
// and deletes, and after a crash). Main and replicate libraries are read-only: a missing or
// damaged file there makes the library unusable, with an error code.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/spectrum_store.h"

namespace tolvan32 {

class Library {
 public:
  // Opens the library in `folder` (its kind from the store file found there) and maps its
  // derived files, rebuilding them first when the library is writable and they are stale.
  static int32_t Open(const std::filesystem::path& folder, std::unique_ptr<Library>* out,
                      std::string* error = nullptr, StatusReporter* status = nullptr);
  // A new, empty library of `kind` (the folder is created when missing).
  static int32_t Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<Library>* out,
                        std::string* error = nullptr);

  LibraryKind kind() const { return kind_; }
  bool readOnly() const { return readOnly_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The current snapshot of the derived files (rebuilt first when the store is newer).
  int32_t Index(std::shared_ptr<const LibraryIndex>* out, StatusReporter* status = nullptr);
  // Writes every derived file from the store and maps them (kEngineReadOnlyLibrary for a
  // read-only library).
  int32_t RebuildIndex(StatusReporter* status = nullptr, std::string* error = nullptr);

  int32_t Count(int64_t* count);
  int32_t IdRange(int32_t* first, int32_t* last);
  // The store's content stamp as it stands now (SpectrumStore::ContentStamp).
  int32_t ContentStamp(uint32_t* stamp);
  bool Exists(int32_t id) { return store_ && store_->Exists(id); }
  int32_t Read(int32_t id, StoredSpectrum* out) { return store_ ? store_->Read(id, out) : kEngineNotFound; }
  // Reads the store through a mapping of its file (SpectrumStore::ReadThroughMapping).
  void ReadStoreThroughMapping() {
    if (store_) store_->ReadThroughMapping();
  }
  // A run of reads under one read transaction (SpectrumStore::HoldReads).
  void HoldReads() {
    if (store_) store_->HoldReads();
  }
  void ReleaseReads() {
    if (store_) store_->ReleaseReads();
  }
  // Other spectra of the compound of `s` in this library (see SpectrumStore::Related).
  int32_t Related(const StoredSpectrum& s, int limit, std::vector<int32_t>* ids) {
    return store_ ? store_->Related(s, limit, ids) : kEngineNotFound;
  }
  // The fields search constraints look at, for every spectrum (SpectrumStore::ForEachCompound).
  int32_t ForEachCompound(const std::function<void(const SpectrumStore::CompoundFields&)>& visit) {
    return store_ ? store_->ForEachCompound(visit) : kEngineNotFound;
  }
  // Spectrum-type and precursor extra fields (SpectrumStore::ForEachTandemField).
  int32_t ForEachTandemField(const std::function<void(int32_t, std::string_view)>& visit) {
    return store_ ? store_->ForEachTandemField(visit) : kEngineNotFound;
  }
  // Annotation lines of every spectrum (SpectrumStore::ForEachAnnotations).
  int32_t ForEachAnnotations(const std::function<void(int32_t, std::string_view)>& visit) {
    return store_ ? store_->ForEachAnnotations(visit) : kEngineNotFound;
  }
  int32_t AnyAnnotations(bool* any) { return store_ ? store_->AnyAnnotations(any) : kEngineNotFound; }
  // Identifier and name of every spectrum with a structure (SpectrumStore::ForEachStructure).
  int32_t ForEachStructure(const std::function<void(int32_t, std::string_view)>& visit) {
    return store_ ? store_->ForEachStructure(visit) : kEngineNotFound;
  }
  int32_t Add(StoredSpectrum& s);       // next identifier
  int32_t Replace(StoredSpectrum& s);   // s.id must exist
  int32_t Delete(int32_t id);

  // Deletes every file of the library (the folder stays). Every call on the object then
  // answers kEngineNotFound.
  int32_t RemoveFiles();

 private:
  Library() = default;
  bool IndexFresh() {
    if (!store_ || store_->Refresh() != 0) return false;
    return index_ && index_->size() == indexSize_ && indexGeneration_ == store_->generation();
  }

  // Maps the derived files of the store's current generation, making them first when they
  // are stale, missing or damaged and the library is writable. Other processes may write
  // the same library meanwhile: files of another generation than the store's are looked at
  // again after the store is re-read, never taken for damage on the first sight.
  int32_t LoadIndex(StatusReporter* status, std::string* error);
  // Writes the derived files under the store's write lock (unless `force` is off and they
  // are current by then) and maps them.
  int32_t WriteIndex(bool force, StatusReporter* status, std::string* error);
  void Adopt(std::shared_ptr<const LibraryIndex> index, uint64_t generation);
  void RemoveTemporaryFiles();

  std::filesystem::path folder_;
  LibraryKind kind_ = LibraryKind::kUser;
  bool readOnly_ = true;
  std::unique_ptr<SpectrumStore> store_;
  std::shared_ptr<const LibraryIndex> index_;
  uint64_t indexGeneration_ = 0;
  size_t indexSize_ = 0;
};

}  // namespace tolvan32
