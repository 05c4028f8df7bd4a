// Items done by a team and taken back by the leader in order: every item taken once, in
// order, with its own result; the stop at a refused item; a member that stalls on an item
// (the leader does it again); runs of one object back to back.

#include "tolvan32/search/in_order_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {
namespace {

struct Case {
  const char* what;
  int members;
  size_t from, to, chunk, window, sure;
  size_t refuse;  // the first item refused (at `to` or later: none)
  size_t stall;   // the item a member (never the leader) holds for a long while (none past `to`)
};

TEST(InOrderWork, TheLeaderTakesEveryItemInOrderWithItsOwnResultUpToTheFirstRefused) {
  const Case cases[] = {
      {"no items", 4, 7, 7, 4, 16, 0, 100, 100},
      {"fewer items than a chunk", 3, 0, 3, 8, 16, 0, 100, 100},
      {"many chunks, the last one short", 4, 5, 1005, 8, 32, 0, 2000, 2000},
      {"all sure", 4, 0, 300, 16, 32, 400, 1000, 1000},
      {"a window of one chunk", 3, 0, 500, 4, 4, 0, 1000, 1000},
      {"refused in the middle of a chunk", 4, 0, 1000, 8, 32, 20, 413, 1000},
      {"refused at the first item", 4, 0, 1000, 8, 32, 0, 0, 1000},
      {"one member", 1, 0, 100, 8, 16, 0, 1000, 1000},
      {"a member stalls", 3, 0, 400, 8, 32, 0, 1000, 200},
      {"a member stalls past the stop", 3, 0, 400, 8, 32, 0, 90, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerTeam team(c.members, WorkerTeam::Watch::kAlways);
    InOrderWork<int64_t> work;
    // Twice on one object: marks and results of the first run must not show in the second.
    for (int run = 0; run < 2; ++run) {
      work.Begin(c.from, c.to, c.chunk, c.window, c.sure);
      std::vector<size_t> taken;
      std::atomic<size_t> opened{c.from};
      std::atomic<bool> seenPastOpened{false}, stalled{false};
      bool refused = false;
      team.Run(
          [&](int member) {
            const auto score = [&](size_t i, size_t first, size_t last, int64_t& out, bool) {
              if (i >= opened.load(std::memory_order_relaxed)) seenPastOpened = true;  // as a member reads the keys
              if (first > i || i >= last || last - first > c.chunk) seenPastOpened = true;
              if (i == c.stall && member != 0 && !stalled.exchange(true)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              out = static_cast<int64_t>(i) * 7 + run;
            };
            if (member != 0) {
              work.Help(score, false);
              return;
            }
            refused = work.Lead([&](size_t count) { opened.store(count, std::memory_order_relaxed); }, [&](size_t i) { return i < c.refuse; }, score,
                                [&](size_t i, const int64_t& result) {
                                  EXPECT_EQ(result, static_cast<int64_t>(i) * 7 + run) << "item " << i;
                                  taken.push_back(i);
                                });
          },
          WorkerTeam::Join::kInTime);
      const size_t end = std::max(c.from, std::min(c.to, c.refuse));
      EXPECT_EQ(refused, c.refuse < c.to) << "run " << run;
      ASSERT_EQ(taken.size(), end - c.from) << "run " << run;
      for (size_t k = 0; k < taken.size(); ++k) ASSERT_EQ(taken[k], c.from + k) << "run " << run;
      EXPECT_FALSE(seenPastOpened) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace tolvan32::search
