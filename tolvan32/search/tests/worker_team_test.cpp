#include "tolvan32/search/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tolvan32::search {
namespace {

using Watch = WorkerTeam::Watch;

constexpr Watch kEveryWatch[] = {Watch::kNever, Watch::kAlways, Watch::kWhenProcessorsFree};

// The members of a run take chunks from a shared counter, as the full scan does. Runs come
// back to back (members still watching for the next) and after pauses longer than the watch
// (members asleep): every chunk is run exactly once a run, and a run returns only once every
// member is done with it.
TEST(WorkerTeam, EveryChunkOfARunIsRunOnceBeforeTheRunReturns) {
  constexpr size_t kChunks = 97;
  for (const Watch watch : kEveryWatch) {
    for (const int members : {1, 3, 8}) {
      WorkerTeam team(members, watch);
      ASSERT_EQ(team.members(), members);
      std::vector<std::atomic<int>> runs(kChunks);
      for (int r = 1; r <= 300; ++r) {
        if (r % 100 == 0) std::this_thread::sleep_for(2 * kWatchLimit);
        std::atomic<size_t> next{0};
        team.Run([&](int) {
          for (size_t c; (c = next.fetch_add(1)) < kChunks;) {
            if (c % 31 == 0) std::this_thread::yield();  // let the others overtake
            runs[c].fetch_add(1, std::memory_order_relaxed);
          }
        });
        for (size_t c = 0; c < kChunks; ++c) {
          ASSERT_EQ(runs[c].load(), r) << "chunk " << c << ", " << members << " members, watch " << static_cast<int>(watch);
        }
      }
    }
  }
}

// No member passes a barrier before all have reached it, and the step between runs once a
// phase, on the last to arrive, before any member goes on. At the last phase the members
// leave without waiting, and the run still ends only after every one of them.
TEST(WorkerTeam, BarrierHoldsEveryMemberUntilAllArriveAndRunsTheStepBetweenOnce) {
  constexpr int kMembers = 6, kPhases = 200;
  for (const Watch watch : kEveryWatch) {
    WorkerTeam team(kMembers, watch);
    for (int run = 0; run < 3; ++run) {
      TeamBarrier barrier(team);
      std::vector<std::atomic<int>> reached(kMembers);
      std::vector<int> wrong(kMembers, 0), finished(kMembers, 0);
      int between = 0;
      team.Run([&](int member) {
        const auto m = static_cast<size_t>(member);
        for (int phase = 1; phase <= kPhases; ++phase) {
          // Some members come late, some after sleeping past the watch.
          if ((phase + member) % 40 == 0) std::this_thread::sleep_for(kWatchLimit + std::chrono::microseconds(100));
          reached[m].store(phase);
          const auto step = [&] {
            for (const auto& r : reached) between += r.load() == phase ? 0 : 1000000;
            ++between;
          };
          if (phase == kPhases) {
            barrier.ArriveAndLeave(step);
            break;
          }
          barrier.ArriveAndWait(step);
          if (between != phase) ++wrong[m];
          for (const auto& r : reached) wrong[m] += r.load() >= phase ? 0 : 1;
          // Nobody writes `reached` again before all have read it.
          barrier.ArriveAndWait([] {});
        }
        finished[m] = 1;
      });
      EXPECT_EQ(between, kPhases) << "watch " << static_cast<int>(watch);
      for (size_t m = 0; m < kMembers; ++m) {
        EXPECT_EQ(wrong[m], 0) << "member " << m << ", watch " << static_cast<int>(watch);
        EXPECT_EQ(finished[m], 1) << "member " << m << ", watch " << static_cast<int>(watch);
      }
    }
  }
}

// The machine's load that decides whether members watch: the test's own thread is running,
// so the kernel counts at least one runnable task.
TEST(WorkerTeam, ReadsTheRunnableTasksOfTheMachine) {
  EXPECT_GE(OtherRunnableTasks(0), 1);
  EXPECT_GE(UsableProcessors(), 1);
}

}  // namespace
}  // namespace tolvan32::search
