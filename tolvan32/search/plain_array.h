#pragma once
// An array of plain values that grows without copying what it holds.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace tolvan32::search {

// Holds its values in a block of the C heap and grows it with realloc, which moves the pages
// of a large block instead of copying them and faulting in new ones. An index built from
// spectra as they come (their number unknown until the last) thus lays its peaks down once.
// Values appended are copied; nothing is ever zero-filled.
template <typename T>
class PlainArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainArray() = default;
  PlainArray(const PlainArray&) = delete;
  PlainArray& operator=(const PlainArray&) = delete;
  PlainArray(PlainArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PlainArray& operator=(PlainArray&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~PlainArray() { std::free(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for `count` values in all.
  void reserve(size_t count) {
    if (count > capacity_) Reallocate(count);
  }
  // Appends `count` values, at least doubling the room when it runs out.
  void append(const T* values, size_t count) {
    if (size_ + count > capacity_) Reallocate(std::max(size_ + count, 2 * capacity_));
    if (count > 0) std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  void assign(const T* values, size_t count) {
    size_ = 0;
    append(values, count);
  }
  // Gives back the room past the values.
  void shrink_to_fit() {
    if (capacity_ > size_) Reallocate(size_);
  }

 private:
  void Reallocate(size_t count) {
    if (count == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    if (count > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void* moved = std::realloc(data_, count * sizeof(T));
    if (moved == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(moved);
    capacity_ = count;
  }

  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace tolvan32::search
