// Items done by a team and taken back by the leader: every item taken once with its own
// result, every item before the one the leader is asked about taken by then, the asking in
// order and the stop at a refused item; a member that stalls on an item (the leader does it
// again); runs of one object back to back.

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

TEST(InOrderWork, TheLeaderTakesEveryItemOnceWithItsOwnResultBeforeAskingPastIt) {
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
      std::vector<int> takenTimes(c.to, 0);
      size_t asked = c.from, takenBefore = 0;  // the next item to be asked about; items taken
      bool askedInOrder = true, takenBeforeAsked = true, chunkAtATime = true;
      std::atomic<size_t> opened{c.from};
      std::atomic<bool> seenPastOpened{false}, stalled{false};
      bool refused = false;
      team.Run(
          [&](int member) {
            const auto score = [&](size_t i, size_t first, size_t last, int64_t& out) {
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
            size_t sinceTaken = 0;
            refused = work.Lead(
                [&](size_t count) { opened.store(count, std::memory_order_relaxed); },
                [&](size_t i) {
                  askedInOrder = askedInOrder && i == asked;
                  asked = i + 1;
                  for (size_t k = c.from; k < i; ++k) takenBeforeAsked = takenBeforeAsked && takenTimes[k] == 1;
                  return i < c.refuse;
                },
                score,
                [&](size_t i, const int64_t& result) {
                  EXPECT_EQ(result, static_cast<int64_t>(i) * 7 + run) << "item " << i;
                  ++takenTimes[i];
                  ++takenBefore;
                  ++sinceTaken;
                },
                [&] {
                  chunkAtATime = chunkAtATime && sinceTaken > 0 && sinceTaken <= c.chunk;
                  sinceTaken = 0;
                });
          },
          WorkerTeam::Join::kInTime);
      const size_t end = std::max(c.from, std::min(c.to, c.refuse));
      EXPECT_EQ(refused, c.refuse < c.to) << "run " << run;
      EXPECT_TRUE(askedInOrder) << "run " << run;
      EXPECT_EQ(asked, c.refuse < c.to ? c.refuse + 1 : c.to) << "run " << run;
      EXPECT_TRUE(takenBeforeAsked) << "run " << run;
      EXPECT_TRUE(chunkAtATime) << "run " << run;
      for (size_t i = c.from; i < c.to; ++i) {
        // Each item before the stop taken once; past it, at most once.
        if (i < end) {
          ASSERT_EQ(takenTimes[i], 1) << "item " << i << ", run " << run;
        } else {
          ASSERT_LE(takenTimes[i], 1) << "item " << i << ", run " << run;
        }
      }
      EXPECT_FALSE(seenPastOpened) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace tolvan32::search
