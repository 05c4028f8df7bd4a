/*
 * Rounds a range inward to 2 MB boundaries and advises the kernel on what remains.
 */
#include "tolvan32/search/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tolvan32::search {

void AskHugePages(const void* data, size_t bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  // A range inside one page leaves begin past end, and the length would wrap.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace tolvan32::search
