#include "dalvenor/database_build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "common/engine_interface.h"
#include "common/structure_record.h"
#include "corvash/corvash_links.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/utf16.h"
#include "yarbel/yarbel.h"

namespace dalvenor {
namespace {

namespace fs = std::filesystem;

// The engine's library type bytes of a registration.
constexpr uint8_t kLibraryToRead = 2;
constexpr uint8_t kReferenceLibrary = 1;
constexpr int32_t kPrepareForDescriptors = 6;

// The files of the two databases.
constexpr const char* kUVectorBase = "Cmb_U_base.sdb";
constexpr const char* kUVectorIndex = "Cmb_U_indx.sdb";
constexpr const char* kHashKeys = "Hmlg_base.sdb";
constexpr const char* kHashValues = "Eval_base.sdb";
constexpr std::array<const char*, 4> kDatabaseFiles = {kUVectorBase, kUVectorIndex, kHashKeys, kHashValues};
// Taken by a build of the library's databases for its whole length.
constexpr const char* kBuildLockFile = "Cmb_Build.lock";
// How often a build waiting for another one looks again (and whether it was cancelled).
constexpr auto kLockPoll = std::chrono::milliseconds(100);

std::string Join(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

void Log(std::FILE* log, const std::string& text) {
  if (log == nullptr) return;
  std::fputs(text.c_str(), log);
  std::fflush(log);
}

// A zero-filled request, as the engine is always called.
std::unique_ptr<EngineRequest> NewRequest() {
  auto request = std::make_unique<EngineRequest>();
  std::memset(request.get(), 0, sizeof *request);
  return request;
}

int32_t Call(const EngineFunction& engine, EngineRequest& request, int32_t code) {
  request.code = code;
  return engine(request, code);
}

// Registers `path` (and the main library after it when given); the commands that follow
// refer to `path`. The folders go to the engine in its single-byte code page.
bool Register(const EngineFunction& engine, const std::string& path, const std::string& referencePath) {
  const std::optional<std::string> first = platform::Utf8ToCp1252(path);
  const std::optional<std::string> second =
      referencePath.empty() ? std::optional<std::string>(std::string()) : platform::Utf8ToCp1252(referencePath);
  if (!first || !second || first->empty()) return false;
  std::string list = *first + "\r";
  if (!referencePath.empty()) list += *second + "\r";
  std::string firstPath = *first;
  auto request = NewRequest();
  request->selection.paths = list.data();
  request->selection.extra = firstPath.data();
  request->selection.positions[0] = 0;
  request->selection.kinds[0] = kLibraryToRead;
  request->selection.count = 1;
  if (!referencePath.empty()) {
    request->selection.positions[1] = 1;
    request->selection.kinds[1] = kReferenceLibrary;
    request->selection.count = 2;
  }
  return Call(engine, *request, ENGINE_REGISTER_LIBRARIES) == 0;
}

// The lock that makes the builds of one library's databases take turns: an flock on a file
// in the library folder, dropped by the kernel when a build's process ends in any way.
class BuildLock {
 public:
  ~BuildLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Waits until the lock is held. With a progress window the wait is shown on `name`'s line
  // and ends when the user cancels (false, `*cancelled` set). False also when the lock file
  // cannot be opened.
  bool Take(const std::string& folder, const std::string& name, BuildProgress* progress, bool* cancelled) {
    *cancelled = false;
    fd_ = ::open(Join(folder, kBuildLockFile).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    if (progress == nullptr) return Flock(LOCK_EX);
    bool told = false;
    while (!Flock(LOCK_EX | LOCK_NB)) {
      if (errno != EWOULDBLOCK) return false;
      if (!told) progress->SetLine(name + ": waiting for another build of this library");
      told = true;
      if (progress->Cancelled()) {
        *cancelled = true;
        return false;
      }
      std::this_thread::sleep_for(kLockPoll);
    }
    if (told) progress->SetLine(name);
    return true;
  }

 private:
  bool Flock(int operation) {
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  int fd_ = -1;
};

// A temporary file of this build: a name no other process or build uses, created
// exclusively, and held open so that the database is written into this very file (through
// its descriptor's path) and renamed over the final file only while the name still is it.
class BuildFile {
 public:
  BuildFile() = default;
  BuildFile(const BuildFile&) = delete;
  BuildFile& operator=(const BuildFile&) = delete;
  ~BuildFile() { Remove(); }

  bool Create(const std::string& finalPath) {
    final_ = finalPath;
    path_ = platform::TemporaryFileName(finalPath);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  // The name the database writer opens: this file, whatever happens to its name meanwhile.
  std::string WritePath() const { return "/proc/self/fd/" + std::to_string(fd_); }

  bool Install() {
    if (fd_ < 0 || !StillNamed()) return false;
    std::error_code error;
    fs::rename(path_, final_, error);
    if (error) return false;
    Close();
    return true;
  }

  // Removes the file when its name still is this file; closes it.
  void Remove() {
    if (fd_ >= 0 && StillNamed()) ::unlink(path_.c_str());
    Close();
  }

 private:
  bool StillNamed() const {
    struct stat mine {}, named {};
    return ::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string final_;
  fs::path path_;
  int fd_ = -1;
};

// Start + share * done / total, rounded half up, as the progress bar moves.
int ProgressAt(int start, int end, int64_t done, int64_t total) {
  if (total <= 0) return end;
  const int64_t span = end - start;
  return start + static_cast<int>((done * span + total / 2) / total);
}

// Both databases of one library while they are written, each file under a temporary name
// of its own.
class NewDatabases {
 public:
  NewDatabases(const std::string& folder, const std::string& weightsFile) : folder_(folder), weightsFile_(weightsFile) {}
  ~NewDatabases() { Abandon(); }

  bool Create() {
    for (size_t i = 0; i < kDatabaseFiles.size(); ++i)
      if (!files_[i].Create(Join(folder_, kDatabaseFiles[i]))) return false;
    if (!weightsFile_.empty() && !weights_.Create(weightsFile_)) return false;
    const std::string weights = weightsFile_.empty() ? std::string() : weights_.WritePath();
    const std::string base = files_[0].WritePath(), index = files_[1].WritePath();
    const std::string keys = files_[2].WritePath(), values = files_[3].WritePath();
    uvectors_ = CreateUDbase(0, weights.empty() ? nullptr : weights.c_str(), base.c_str(), index.c_str());
    hashes_ = CreateHDbase(keys.c_str(), values.c_str());
    return uvectors_ != nullptr && hashes_ != nullptr;
  }

  void Add(int32_t id, const StructureRecord& structure) {
    if (AddUvector(uvectors_, id, &structure) == 1) ++uvectorsAdded_;
    if (AddHashValue(hashes_, id, &structure) == 1) ++hashesAdded_;
  }

  // Closes both; false when either could not be completed (a file not written, the hash
  // file not sorted): a database that took records closes with a count of 0 then.
  bool Close(int32_t* uvectorCount) {
    const int32_t u = CloseUDbase(uvectors_);
    const int32_t h = CloseHDbase(hashes_);
    uvectors_ = nullptr;
    hashes_ = nullptr;
    *uvectorCount = u;
    return !(u == 0 && uvectorsAdded_ > 0) && !(h == 0 && hashesAdded_ > 0);
  }

  // Closes what is open and removes every temporary file of this build.
  void Abandon() {
    if (uvectors_ != nullptr) CloseUDbase(uvectors_);
    if (hashes_ != nullptr) CloseHDbase(hashes_);
    uvectors_ = nullptr;
    hashes_ = nullptr;
    for (BuildFile& f : files_) f.Remove();
    weights_.Remove();
  }

  // Renames the temporary files over the final ones; each rename replaces its old file in
  // one step, so a file is never missing. On a failure the files not yet renamed are
  // removed and the databases stay as far as they were renamed.
  bool Install() {
    bool all = true;
    for (BuildFile& f : files_) all = all && f.Install();
    if (all && !weightsFile_.empty()) all = weights_.Install();
    if (!all) Abandon();
    return all;
  }

 private:
  std::string folder_;
  std::string weightsFile_;
  std::array<BuildFile, kDatabaseFiles.size()> files_;
  BuildFile weights_;
  UVectorDbHandle* uvectors_ = nullptr;
  HashDbHandle* hashes_ = nullptr;
  int64_t uvectorsAdded_ = 0;
  int64_t hashesAdded_ = 0;
};

bool SameTimes(const std::string& a, const std::string& b) {
  return CmpWriteFileTime(platform::Utf8ToUtf16(a).c_str(), platform::Utf8ToUtf16(b).c_str()) == 1;
}

void CopyTimes(const std::string& from, const std::string& to) {
  SetSameFileTime(platform::Utf8ToUtf16(from).c_str(), platform::Utf8ToUtf16(to).c_str());
}

}  // namespace

bool ReadLibraryIdRange(const EngineFunction& engine, const std::string& path, IdRange* range) {
  if (!Register(engine, path, std::string())) return false;
  *range = IdRange{};
  int32_t value = 0;
  auto request = NewRequest();
  request->intOut = &value;
  const auto ask = [&](int32_t code, int32_t* out) {
    value = 0;
    *out = Call(engine, *request, code) == 0 ? value : 0;
  };
  ask(ENGINE_COUNT_SPECTRA, &range->spectra);
  ask(ENGINE_GET_FIRST_ID, &range->lowest);
  ask(ENGINE_GET_LAST_ID, &range->highest);
  request->intOut = nullptr;
  return true;
}

std::string WeightsFileOf(const std::string& libraryFolder) { return Join(libraryFolder, "Cmb_Wts.sdb"); }

void RemoveStaleTemporaryFiles(const fs::path& folder, const std::vector<std::string>& finalNames) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (const std::string& final : finalNames) {
      if (platform::IsTemporaryFileOf(name, final) || name == fs::path(final).replace_extension(".tmp").string()) {
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
      }
    }
  }
}

std::vector<std::string> DatabaseFileNames() { return {kDatabaseFiles.begin(), kDatabaseFiles.end()}; }

std::string StoreFileOf(const LibraryToBuild& library) {
  if (!library.storeFile.empty()) return library.storeFile;
  const char* store = library.mainLibrary ? "KESP.DB" : "USER.DBU";
  if (const auto found = platform::FindFileNoCase(library.path, store)) return found->string();
  return Join(library.path, store);
}

std::string DisplayName(const std::string& name, bool upToDate) {
  std::string text = name;
  for (char& c : text) {
    if (upToDate && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upToDate && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool DatabasesUpToDate(const LibraryToBuild& library) {
  const std::string store = StoreFileOf(library);
  return SameTimes(store, Join(library.path, kUVectorBase)) && SameTimes(store, Join(library.path, kHashValues));
}

int BuildStructureDatabases(const EngineFunction& engine, std::FILE* log, const LibraryToBuild& library,
                            const std::string& referencePath, BuildProgress* progress, int start, int end) {
  const std::string name = DisplayName(library.name, library.upToDate);
  if (progress != nullptr) {
    progress->SetLine(name);
    progress->SetPosition(start);
  }
  Log(log, name + "   ");
  const auto fail = [log] {
    Log(log, "couldn't create database\n");
    return 1;
  };

  IdRange range;
  // A library whose identifier range cannot be read would give empty databases in place
  // of the old ones.
  if (!ReadLibraryIdRange(engine, library.path, &range) || range.spectra <= 0 || range.lowest <= 0 ||
      range.highest < range.lowest)
    return fail();
  // Builds of one library take turns: a second one waits, and then builds afresh.
  BuildLock lock;
  bool cancelled = false;
  if (!lock.Take(library.path, name, progress, &cancelled)) {
    if (!cancelled) return fail();
    Log(log, "terminated by user\n");
    return 0;
  }
  RemoveStaleTemporaryFiles(library.path, DatabaseFileNames());
  if (!library.weightsFile.empty())
    RemoveStaleTemporaryFiles(fs::path(library.weightsFile).parent_path(), {fs::path(library.weightsFile).filename().string()});
  NewDatabases databases(library.path, library.weightsFile);
  if (!databases.Create()) return fail();
  // The main library is never registered beside itself.
  const bool withReference = !library.mainLibrary && !referencePath.empty();
  if (withReference && !Register(engine, library.path, referencePath)) return fail();

  // One request and one structure record serve every identifier.
  auto request = NewRequest();
  StructureRecord structure;
  const int64_t total = static_cast<int64_t>(range.highest) - range.lowest + 1;
  int64_t done = 0;
  for (int64_t id = range.lowest; id <= range.highest; ++id) {
    std::memset(request.get(), 0, sizeof *request);
    const std::string text = std::to_string(id);
    std::memcpy(request->text, text.c_str(), text.size() + 1);
    bool ok = Call(engine, *request, ENGINE_SELECT_RECORD) == 0;
    if (ok) {
      std::memset(request->text, 0, sizeof request->text);
      std::memset(&structure, 0, sizeof structure);
      request->structure = &structure;
      ok = Call(engine, *request, ENGINE_READ_STRUCTURE) == 0;
    }
    if (ok) {
      request->option = kPrepareForDescriptors;
      ok = Call(engine, *request, ENGINE_PROCESS_STRUCTURE) == 0;
    }
    if (ok) databases.Add(static_cast<int32_t>(id), structure);
    ++done;
    if (progress != nullptr) {
      if (progress->Cancelled()) {
        cancelled = true;
        break;
      }
      progress->SetPosition(ProgressAt(start, end, done, total));
    }
  }
  request->structure = nullptr;

  if (cancelled) {
    databases.Abandon();
    Log(log, "terminated by user\n");
    return 0;
  }
  int32_t written = 0;
  if (!databases.Close(&written) || !databases.Install()) {
    databases.Abandon();
    return fail();
  }
  const std::string store = StoreFileOf(library);
  CopyTimes(store, Join(library.path, kUVectorBase));
  CopyTimes(store, Join(library.path, kHashValues));
  Log(log, std::to_string(written) + " structures done\n");
  return 1;
}

void BuildSelectedLibraries(const EngineFunction& engine, const std::string& referencePath,
                            const std::vector<LibraryToBuild>& libraries, BuildProgress* progress, std::FILE* log) {
  const int n = static_cast<int>(libraries.size());
  if (n == 0) return;
  const int share = 100 / n;
  for (int i = 0; i < n; ++i) {
    if (BuildStructureDatabases(engine, log, libraries[static_cast<size_t>(i)], referencePath, progress, i * share,
                                (i + 1) * share) == 0)
      return;
  }
}

}  // namespace dalvenor
