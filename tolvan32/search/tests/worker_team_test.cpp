#include "tolvan32/search/worker_team.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvan32::search {
namespace {

using Watch = WorkerTeam::Watch;

constexpr Watch kEveryWatch[] = {Watch::kNever, Watch::kAlways, Watch::kWhenProcessorsFree};

using Join = WorkerTeam::Join;

// A slot asked again for the same count keeps its team and threads, also for a count above
// the most members a team takes.
TEST(WorkerTeam, TeamOfKeepsItsThreadsForTheSameCount) {
  for (const int asked : {3, WorkerTeam::kMaxMembers + 50}) {
    std::unique_ptr<WorkerTeam> slot;
    const auto threadsOfARun = [&] {
      std::mutex guard;
      std::set<pid_t> threads;
      TeamOf(slot, asked).Run([&](int) {
        const std::lock_guard<std::mutex> lock(guard);
        threads.insert(::gettid());
      });
      return threads;
    };
    const std::set<pid_t> first = threadsOfARun();
    EXPECT_EQ(first.size(), static_cast<size_t>(std::min(asked, WorkerTeam::kMaxMembers))) << asked;
    EXPECT_EQ(threadsOfARun(), first) << asked;
  }
}

// The members of a run take chunks from a shared counter, as the full scan does. Runs come
// back to back (members still watching for the next), after pauses longer than the watch
// (members asleep) and after alerts, some not followed by a run: every chunk is run exactly
// once a run, and a run returns only once every member that joined it is done with it, and
// never calls its work after that. The members of a run are numbered 0, 1, ... in some
// order; with Join::kEvery every member joins.
TEST(WorkerTeam, EveryChunkOfARunIsRunOnceBeforeTheRunReturns) {
  constexpr size_t kChunks = 97;
  for (const Join join : {Join::kEvery, Join::kInTime}) {
    for (const Watch watch : kEveryWatch) {
      for (const int members : {1, 3, 8}) {
        const std::string where = std::to_string(members) + " members, watch " + std::to_string(static_cast<int>(watch)) +
                                  ", join " + std::to_string(static_cast<int>(join));
        WorkerTeam team(members, watch);
        ASSERT_EQ(team.members(), members);
        std::vector<std::atomic<int>> runs(kChunks);
        std::atomic<size_t> next{0};
        std::atomic<bool> over{false};
        std::atomic<int> late{0};
        std::vector<std::atomic<int>> numbered(static_cast<size_t>(members));
        // Kept alive across runs, so that a call after its run returned is seen, not undefined.
        const std::function<void(int)> work = [&](int member) {
          if (over.load()) late.fetch_add(1);
          numbered[static_cast<size_t>(member)].fetch_add(1);
          for (size_t c; (c = next.fetch_add(1)) < kChunks;) {
            if (c % 31 == 0) std::this_thread::yield();  // let the others overtake
            runs[c].fetch_add(1, std::memory_order_relaxed);
          }
        };
        for (int r = 1; r <= 300; ++r) {
          if (r % 100 == 0) std::this_thread::sleep_for(2 * kWatchLimit);
          if (r % 7 == 0) team.Alert();
          if (r % 50 == 0) {
            team.Alert();
            std::this_thread::sleep_for(2 * kWatchLimit);  // an alert that no run follows
          }
          next = 0;
          for (auto& n : numbered) n = 0;
          over = false;
          team.Run(work, join);
          over = true;
          for (size_t c = 0; c < kChunks; ++c) ASSERT_EQ(runs[c].load(), r) << "chunk " << c << ", " << where;
          int joined = 0;
          while (joined < members && numbered[static_cast<size_t>(joined)].load() == 1) ++joined;
          for (int m = joined; m < members; ++m) ASSERT_EQ(numbered[static_cast<size_t>(m)].load(), 0) << "member " << m << ", " << where;
          ASSERT_GE(joined, 1) << where;
          if (join == Join::kEvery) {
            ASSERT_EQ(joined, members) << where;
          }
        }
        std::this_thread::sleep_for(2 * kWatchLimit);  // time for any member that came late
        EXPECT_EQ(late.load(), 0) << where;
      }
    }
  }
}

// A run with Join::kInTime does not wait for members that are not up when the caller's work
// is done: sleeping members take tens of microseconds to wake, the caller's work here none.
// On one processor the woken members may run before the caller goes on, so all join in time.
TEST(WorkerTeam, RunInTimeDoesNotWaitForMembersThatComeLate) {
  if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
  WorkerTeam team(4, Watch::kNever);
  int fewer = 0;
  for (int r = 0; r < 50; ++r) {
    std::this_thread::sleep_for(2 * kWatchLimit);  // the members sleep
    std::atomic<int> joined{0};
    team.Run(
        [&](int member) {
          if (member == 0) team.Close();  // before a sleeping member can have woken
          joined.fetch_add(1);
        },
        Join::kInTime);
    fewer += joined.load() < team.members() ? 1 : 0;
  }
  EXPECT_GT(fewer, 0);
}

// In a run with Join::kInTime, a barrier holds exactly the members that joined: the first to
// arrive closes the run, and the step between sees every one of them arrived.
TEST(WorkerTeam, BarrierOfARunInTimeHoldsTheMembersThatJoined) {
  for (const Watch watch : kEveryWatch) {
    WorkerTeam team(6, watch);
    int between = 0, wrong = 0;
    for (int run = 0; run < 200; ++run) {
      if (run % 20 == 0) std::this_thread::sleep_for(2 * kWatchLimit);
      TeamBarrier barrier(team);
      std::atomic<int> reached{0};
      std::atomic<int> passed{0};
      team.Run(
          [&](int member) {
            if (member % 3 == 1) std::this_thread::yield();
            reached.fetch_add(1);
            barrier.ArriveAndWait([&] {
              wrong += reached.load() == team.Close() ? 0 : 1;
              ++between;
            });
            passed.fetch_add(1);
          },
          Join::kInTime);
      wrong += passed.load() == reached.load() ? 0 : 1;
    }
    EXPECT_EQ(between, 200) << "watch " << static_cast<int>(watch);
    EXPECT_EQ(wrong, 0) << "watch " << static_cast<int>(watch);
  }
}

// Members that watch are held each to a processor of its own, none the caller's: this
// guest's kernel would otherwise wake a member that slept long on the caller's processor.
TEST(WorkerTeam, WatchingMembersRunEachOnAProcessorOfItsOwnNotTheCallers) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const int usable = CPU_COUNT(&all);
  if (usable < 2) GTEST_SKIP() << "needs two processors";
  const int members = std::min(usable, 4);
  WorkerTeam team(members, Watch::kAlways);
  // The caller held to the first processor, the one a member would take first, so that it
  // cannot move while it is checked.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  for (int run = 0; run < 20; ++run) {
    if (run % 5 == 0) std::this_thread::sleep_for(2 * kWatchLimit);
    std::vector<int> held(static_cast<size_t>(members), -1);
    team.Run([&](int member) {
      cpu_set_t mine;
      CPU_ZERO(&mine);
      if (::sched_getaffinity(0, sizeof mine, &mine) == 0 && CPU_COUNT(&mine) == 1) {
        for (int c = 0; c < CPU_SETSIZE; ++c) held[static_cast<size_t>(member)] = CPU_ISSET(c, &mine) ? c : held[static_cast<size_t>(member)];
      }
    });
    for (int m = 1; m < members; ++m) {
      const int cpu = held[static_cast<size_t>(m)];
      ASSERT_GE(cpu, 0) << "member " << m << " is not held to one processor";
      EXPECT_TRUE(CPU_ISSET(cpu, &all));
      EXPECT_NE(cpu, first) << "member " << m << " shares the caller's processor";
      for (int o = 1; o < m; ++o) EXPECT_NE(cpu, held[static_cast<size_t>(o)]) << "members " << o << " and " << m;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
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

// A thread asleep on a signal wakes at every change of its word, whether the change comes
// while it sleeps, while it watches or just as it goes to sleep; and WakeAll, which calls
// the kernel only for a counted sleeper, leaves none asleep. A round whose waiter is not
// back in seconds failed (it is woken by hand so that the test can end).
TEST(WorkerTeam, ASleeperOnASignalWakesAtEveryChange) {
  if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
  constexpr uint32_t kRounds = 3000;
  for (const bool watch : {false, true}) {
    Signal signal;
    std::atomic<uint32_t> back{0};
    std::thread waiter([&] {
      for (uint32_t r = 1; r <= kRounds; ++r) {
        AwaitChange(signal, r - 1, watch);
        back.store(r, std::memory_order_release);
      }
    });
    uint32_t stuck = 0;
    for (uint32_t r = 1; r <= kRounds; ++r) {
      // Every few rounds the waiter has long been asleep; else the change meets it anywhere.
      if (r % 16 == 0) std::this_thread::sleep_for(2 * kWatchLimit);
      signal.word.store(r, std::memory_order_release);
      WakeAll(signal);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (back.load(std::memory_order_acquire) != r && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (back.load(std::memory_order_acquire) != r) {
        stuck = r;
        signal.sleepers.fetch_add(1);
        WakeAll(signal);
        signal.sleepers.fetch_sub(1);
        break;
      }
    }
    if (stuck != 0) {
      for (uint32_t r = stuck + 1; r <= kRounds; ++r) {
        signal.word.store(r);
        signal.sleepers.fetch_add(1);
        WakeAll(signal);
        signal.sleepers.fetch_sub(1);
      }
    }
    waiter.join();
    EXPECT_EQ(stuck, 0u) << "the waiter slept through round " << stuck << ", watch " << watch;
    EXPECT_EQ(signal.sleepers.load(), 0u) << "watch " << watch;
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
