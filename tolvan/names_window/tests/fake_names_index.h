#pragma once
// A names list of `size` names (place k is name k) served a page at a time as the engine
// serves it: a move counts from the first entry of the last page and stops at either end;
// a place past the end gives an empty page. Counts the fetches.

#include <algorithm>

#include "tolvan/names_window/names_page_source.h"

namespace tolvan::names_testing {

class FakeNamesIndex : public NamesPageSource {
 public:
  FakeNamesIndex(int size, int capacity) : size_(size), capacity_(capacity) {}

  int Count() const override { return count_; }
  int32_t IndexPosition(int entry) const override { return first_ + entry; }
  int32_t LastPosition() const override { return size_ - 1; }
  bool FetchPage(int32_t offset) override {
    ++fetches;
    Place(std::clamp(first_ + offset, 0, std::max(size_ - 1, 0)));
    return true;
  }
  bool FetchAtPosition(int32_t position, int32_t minimum) override {
    ++fetches;
    if (position < 0 || position > size_) {
      count_ = 0;
      return false;
    }
    Place(position);
    if (count_ >= minimum || (count_ > 0 && first_ == 0)) return true;
    return FetchPage(count_ - minimum);
  }
  int ScrollBack(int32_t count) override {
    const int oldFirst = first_;
    const bool hadFirst = count_ > 0;
    FetchPage(count - capacity_ - 1);
    if (!hadFirst) return -1;
    const int index = oldFirst - first_;
    return index < count_ ? index - 1 : -1;
  }

  int fetches = 0;

 private:
  void Place(int first) {
    first_ = first;
    count_ = std::max(0, std::min(capacity_, size_ - first));
  }

  int size_;
  int capacity_;
  int first_ = 0;
  int count_ = 0;
};

}  // namespace tolvan::names_testing
