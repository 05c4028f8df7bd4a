#pragma once
// Work units shared out among the members of a team so that, search after search, the same
// processor takes the same units. The units lie in ranges, one a home; a member takes units
// from the front of its own home's range, and when that is done it helps the others from the
// back of theirs, so that a member that comes late, or never, is done for by the others. A
// full scan's bound pass goes through the library block by block: when the blocks went to
// whoever asked next, a block's bounds and column entries were left in another processor's
// cache the next time.
//
// The front and the back of a range are one word, moved by atomic adds, so a unit is taken
// once whoever reaches it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tolvan32::search {

class HomeRanges {
 public:
  static constexpr size_t kMaxHomes = 64;
  struct Unit {
    size_t home = 0;   // whose range
    size_t index = 0;  // within the range, from 0
  };
  // Range r gets units [0, sizes[r]) for r < homes (at most kMaxHomes; more are not used).
  // Not while a member takes units.
  void Reset(const size_t* sizes, size_t homes);

  // One member's way through the ranges: its own from the front, then each other's from the
  // back, the next home first.
  class Taker {
   public:
    Taker(HomeRanges& ranges, size_t home) : ranges_(ranges), home_(home % ranges.homes_) {}
    // The next unit; false when no range has one left.
    bool Next(Unit& unit);

   private:
    HomeRanges& ranges_;
    size_t home_;
    size_t looked_ = 0;  // ranges passed: 0 is the own one, then the next ones in turn
  };

 private:
  // A range's word: its front (the next unit from the front) in the low half and its back
  // (one past the next unit from the back) plus kBias in the high half. Each taker leaves a
  // range after one failed take, so the back falls at most one a taker (a team has at most
  // WorkerTeam::kMaxMembers) under the front, and the bias keeps the half from wrapping.
  static constexpr uint64_t kBias = uint64_t{1} << 20;
  static constexpr uint64_t kFrontMask = 0xFFFFFFFFu;
  struct alignas(64) Range {
    std::atomic<uint64_t> ends{0};
  };
  static bool Open(uint64_t ends) { return (ends & kFrontMask) + kBias < (ends >> 32); }
  std::array<Range, kMaxHomes> ranges_;
  size_t homes_ = 1;
};

// Which home the calling member of a team of `members` takes: the processor it runs on,
// which the team keeps while its members watch (worker_team.h).
size_t HomeOfCaller(size_t members);

}  // namespace tolvan32::search
