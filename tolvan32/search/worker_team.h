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
//
// Placing: the kernel of a virtual machine may wake a thread that slept long on a processor
// that is already busy rather than on an idle one, as the one we measure on does: a member
// woken after a pause shared the caller's processor in 45 of 60 searches after pauses of
// 100 ms (2 processors), and the search took as long as on one thread. So while
// members watch (the machine has a processor for each), each member is held to a processor
// of its own, none on the caller's; on a busy machine they are free to go where the kernel
// finds room.
//
// A member that slept long can still take from a tenth of a millisecond to a few to start.
// Two things keep that off the search's time: the caller can alert the team when a run is
// coming, so that the members' waking overlaps the caller's own work up to it; and a run
// whose work is handed out as it goes can leave out the members that come after all of it
// is taken.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tolvan32::search {

// A word that threads wait on for a change, and how many of them sleep on it: WakeAll calls
// the kernel only when one does. The call costs 1 to 3 microseconds here even when no one
// sleeps, and while the members watch it lay on the way out of every barrier of a search.
struct Signal {
  std::atomic<uint32_t> word{0};
  std::atomic<uint32_t> sleepers{0};
};

// Returns once the word of `signal` is no longer `old`. With `watch`, it is first looked at
// for up to kWatchLimit, then the thread sleeps until WakeAll on it. It sleeps in the kernel
// at once, without the library's waits' rounds of giving the processor away, which on a
// busy machine can hold a thread off for a whole time slice after its signal came.
void AwaitChange(Signal& signal, uint32_t old, bool watch);
// Wakes every thread that sleeps in AwaitChange on `signal`; called after its word changed.
void WakeAll(Signal& signal);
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
  // Who runs a run's work: every member, or those that join before the run is closed (see
  // Close), for work that the members take a piece at a time from a shared counter.
  enum class Join { kEvery, kInTime };
  static constexpr int kMaxMembers = 127;
  // Fewer than 1 count as 1, more than kMaxMembers as kMaxMembers.
  explicit WorkerTeam(int members, Watch watch = Watch::kWhenProcessorsFree);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int members() const { return static_cast<int>(threads_.size()) + 1; }
  // Runs work(member) on the caller as member 0 and on the others, numbered from 1 in the
  // order they join, and returns when all that joined have returned. With Join::kInTime the
  // run closes, at the latest, when the caller's work returns: a member that comes later
  // does not run it, and the run does not wait for it. One run at a time.
  void Run(const std::function<void(int member)>& work, Join join = Join::kEvery);
  // Called from a run's work: no member joins the run after this. Returns how many joined,
  // the caller included (members() for a Join::kEvery run, which takes every member).
  int Close();
  // Gets the members that sleep waiting for a run to watch for one again, when they would
  // watch in it: for a caller that is about to run the team after work of its own.
  void Alert();
  // Whether the members of the current run watch before they sleep (decided at its start).
  bool watching() const { return watch_.load(std::memory_order_relaxed); }

 private:
  void Serve(size_t thread);
  // Holds each member to a processor of its own, none the caller's, or (spread false) lets
  // them go anywhere the process may run.
  void Place(bool spread);
  // Returns once a run newer than `seen` has begun.
  void AwaitRun(uint32_t seen, bool watch);
  bool WatchThisRun();
  // The word a run's members join through: the low bits of the run's generation, whether it
  // is closed, how many joined (the caller included) and how many of them are still working.
  static constexpr uint32_t kRunningMask = 0xff, kOneJoined = 1u << 8, kJoinedMask = 0x7f00, kClosed = 1u << 15;
  static constexpr int kTagShift = 16;
  static int Joined(uint32_t gate) { return static_cast<int>((gate & kJoinedMask) >> 8); }
  static bool SameRun(uint32_t gate, uint32_t generation) { return gate >> kTagShift == (generation & 0xffff); }
  bool RunOver(uint32_t gate) const {
    return (gate & kRunningMask) == 0 && ((gate & kClosed) != 0 || Joined(gate) == members());
  }
  const Watch policy_;
  const std::function<void(int)>* work_ = nullptr;  // published by generation_
  bool inTime_ = false;                             // published by generation_
  Signal generation_;                               // its word: one more for each run
  Signal gate_;
  std::atomic<uint32_t> alerts_{0};                 // one more for each Alert
  std::atomic<uint32_t> watchers_{0};               // members watching for the next run
  std::atomic<bool> watch_{false};
  std::atomic<bool> quit_{false};
  std::chrono::steady_clock::time_point checked_{};  // when the machine's load was last read
  static constexpr int kUnknownLoad = 1 << 20;     // no reading: as if the machine were full
  std::array<int, 3> others_{kUnknownLoad, kUnknownLoad, kUnknownLoad};  // the last readings
  std::vector<std::thread> threads_;
  std::vector<std::atomic<int>> threadIds_;  // the kernel's, for Place
  std::vector<int> processors_;              // the process's, in order
  std::vector<int> heldTo_;                  // each thread's processor, -1 when free
};

// Holds the members of one run of `team` at a point until all of them have reached it; the
// last to arrive runs `between` before any of them goes on. The first arrival closes the run
// (WorkerTeam::Close), so the members are those that joined before any reached the barrier.
class TeamBarrier {
 public:
  explicit TeamBarrier(WorkerTeam& team) : team_(team) {}
  template <typename Between>
  void ArriveAndWait(Between&& between) {
    const uint32_t phase = phase_.word.load(std::memory_order_acquire);
    if (!Arrive(between, phase)) AwaitChange(phase_, phase, team_.watching());
  }
  // Arrives and goes on at once: only for a member that knows there is no later step, so
  // that it never has to meet the others again in this run.
  template <typename Between>
  void ArriveAndLeave(Between&& between) {
    Arrive(between, phase_.word.load(std::memory_order_acquire));
  }

 private:
  // True for the last to arrive, which runs `between` and lets the others go.
  template <typename Between>
  bool Arrive(Between& between, uint32_t phase) {
    const auto members = static_cast<uint32_t>(team_.Close());
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 != members) return false;
    between();
    arrived_.store(0, std::memory_order_relaxed);
    phase_.word.store(phase + 1, std::memory_order_release);
    WakeAll(phase_);
    return true;
  }
  WorkerTeam& team_;
  std::atomic<uint32_t> arrived_{0};
  Signal phase_;
};

// The team in `slot` when it has `members` members, else a new one put there.
WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members);

}  // namespace tolvan32::search
