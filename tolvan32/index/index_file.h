#pragma once
// The container of every derived library file (indexes, compact peak arrays, sorted keys).
//
// Layout: a 64-byte header, a table of sections, then the section payloads, each aligned
// to 8 bytes. A section is an array of fixed-size elements under a four-letter tag.
//
//   header  magic "TV32IDX\0", version, content tag, store generation, section count,
//           file size, hash of everything after the header, hash of the header itself
//   table   per section: tag, element size, element count, payload offset (24 bytes)
//
// The generation ties the file to the state of the library's SQLite store it was built
// from; a file of another generation is stale. Files are read memory-mapped. Opening checks
// the header, its hash and that every section lies inside the file, so a truncated file or
// one of another kind is refused before any of it is used; the hash of the body is checked
// too unless the caller takes the file by its layout alone (see IndexFile::Check).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

inline constexpr uint32_t kIndexFileVersion = 1;

// A file whose bytes are all handed to the system under a temporary name. Sync makes them
// durable and gives the file its name; dropped without it, the temporary file goes.
class UnsyncedIndexFile {
 public:
  UnsyncedIndexFile(int fd, std::filesystem::path temp, std::filesystem::path file)
      : fd_(fd), temp_(std::move(temp)), file_(std::move(file)) {}
  ~UnsyncedIndexFile();
  UnsyncedIndexFile(const UnsyncedIndexFile&) = delete;
  UnsyncedIndexFile& operator=(const UnsyncedIndexFile&) = delete;

  // False with a text in `error` when the file cannot be made durable; the old file is then kept.
  bool Sync(std::string* error);

 private:
  int fd_;
  std::filesystem::path temp_, file_;
};

// Collects sections and writes the file atomically (temporary name, fsync, rename). The
// payloads go to the file straight from where they lie, hashed on the way.
class IndexFileWriter {
 public:
  IndexFileWriter(uint32_t contentTag, uint64_t generation) : tag_(contentTag), generation_(generation) {}

  template <typename T>
  void Add(uint32_t sectionTag, std::span<const T> items) {
    AddBytes(sectionTag, sizeof(T), items.size(), items.data());
  }
  template <typename T>
  void Add(uint32_t sectionTag, const std::vector<T>& items) {
    Add<T>(sectionTag, std::span<const T>(items));
  }
  // Takes the array over instead of copying it.
  template <typename T>
  void Add(uint32_t sectionTag, std::vector<T>&& items) {
    auto kept = std::make_shared<const std::vector<T>>(std::move(items));
    AddKept(sectionTag, sizeof(T), kept->size(), kept->data(), kept);
  }
  // Copies the payload.
  void AddBytes(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data);
  // Keeps only the address: the payload must stay unchanged until Write() returns (large
  // arrays of an index that outlives the writer).
  void AddView(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data);
  // The same for a payload that lies in pieces (arrays kept in blocks), written one after
  // another.
  template <typename T>
  void AddPieces(uint32_t sectionTag, const std::vector<std::span<const T>>& pieces) {
    Section s{sectionTag, static_cast<uint32_t>(sizeof(T)), 0, {}, nullptr, nullptr, {}};
    for (const auto& piece : pieces) {
      s.count += piece.size();
      s.pieces.emplace_back(reinterpret_cast<const unsigned char*>(piece.data()), piece.size_bytes());
    }
    sections_.push_back(std::move(s));
  }

  // False with a text in `error` when the file cannot be written; the old file is then kept.
  bool Write(const std::filesystem::path& file, std::string* error) const;
  // Write without its last step: the bytes are handed over, the payloads may go, and the
  // caller syncs the file later (nullptr with a text in `error` when it cannot be written).
  // A caller writing several files works on while the disk takes each in.
  std::unique_ptr<UnsyncedIndexFile> WriteUnsynced(const std::filesystem::path& file, std::string* error) const;

 private:
  struct Section {
    uint32_t tag;
    uint32_t elementSize;
    uint64_t count;
    std::vector<unsigned char> bytes;     // a copy, or
    const unsigned char* view = nullptr;  // the caller's payload, or one the writer keeps:
    std::shared_ptr<const void> kept;
    std::vector<std::span<const unsigned char>> pieces;  // or the caller's payload in pieces
    size_t size() const { return static_cast<size_t>(elementSize) * count; }
    const unsigned char* data() const { return view != nullptr ? view : bytes.data(); }
  };
  void AddKept(uint32_t sectionTag, uint32_t elementSize, uint64_t count, const void* data, std::shared_ptr<const void> kept);
  uint32_t tag_;
  uint64_t generation_;
  std::vector<Section> sections_;
};

// A verified, memory-mapped index file.
class IndexFile {
 public:
  enum class Status { kOk, kMissing, kDamaged, kStale };
  // kWholeFile reads every byte at open to check the body's hash. kLayout checks the header
  // and the section table only, and reads nothing that grows with the file: for readers that
  // check every offset, size and row table they index by themselves, and use the rest of
  // the file in place, as the system's file cache holds it.
  enum class Check { kWholeFile, kLayout };

  // Maps and verifies the file. `expectedGeneration` < 0 accepts any generation.
  static std::unique_ptr<IndexFile> Open(const std::filesystem::path& file, uint32_t contentTag,
                                         int64_t expectedGeneration, Status* status, Check check = Check::kWholeFile);
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  uint64_t generation() const { return generation_; }
  // Maps every page of the file into the process in one call, without reading it: a
  // fraction of what faulting them in one at a time costs (a search's first touch of each
  // page would, spread over the searches). Pages not in the system's file cache are read.
  void MapAllPages() const;
  // Gives back the pages of the mapping that reads have brought in: they stay in the
  // system's file cache, and a later read brings back only the pages it touches.
  void ReleasePages() const;
  // The element count of a section whatever its element size; 0 when absent.
  uint64_t Count(uint32_t sectionTag) const { return Find(sectionTag, 0).count; }

  // The elements of a section; empty when the section is absent or its element size differs
  // (`present` tells the two apart).
  // The bytes of a section of elements of `elementSize`; false when absent or of another size.
  bool Bytes(uint32_t sectionTag, size_t elementSize, const void** data, uint64_t* count) const {
    const auto raw = Find(sectionTag, elementSize);
    if (!raw.found || raw.data == nullptr) return false;  // no data: the element size differs
    *data = raw.data;
    *count = raw.count;
    return true;
  }

  template <typename T>
  std::span<const T> Section(uint32_t sectionTag, bool* present = nullptr) const {
    const auto raw = Find(sectionTag, sizeof(T));
    if (present) *present = raw.found;
    return {reinterpret_cast<const T*>(raw.data), static_cast<size_t>(raw.count)};
  }

 private:
  struct Raw {
    const unsigned char* data = nullptr;
    uint64_t count = 0;
    bool found = false;
  };
  IndexFile() = default;
  Raw Find(uint32_t sectionTag, size_t elementSize) const;

  const unsigned char* base_ = nullptr;
  size_t size_ = 0;
  uint64_t generation_ = 0;
  uint32_t sectionCount_ = 0;
};

}  // namespace tolvan32
