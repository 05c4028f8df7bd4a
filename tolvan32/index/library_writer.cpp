#include "tolvan32/index/library_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tolvan32/index/index_file.h"
#include "tolvan32/index/substructure_table.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

// Spectra stored between two hand-overs of the new store's pages to the disk. SQLite
// spills what its page cache cannot hold into the file as the load goes; written back
// early, those pages are on the disk before the commit's sync has to wait for them (at
// a million spectra the commit took 1.7-2.0 s instead of 2.1-2.5).
constexpr size_t kStoreWritebackEvery = 8192;

// Removes the files a build of `kind` writes into `folder`: its unfinished store with the
// store's journal, the derived files, the files made from the library before it is
// finished (search indexes, substructure files) and their temporary files. Never a
// finished store.
void RemoveBuildFiles(const std::filesystem::path& folder, LibraryKind kind) {
  std::error_code ec;
  const std::string store = UnfinishedStoreFileName(kind);
  for (const std::string& name : {store, store + "-journal"})
    std::filesystem::remove(LibraryFilePath(folder, name), ec);
  std::vector<std::string_view> names;
  for (const auto& f : LibraryFiles(kind))
    if (f.part != LibraryPart::kStore) names.push_back(f.name);
  names.insert(names.end(), std::begin(kOnDemandFileNames), std::end(kOnDemandFileNames));
  names.insert(names.end(), std::begin(kSubstructureFileNames), std::end(kSubstructureFileNames));
  for (const std::string_view name : names) std::filesystem::remove(LibraryFilePath(folder, name), ec);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view f : names)
      if (platform::IsTemporaryFileOf(name, f)) std::filesystem::remove(entry.path(), ec);
  }
}

// The folders (by identity) whose builds in this process are complete but not yet finished.
using FolderId = std::pair<uint64_t, uint64_t>;  // device and inode
std::mutex gCompletedMutex;
std::map<FolderId, std::filesystem::path> gCompleted;

std::optional<FolderId> FolderIdentity(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

}  // namespace

std::optional<std::filesystem::path> LibraryWriter::CompletedStore(const std::filesystem::path& folder) {
  const std::lock_guard lock(gCompletedMutex);
  if (gCompleted.empty()) return std::nullopt;
  const auto identity = FolderIdentity(folder);
  if (!identity) return std::nullopt;
  const auto found = gCompleted.find(*identity);
  if (found == gCompleted.end()) return std::nullopt;
  return found->second;
}

void LibraryWriter::ForgetCompleted() {
  if (!completed_) return;
  completed_ = false;
  const std::lock_guard lock(gCompletedMutex);
  gCompleted.erase(completedAs_);
}

int32_t LibraryWriter::Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<LibraryWriter>* out,
                              std::string* error, std::string* notice) {
  if (const int32_t r = PrepareNewLibraryFolder(folder, error); r != kEngineOk) return r;
  // The lock tells a build that is running from one whose process was killed (the kernel
  // drops the lock with the process). Nothing in the folder is touched before it is held.
  const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) {
    if (error) *error = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
    return kEngineIoError;
  }
  const char* refusal = nullptr;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) refusal = "another library build is writing into ";
  else if (FindStoreKind(folder)) refusal = "a library was made meanwhile in ";  // checked again under the lock
  if (refusal) {
    ::close(lock);
    if (error) *error = refusal + folder.string();
    return kEngineLibraryExists;
  }
  std::unique_ptr<LibraryWriter> w(new LibraryWriter(folder, kind));
  w->folderLock_ = lock;
  if (const auto stopped = FindUnfinishedBuild(folder)) {
    RemoveBuildFiles(folder, *stopped);
    if (notice)
      *notice = folder.string() + " held a library build that never finished (no library); its files were removed";
  }
  int32_t r = SpectrumStore::Create(folder / UnfinishedStoreFileName(kind), kind, &w->store_, error);
  if (r == kEngineOk) r = w->store_->BeginBulkLoad();
  if (r != kEngineOk) {
    w->RemoveAll();
    return r;
  }
  // Only a help to the commit: a store that cannot be opened here is written all the same.
  w->storeFile_ = ::open((folder / UnfinishedStoreFileName(kind)).c_str(), O_RDONLY | O_CLOEXEC);
  *out = std::move(w);
  return kEngineOk;
}

LibraryWriter::~LibraryWriter() {
  if (!finished_) RemoveAll();
  CloseStoreFile();
  if (folderLock_ >= 0) ::close(folderLock_);
}

void LibraryWriter::CloseStoreFile() {
  if (storeFile_ >= 0) ::close(storeFile_);
  storeFile_ = -1;
}

void LibraryWriter::RemoveAll() {
  ForgetCompleted();
  store_.reset();  // rolls back an open transaction
  RemoveBuildFiles(folder_, kind_);
}

int32_t LibraryWriter::Add(StoredSpectrum& s, bool keepId) {
  const int32_t r = Store(s, keepId);
  if (r == kEngineOk) Index(s);
  return r;
}

int32_t LibraryWriter::Store(StoredSpectrum& s, bool keepId) {
  if (finished_ || !store_) return kEngineBadArgument;
  if (s.peaks.size() > static_cast<size_t>(kEngineMaxPeaks)) return kEngineBadArgument;
  if (!keepId) s.id = 0;
  const int32_t r = store_->Add(s, keepId);
  if (r == kEngineOk && ++added_ % kStoreWritebackEvery == 0 && storeFile_ >= 0)
    ::sync_file_range(storeFile_, 0, 0, SYNC_FILE_RANGE_WRITE);  // starts the writing, waits for none
  return r;
}

int32_t LibraryWriter::Finish(StatusReporter* status, std::string* error) {
  const int32_t r = Complete(status, error);
  return r == kEngineOk ? MarkFinished(error) : r;
}

int32_t LibraryWriter::Complete(StatusReporter* status, std::string* error, const std::function<void()>& afterFiles) {
  if (completed_ || finished_ || !store_) return kEngineBadArgument;
  if (status) status->Text("Writing library");
  int32_t r = status && status->Cancelled() ? kEngineCancelled : kEngineOk;
  if (r == kEngineOk) {
    // The commit (the store's indexes made again, the journal synced) and the derived files
    // need nothing of each other: they are written at once. The files carry the generation
    // the commit gives; they count only once the commit succeeded.
    const uint64_t generation = store_->generation() + 1;
    int32_t committed = kEngineOk;
    std::thread commit([&] { committed = store_->Commit(); });
    r = builder_.Write(folder_, generation, status, error);
    builder_ = IndexBuilder(kind_);  // what it held is in the files now
    if (r == kEngineOk && afterFiles) afterFiles();
    commit.join();
    if (committed != kEngineOk) r = committed;
    else if (r == kEngineOk && store_->generation() != generation) r = kEngineIoError;
  } else {
    builder_ = IndexBuilder(kind_);
  }
  CloseStoreFile();
  if (r != kEngineOk) {
    RemoveAll();
    finished_ = true;
    return r;
  }
  store_.reset();
  const auto identity = FolderIdentity(folder_);
  if (!identity) {
    if (error) *error = "cannot examine the folder " + folder_.string() + ": " + std::strerror(errno);
    RemoveAll();
    finished_ = true;
    return kEngineIoError;
  }
  completed_ = true;
  completedAs_ = *identity;
  const std::lock_guard lock(gCompletedMutex);
  gCompleted[*identity] = folder_ / UnfinishedStoreFileName(kind_);
  return kEngineOk;
}

int32_t LibraryWriter::MarkFinished(std::string* error) {
  if (!completed_ || finished_) return kEngineBadArgument;
  ForgetCompleted();
  // The store takes its own name last: only now is the folder a library.
  const auto from = folder_ / UnfinishedStoreFileName(kind_);
  const auto to = folder_ / std::string(StoreFileName(kind_));
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    if (error) *error = "cannot rename " + from.string() + ": " + std::strerror(errno);
    RemoveAll();
    finished_ = true;
    return kEngineIoError;
  }
  ::fsync(folderLock_);  // makes the rename durable; the library is whole either way
  finished_ = true;
  return kEngineOk;
}

}  // namespace tolvan32
