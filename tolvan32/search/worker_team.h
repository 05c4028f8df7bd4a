#pragma once
// A team of threads that runs one function on every member and waits for all of them. The
// caller's thread is member 0; the others start with the team and wait between runs, so a
// search that splits its work several times starts its threads once.
//
// Waiting: a member that waits (for the next run, at a barrier, or the caller for the end of
// a run) sleeps until woken. Waking a sleeping thread costs tens of microseconds on a virtual
// machine, at every meeting point of a run whose steps last only hundreds. So when the
// machine has a free processor for every member, a waiting member first watches for its
// signal for a short while; on a busy machine it sleeps at once, because a watching member
// would hold a processor that the members it waits for need.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tolvan32::search {

// Returns once `value` is no longer `old`. With `watch`, it is first looked at for up to
// kWatchLimit, then the thread sleeps until WakeAll on it. It sleeps in the kernel at once,
// without the library's waits' rounds of giving the processor away, which on a busy machine
// can hold a thread off for a whole time slice after its signal came.
void AwaitChange(const std::atomic<uint32_t>& value, uint32_t old, bool watch);
// Wakes every thread that sleeps in AwaitChange on `value`.
void WakeAll(std::atomic<uint32_t>& value);
inline constexpr std::chrono::microseconds kWatchLimit{200};

// The processors this process may run on.
int UsableProcessors();

// Tasks the machine has ready to run now besides `own` of this process's threads, from the
// kernel's count of runnable tasks; -1 when it cannot be read.
int OtherRunnableTasks(int own);

class WorkerTeam {
 public:
  // When waiting members watch before they sleep: when the machine has a processor free for
  // every member (checked at the start of a run), always, or never.
  enum class Watch { kWhenProcessorsFree, kAlways, kNever };
  explicit WorkerTeam(int members, Watch watch = Watch::kWhenProcessorsFree);  // fewer than 1 count as 1
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int members() const { return static_cast<int>(threads_.size()) + 1; }
  // Runs work(member) on every member and returns when all have returned. One run at a time.
  void Run(const std::function<void(int member)>& work);
  // Whether the members of the current run watch before they sleep (decided at its start).
  bool watching() const { return watch_.load(std::memory_order_relaxed); }

 private:
  void Serve(int member);
  bool WatchThisRun();
  const Watch policy_;
  const std::function<void(int)>* work_ = nullptr;  // published by generation_
  std::atomic<uint32_t> generation_{0};             // one more for each run
  std::atomic<uint32_t> running_{0};                // members of this run, but 0, still working
  std::atomic<uint32_t> watchers_{0};               // members watching for the next run
  std::atomic<bool> watch_{false};
  std::atomic<bool> quit_{false};
  std::chrono::steady_clock::time_point checked_{};  // when the machine's load was last read
  static constexpr int kUnknownLoad = 1 << 20;     // no reading: as if the machine were full
  std::array<int, 3> others_{kUnknownLoad, kUnknownLoad, kUnknownLoad};  // the last readings
  std::vector<std::thread> threads_;
};

// Holds the members of one run of `team` at a point until all of them have reached it; the
// last to arrive runs `between` before any of them goes on.
class TeamBarrier {
 public:
  explicit TeamBarrier(const WorkerTeam& team) : team_(team), members_(static_cast<uint32_t>(team.members())) {}
  template <typename Between>
  void ArriveAndWait(Between&& between) {
    const uint32_t phase = phase_.load(std::memory_order_acquire);
    if (!Arrive(between, phase)) AwaitChange(phase_, phase, team_.watching());
  }
  // Arrives and goes on at once: only for a member that knows there is no later step, so
  // that it never has to meet the others again in this run.
  template <typename Between>
  void ArriveAndLeave(Between&& between) {
    Arrive(between, phase_.load(std::memory_order_acquire));
  }

 private:
  // True for the last to arrive, which runs `between` and lets the others go.
  template <typename Between>
  bool Arrive(Between& between, uint32_t phase) {
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 != members_) return false;
    between();
    arrived_.store(0, std::memory_order_relaxed);
    phase_.store(phase + 1, std::memory_order_release);
    WakeAll(phase_);
    return true;
  }
  const WorkerTeam& team_;
  const uint32_t members_;
  std::atomic<uint32_t> arrived_{0};
  std::atomic<uint32_t> phase_{0};
};

// The team in `slot` when it has `members` members, else a new one put there.
WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members);

}  // namespace tolvan32::search
