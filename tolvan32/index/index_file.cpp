#include "tolvan32/index/index_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tolvan32/search/worker_team.h"
#include "tolvan32/store/checksum.h"

namespace tolvan32 {
namespace {

constexpr char kMagic[8] = {'T', 'V', '3', '2', 'I', 'D', 'X', '\0'};
constexpr size_t kHeaderSize = 64;
constexpr size_t kEntrySize = 24;
constexpr uint32_t kMaxSections = 64;

#pragma pack(push, 1)
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t tag;
  uint64_t generation;
  uint32_t sectionCount;
  uint32_t reserved;
  uint64_t fileSize;
  uint64_t bodyHash;
  uint64_t reserved2;
  uint64_t headerHash;  // of the 56 bytes before it
};
struct Entry {
  uint32_t tag;
  uint32_t elementSize;
  uint64_t count;
  uint64_t offset;
};
#pragma pack(pop)
static_assert(sizeof(Header) == kHeaderSize);
static_assert(sizeof(Entry) == kEntrySize);

size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

bool WriteAllAt(int fd, const void* data, size_t size, size_t at) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    at += static_cast<size_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A body from this size on is written on a thread of its own while the caller's thread hashes
// it (copying into the file cache is most of a large write: 670 MB of a million-spectrum
// tandem index took a second), and handed to the disk piece by piece as it goes, so that the
// closing fsync waits for little more than the last piece instead of for the whole file. One
// thread writes it all: two writers of one file take turns at its lock (ext4 copies a
// buffered write under the inode's lock), the one waiting spinning on a processor of its own.
constexpr size_t kWriterThreadFrom = size_t{64} << 20;
constexpr size_t kWritePiece = size_t{16} << 20;

// A run of the body's bytes at its place in the file.
struct Run {
  size_t at;
  const unsigned char* data;
  size_t size;
};

// Writes what `runs` hold of the file's bytes [from, to).
bool WriteRuns(int fd, const std::vector<Run>& runs, size_t from, size_t to) {
  size_t handedFrom = from;  // the bytes from here on are not yet handed to the disk
  for (const Run& run : runs) {
    const size_t begin = std::max(run.at, from), end = std::min(run.at + run.size, to);
    for (size_t at = begin; at < end;) {
      const size_t n = std::min(end - at, kWritePiece);
      if (!WriteAllAt(fd, run.data + (at - run.at), n, at)) return false;
      at += n;
      if (at - handedFrom >= kWritePiece) {
        // Only a start: the fsync is what makes the file durable.
        ::sync_file_range(fd, static_cast<off_t>(handedFrom), static_cast<off_t>(at - handedFrom), SYNC_FILE_RANGE_WRITE);
        handedFrom = at;
      }
    }
  }
  return true;
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// The body is hashed as it is read, not through the file's mapping: a check that touched
// every mapped page would leave all of them resident in the process (a library's files
// are read in full when it is opened), where only the parts the searches use need to be.
bool BodyHashIs(int fd, size_t size, uint64_t expected) {
  Hasher64 hash;
  std::vector<unsigned char> buffer(std::min(size, size_t{1} << 20));
  for (size_t at = kHeaderSize; at < size;) {
    const ssize_t n = ::pread(fd, buffer.data(), std::min(buffer.size(), size - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    hash.Update(buffer.data(), static_cast<size_t>(n));
    at += static_cast<size_t>(n);
  }
  return hash.Digest() == expected;
}

}  // namespace

void IndexFileWriter::AddView(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data) {
  sections_.push_back({sectionTag, elementSize, count, {}, static_cast<const unsigned char*>(data), nullptr, {}});
}

void IndexFileWriter::AddKept(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data,
                              std::shared_ptr<const void> kept) {
  sections_.push_back({sectionTag, elementSize, count, {}, static_cast<const unsigned char*>(data), std::move(kept), {}});
}

void IndexFileWriter::AddBytes(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data) {
  Section s{sectionTag, elementSize, count, {}, nullptr, nullptr, {}};
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (count > 0) s.bytes.assign(bytes, bytes + static_cast<size_t>(elementSize) * count);
  sections_.push_back(std::move(s));
}

UnsyncedIndexFile::~UnsyncedIndexFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  std::remove(temp_.c_str());
}

bool UnsyncedIndexFile::Sync(std::string* error) {
  if (fd_ < 0) return false;
  bool ok = ::fsync(fd_) == 0;
  ::close(fd_);
  fd_ = -1;
  if (!ok || std::rename(temp_.c_str(), file_.c_str()) != 0) {
    if (error) *error = "cannot write " + file_.string() + ": " + std::strerror(errno);
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

bool IndexFileWriter::Write(const std::filesystem::path& file, std::string* error) const {
  const auto written = WriteUnsynced(file, error);
  return written && written->Sync(error);
}

std::unique_ptr<UnsyncedIndexFile> IndexFileWriter::WriteUnsynced(const std::filesystem::path& file,
                                                                  std::string* error) const {
  // Layout: header, table, payloads each at an 8-byte boundary. The file is written to a
  // temporary name of this process and write, so several processes may rebuild one
  // library's files at once.
  size_t offset = Align8(kHeaderSize + kEntrySize * sections_.size());
  std::vector<Entry> entries;
  for (const auto& s : sections_) {
    entries.push_back({s.tag, s.elementSize, s.count, offset});
    offset = Align8(offset + s.size());
  }
  const size_t fileSize = offset;

  const std::filesystem::path temp = platform::TemporaryFileName(file);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
  if (fd < 0) {
    if (error) *error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  auto written = std::make_unique<UnsyncedIndexFile>(fd, temp, file);
  // The body's runs: the table, the payloads and the padding between them.
  std::vector<Run> runs;
  size_t at = kHeaderSize;
  const auto add = [&](const void* data, size_t size) {
    if (size > 0) runs.push_back({at, static_cast<const unsigned char*>(data), size});
    at += size;
  };
  static const unsigned char kZeros[8] = {};
  const auto padTo = [&](size_t target) {
    if (target > at) add(kZeros, target - at);
  };
  add(entries.data(), entries.size() * kEntrySize);
  for (size_t i = 0; i < sections_.size(); ++i) {
    padTo(entries[i].offset);
    if (!sections_[i].pieces.empty()) {
      for (const auto& piece : sections_[i].pieces) add(piece.data(), piece.size());
    } else {
      add(sections_[i].data(), sections_[i].size());
    }
  }
  padTo(fileSize);
  // The body first, hashed in order; then the header that carries its hash.
  Hasher64 body;
  bool ok = true;
  if (fileSize - kHeaderSize < kWriterThreadFrom) {
    for (const Run& run : runs) {
      body.Update(run.data, run.size);
      if (!(ok = WriteAllAt(fd, run.data, run.size, run.at))) break;
    }
  } else {
    std::thread writer;  // on one processor it would only take turns with this thread
    if (search::UsableProcessors() > 1) writer = std::thread([&] { ok = WriteRuns(fd, runs, kHeaderSize, fileSize); });
    for (const Run& run : runs) body.Update(run.data, run.size);
    if (writer.joinable()) writer.join();
    else ok = WriteRuns(fd, runs, kHeaderSize, fileSize);
  }
  Header h{};
  std::memcpy(h.magic, kMagic, 8);
  h.version = kIndexFileVersion;
  h.tag = tag_;
  h.generation = generation_;
  h.sectionCount = static_cast<uint32_t>(sections_.size());
  h.fileSize = fileSize;
  h.bodyHash = body.Digest();
  h.headerHash = Hash64(&h, offsetof(Header, headerHash));
  if (!(ok && ::pwrite(fd, &h, kHeaderSize, 0) == static_cast<ssize_t>(kHeaderSize))) {
    if (error) *error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return nullptr;  // the temporary file goes with `written`
  }
  return written;
}

std::unique_ptr<IndexFile> IndexFile::Open(const std::filesystem::path& file, uint32_t contentTag,
                                           int64_t expectedGeneration, Status* status, Check check) {
  *status = Status::kDamaged;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) *status = Status::kMissing;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderSize)) {
    ::close(fd);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  const FileCloser closer{fd};
  std::unique_ptr<IndexFile> f(new IndexFile);
  f->base_ = static_cast<const unsigned char*>(map);
  f->size_ = size;

  Header h;
  std::memcpy(&h, f->base_, kHeaderSize);
  if (std::memcmp(h.magic, kMagic, 8) != 0 || h.version != kIndexFileVersion || h.tag != contentTag ||
      h.headerHash != Hash64(&h, offsetof(Header, headerHash)) || h.fileSize != size ||
      h.sectionCount > kMaxSections || kHeaderSize + kEntrySize * h.sectionCount > size)
    return nullptr;
  if (check == Check::kWholeFile && !BodyHashIs(fd, size, h.bodyHash)) return nullptr;
  // Every section must lie inside the file, after the table.
  const size_t tableEnd = kHeaderSize + kEntrySize * h.sectionCount;
  for (uint32_t i = 0; i < h.sectionCount; ++i) {
    Entry e;
    std::memcpy(&e, f->base_ + kHeaderSize + kEntrySize * i, kEntrySize);
    if (e.elementSize == 0 || e.offset % 8 != 0 || e.offset < tableEnd || e.offset > size ||
        e.count > (size - e.offset) / e.elementSize)
      return nullptr;
  }
  f->generation_ = h.generation;
  f->sectionCount_ = h.sectionCount;
  if (expectedGeneration >= 0 && h.generation != static_cast<uint64_t>(expectedGeneration)) {
    *status = Status::kStale;
    return nullptr;
  }
  *status = Status::kOk;
  return f;
}

void IndexFile::MapAllPages() const {
  // A hint: older kernels refuse the advice, and the pages then come in as they are touched.
#ifdef MADV_POPULATE_READ
  if (base_) ::madvise(const_cast<unsigned char*>(base_), size_, MADV_POPULATE_READ);
#endif
}

void IndexFile::ReleasePages() const {
  // A read-only mapping of the file: its pages are the file's, so none is lost.
  if (base_) ::madvise(const_cast<unsigned char*>(base_), size_, MADV_DONTNEED);
}

IndexFile::~IndexFile() {
  if (base_) ::munmap(const_cast<unsigned char*>(base_), size_);
}

IndexFile::Raw IndexFile::Find(uint32_t sectionTag, size_t elementSize) const {
  for (uint32_t i = 0; i < sectionCount_; ++i) {
    Entry e;
    std::memcpy(&e, base_ + kHeaderSize + kEntrySize * i, kEntrySize);
    if (e.tag != sectionTag) continue;
    if (elementSize == 0) return {nullptr, e.count, true};
    if (e.elementSize != elementSize) return {nullptr, 0, true};
    return {base_ + e.offset, e.count, true};
  }
  return {};
}

}  // namespace tolvan32
