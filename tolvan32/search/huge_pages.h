#pragma once
// Memory in 2 MB pages for the large arrays a search reads in no order: the peaks of
// candidates anywhere in a library of millions of spectra cost the processor an address
// translation each on 4 kB pages, which its translation cache covers only a few megabytes
// of. Linux backs a range with 2 MB pages when asked to before the range is first written.

#include <cstddef>
#include <vector>

namespace tolvan32::search {

// Asks for the whole 2 MB pages inside [data, data + bytes); a hint that may go unanswered.
void AskHugePages(const void* data, size_t bytes);

// Makes room for `count` elements in new memory asked for in 2 MB pages, unless there is
// room already.
template <typename T>
void ReserveInHugePages(std::vector<T>& v, size_t count) {
  if (v.capacity() >= count) return;
  v.reserve(count);
  AskHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace tolvan32::search
