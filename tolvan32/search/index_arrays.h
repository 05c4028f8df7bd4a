#pragma once
// How a search index hands its arrays to a file and takes them back: each array goes out
// under a four-letter tag with its element size and count. The file layer checks the bytes
// (checksum, sizes); Import() of each index checks that the arrays fit together before any
// of them is used, so a file that is well-formed but inconsistent is refused too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tolvan32/search/huge_pages.h"

namespace tolvan32::search {

class ArraySink {
 public:
  virtual ~ArraySink() = default;
  virtual void Put(uint32_t tag, uint32_t elementSize, uint64_t count, const void* data) = 0;
  template <typename T>
  void Put(uint32_t tag, const std::vector<T>& items) {
    Put(tag, sizeof(T), items.size(), items.data());
  }
};

class ArraySource {
 public:
  virtual ~ArraySource() = default;
  // False when the array is absent or its elements are of another size.
  virtual bool Get(uint32_t tag, uint32_t elementSize, const void** data, uint64_t* count) const = 0;
  template <typename T>
  bool Get(uint32_t tag, std::vector<T>* out) const {
    const void* data = nullptr;
    uint64_t count = 0;
    if (!Get(tag, sizeof(T), &data, &count)) return false;
    const T* first = static_cast<const T*>(data);  // sections are aligned to 8 bytes
    out->assign(first, first + count);
    return true;
  }
  // The same in memory asked for in 2 MB pages (huge_pages.h).
  template <typename T>
  bool GetInHugePages(uint32_t tag, std::vector<T>* out) const {
    const void* data = nullptr;
    uint64_t count = 0;
    if (!Get(tag, sizeof(T), &data, &count)) return false;
    const T* first = static_cast<const T*>(data);
    out->clear();
    ReserveInHugePages(*out, count);
    out->assign(first, first + count);
    return true;
  }
};

constexpr uint32_t ArrayTag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

}  // namespace tolvan32::search
