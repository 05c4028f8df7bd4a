/*
 * Deals out units from one atomic word per range, the caller's own from the front and others' from
 * the back, once Reset has filled the ranges.
 */
#include "tolvan32/search/home_ranges.h"

#include <sched.h>

#include <algorithm>

namespace tolvan32::search {

void HomeRanges::Reset(const size_t* sizes, size_t homes) {
  homes_ = std::clamp<size_t>(homes, 1, kMaxHomes);
  for (size_t r = 0; r < homes_; ++r) {
    const uint64_t size = r < homes ? sizes[r] : 0;
    ranges_[r].ends.store((size + kBias) << 32, std::memory_order_relaxed);
  }
}

bool HomeRanges::Taker::Next(Unit& unit) {
  for (; looked_ < ranges_.homes_; ++looked_) {
    const size_t home = (home_ + looked_) % ranges_.homes_;
    std::atomic<uint64_t>& ends = ranges_.ranges_[home].ends;
    if (!Open(ends.load(std::memory_order_relaxed))) continue;
    if (looked_ == 0) {
      const uint64_t was = ends.fetch_add(1, std::memory_order_relaxed);
      // Judged again on the value before the add, since another taker may have got the last unit
      // after the load.
      if (Open(was)) {
        unit = {home, static_cast<size_t>(was & kFrontMask)};
        return true;
      }
    } else {
      const uint64_t was = ends.fetch_sub(uint64_t{1} << 32, std::memory_order_relaxed);
      if (Open(was)) {
        // The old back is one past the unit taken: a fresh range of 5 gives index 4, then 3.
        unit = {home, static_cast<size_t>((was >> 32) - kBias - 1)};
        return true;
      }
    }
  }
  return false;
}

size_t HomeOfCaller(size_t members) {
  const int processor = ::sched_getcpu();
  return processor < 0 || members == 0 ? 0 : static_cast<size_t>(processor) % members;
}

}  // namespace tolvan32::search
