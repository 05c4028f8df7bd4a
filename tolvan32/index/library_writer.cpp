#include "tolvan32/index/library_writer.h"

#include <sqlite3.h>

#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

int32_t LibraryWriter::Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<LibraryWriter>* out,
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
  std::unique_ptr<LibraryWriter> w(new LibraryWriter(folder, kind));
  int32_t r = SpectrumStore::Create(folder / std::string(StoreFileName(kind)), kind, &w->store_, error);
  if (r == kEngineOk) r = w->store_->Begin();
  if (r != kEngineOk) {
    w->RemoveAll();
    return r;
  }
  *out = std::move(w);
  return kEngineOk;
}

LibraryWriter::~LibraryWriter() {
  if (!finished_) RemoveAll();
}

void LibraryWriter::RemoveAll() {
  store_.reset();  // rolls back an open transaction
  std::error_code ec;
  for (const auto& f : LibraryFiles(kind_)) {
    std::filesystem::remove(folder_ / std::string(f.name), ec);
    std::filesystem::remove(folder_ / (std::string(f.name) + ".tmp"), ec);
  }
  std::filesystem::remove(folder_ / (std::string(StoreFileName(kind_)) + "-journal"), ec);
}

int32_t LibraryWriter::Add(StoredSpectrum& s, bool keepId) {
  if (finished_ || !store_) return kEngineBadArgument;
  if (s.peaks.size() > static_cast<size_t>(kEngineMaxPeaks)) return kEngineBadArgument;
  if (!keepId) s.id = 0;
  const int32_t r = store_->Add(s, keepId);
  if (r == kEngineOk) builder_.Add(s);
  return r;
}

int32_t LibraryWriter::Finish(StatusReporter* status, std::string* error) {
  if (finished_ || !store_) return kEngineBadArgument;
  if (status) status->Text("Writing library");
  int32_t r = status && status->Cancelled() ? kEngineCancelled : store_->Commit();
  if (r == kEngineOk) r = builder_.Write(folder_, store_->generation(), status, error);
  if (r != kEngineOk) {
    RemoveAll();
    finished_ = true;
    return r;
  }
  store_.reset();
  finished_ = true;
  return kEngineOk;
}

}  // namespace tolvan32
