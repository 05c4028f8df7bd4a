#pragma once
// How a search index hands its arrays to a file and takes them back: each array goes out
// under a four-letter tag with its element size and count. The file layer checks the bytes
// (checksum, sizes); Import() of each index checks that the arrays fit together before any
// of them is used, so a file that is well-formed but inconsistent is refused too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "tolvan32/search/huge_pages.h"

namespace tolvan32::search {

class ArraySink {
 public:
  virtual ~ArraySink() = default;
  virtual void Put(uint32_t tag, uint32_t elementSize, uint64_t count, const void* data) = 0;
  // A vector or an IndexArray: taken as its own type, so that an array read in place hands
  // over the elements it views.
  template <typename Items>
  void Put(uint32_t tag, const Items& items) {
    Put(tag, sizeof(*items.data()), items.size(), items.data());
  }
};

class ArraySource {
 public:
  virtual ~ArraySource() = default;
  // False when the array is absent or its elements are of another size.
  virtual bool Get(uint32_t tag, uint32_t elementSize, const void** data, uint64_t* count) const = 0;
  // What keeps the arrays Get hands out where they are, for an index to hold and read them
  // in place (a mapped file); null when they last only as long as the source, and are copied.
  virtual std::shared_ptr<const void> Keeper() const { return nullptr; }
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

// An array of an index: its own elements while it is built (the members of a vector that
// grow it), or a view of elements that something else keeps (a mapped file). The members
// that read it give the view when there is one; a viewed array is never written. The vector
// is a private base, so that no one reads a viewed array as the empty vector under it.
template <typename T>
class IndexArray : private std::vector<T> {
  using Own = std::vector<T>;

 public:
  using Own::assign;
  using Own::Own;
  using Own::push_back;
  using Own::resize;
  using value_type = T;
  // The vector of an array of its own, for what grows it as a vector.
  Own& own() { return *this; }
  void View(std::span<const T> items) {
    Own().swap(*this);
    view_ = items;
    viewed_ = true;
  }
  void clear() {
    Own::clear();
    view_ = {};
    viewed_ = false;
  }
  std::span<const T> span() const { return {data(), size()}; }

  const T* data() const { return viewed_ ? view_.data() : Own::data(); }
  T* data() { return const_cast<T*>(std::as_const(*this).data()); }
  size_t size() const { return viewed_ ? view_.size() : Own::size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& operator[](size_t i) { return data()[i]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size() - 1]; }
  T& back() { return data()[size() - 1]; }
  friend bool operator==(const IndexArray& a, const IndexArray& b) { return std::ranges::equal(a.span(), b.span()); }

 private:
  std::span<const T> view_;
  bool viewed_ = false;
};

// How an index takes an array of a source: in place when the source keeps its arrays (see
// ArraySource::Keeper) and else as a copy, in 2 MB pages or not; or copied into 2 MB pages
// whatever the source (small arrays read at random, where the larger pages save the
// processor an address translation a read).
enum class Taking { kInPlace, kInPlaceOrHugePages, kHugePages };

// Takes array `tag` of `source` into `to`; false when it is absent.
template <typename T>
bool TakeArray(const ArraySource& source, uint32_t tag, IndexArray<T>& to, Taking taking = Taking::kInPlace) {
  const void* data = nullptr;
  uint64_t count = 0;
  if (!source.Get(tag, sizeof(T), &data, &count)) return false;
  const T* first = static_cast<const T*>(data);  // sections are aligned to 8 bytes
  if (taking != Taking::kHugePages && source.Keeper() != nullptr) {
    to.View({first, static_cast<size_t>(count)});
    return true;
  }
  to.clear();
  if (taking != Taking::kInPlace) ReserveInHugePages(to.own(), count);
  to.assign(first, first + count);
  return true;
}

// Copies `from` into `to`, new memory of its own asked for in 2 MB pages, a few megabytes at
// a time; false, with `to` as it was, when `stop` is asked for before the copy is done.
template <typename T>
bool CopyIntoHugePages(std::span<const T> from, IndexArray<T>& to, const std::stop_token& stop) {
  constexpr size_t kChunk = (size_t{4} << 20) / sizeof(T);
  IndexArray<T> made;
  std::vector<T>& own = made.own();
  ReserveInHugePages(own, from.size());
  for (size_t at = 0; at < from.size(); at += kChunk) {
    if (stop.stop_requested()) return false;
    const auto chunk = from.subspan(at, std::min(kChunk, from.size() - at));
    own.insert(own.end(), chunk.begin(), chunk.end());
  }
  to = std::move(made);
  return true;
}

constexpr uint32_t ArrayTag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

}  // namespace tolvan32::search
