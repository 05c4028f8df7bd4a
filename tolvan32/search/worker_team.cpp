#include "tolvan32/search/worker_team.h"

#include <fcntl.h>
#include <immintrin.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tolvan32::search {

namespace {

// Looks at `value` for up to kWatchLimit; true once it is no longer `old`.
bool WatchFor(const std::atomic<uint32_t>& value, uint32_t old) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + kWatchLimit;
  do {
    for (int i = 0; i < 64; ++i) {
      if (value.load(std::memory_order_acquire) != old) return true;
      _mm_pause();
    }
  } while (Clock::now() < until);
  return false;
}

// Sleeps until woken (by any WakeAll on `signal`), unless its word is no longer `old`: the
// kernel sleeps only while the word still holds it, so a change just before is not missed.
// The sleeper is counted before the kernel looks at the word, and WakeAll looks at the count
// after the word changed, each behind a full fence: so either the kernel sees the new word
// or WakeAll sees the sleeper.
void Sleep(Signal& signal, uint32_t old) {
  static_assert(sizeof(signal.word) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
  signal.sleepers.fetch_add(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&signal.word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
  signal.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

void AwaitChange(Signal& signal, uint32_t old, bool watch) {
  if (watch && WatchFor(signal.word, old)) return;
  while (signal.word.load(std::memory_order_acquire) == old) Sleep(signal, old);
}

void WakeAll(Signal& signal) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (signal.sleepers.load(std::memory_order_relaxed) == 0) return;
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&signal.word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

int UsableProcessors() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int OtherRunnableTasks(int own) {
  // /proc/loadavg: "1.00 0.50 0.25 RUNNABLE/TASKS LASTPID"; kept open, read from its start.
  static const int file = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  char text[128];
  const ssize_t got = ::pread(file, text, sizeof text - 1, 0);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* at = text;
  for (int field = 0; field < 3 && at != nullptr; ++field) {
    at = std::strchr(at, ' ');
    if (at != nullptr) ++at;
  }
  if (at == nullptr) return -1;
  char* end = nullptr;
  const long runnable = std::strtol(at, &end, 10);
  if (end == at || *end != '/') return -1;
  return std::max(0, static_cast<int>(runnable) - own);
}

WorkerTeam::WorkerTeam(int members, Watch watch)
    : policy_(watch), threadIds_(static_cast<size_t>(std::clamp(members, 1, kMaxMembers) - 1)), heldTo_(threadIds_.size(), -1) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &cores)) processors_.push_back(c);
    }
  }
  for (size_t t = 0; t < threadIds_.size(); ++t) threads_.emplace_back([this, t] { Serve(t); });
  for (const std::atomic<int>& id : threadIds_) {
    while (id.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  }
}

WorkerTeam::~WorkerTeam() {
  quit_.store(true, std::memory_order_relaxed);
  generation_.word.fetch_add(1, std::memory_order_release);
  WakeAll(generation_);
  for (std::thread& t : threads_) t.join();
}

void WorkerTeam::AwaitRun(uint32_t seen, bool watch) {
  for (;;) {
    if (watch) {
      watchers_.fetch_add(1, std::memory_order_relaxed);
      const bool began = WatchFor(generation_.word, seen);
      watchers_.fetch_sub(1, std::memory_order_relaxed);
      if (began) return;
    }
    const uint32_t alerts = alerts_.load(std::memory_order_relaxed);
    if (generation_.word.load(std::memory_order_acquire) != seen) return;
    Sleep(generation_, seen);
    if (generation_.word.load(std::memory_order_acquire) != seen) return;
    watch = alerts_.load(std::memory_order_relaxed) != alerts;  // alerted: a run is coming
  }
}

void WorkerTeam::Serve(size_t thread) {
  threadIds_[thread].store(static_cast<int>(::gettid()), std::memory_order_release);
  uint32_t seen = 0;
  bool watch = false;
  for (;;) {
    AwaitRun(seen, watch);
    seen = generation_.word.load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_relaxed)) return;
    watch = watching();
    // Join the run, unless it is closed or a newer one has begun (then look again).
    int member = -1;
    for (uint32_t gate = gate_.word.load(std::memory_order_acquire); SameRun(gate, seen) && (gate & kClosed) == 0;) {
      if (gate_.word.compare_exchange_weak(gate, gate + kOneJoined + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        member = Joined(gate);
        break;
      }
    }
    if (member < 0) continue;
    (*work_)(member);
    const uint32_t after = gate_.word.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (RunOver(after)) WakeAll(gate_);
  }
}

bool WorkerTeam::WatchThisRun() {
  if (policy_ != Watch::kWhenProcessorsFree) return policy_ == Watch::kAlways;
  // Read at most once a millisecond: a search takes about that long, and the read a few
  // microseconds. The middle of the last three readings decides, so that a task that runs
  // for a moment (a kernel thread) does not stop the watching, while a steady load does.
  const auto now = std::chrono::steady_clock::now();
  if (now - checked_ < std::chrono::milliseconds(1)) return watching();
  checked_ = now;
  const int others = OtherRunnableTasks(1 + static_cast<int>(watchers_.load(std::memory_order_relaxed)));
  others_ = {others_[1], others_[2], others < 0 ? kUnknownLoad : others};
  std::array<int, 3> sorted = others_;
  std::sort(sorted.begin(), sorted.end());
  return members() <= UsableProcessors() - sorted[1];
}

void WorkerTeam::Run(const std::function<void(int member)>& work, Join join) {
  if (threads_.empty()) {
    work(0);
    return;
  }
  work_ = &work;
  inTime_ = join == Join::kInTime;
  watch_.store(WatchThisRun(), std::memory_order_relaxed);
  Place(watching());
  const uint32_t generation = generation_.word.load(std::memory_order_relaxed) + 1;
  gate_.word.store((generation << kTagShift) | kOneJoined, std::memory_order_relaxed);  // the caller joined
  generation_.word.store(generation, std::memory_order_release);
  WakeAll(generation_);
  work(0);
  if (inTime_) Close();
  for (uint32_t gate; !RunOver(gate = gate_.word.load(std::memory_order_acquire));) AwaitChange(gate_, gate, watching());
}

int WorkerTeam::Close() {
  if (!inTime_) return members();
  return Joined(gate_.word.fetch_or(kClosed, std::memory_order_acq_rel));
}

void WorkerTeam::Alert() {
  if (threads_.empty() || watchers_.load(std::memory_order_relaxed) == threads_.size()) return;
  watch_.store(WatchThisRun(), std::memory_order_relaxed);
  if (!watching()) return;
  Place(true);
  alerts_.fetch_add(1, std::memory_order_relaxed);
  WakeAll(generation_);
}

void WorkerTeam::Place(bool spread) {
  // Only with a processor for every member; the caller's goes to no member.
  spread = spread && processors_.size() >= static_cast<size_t>(members());
  const int caller = spread ? ::sched_getcpu() : -1;
  size_t next = 0;  // the next processor in order that is not the caller's
  for (size_t t = 0; t < threads_.size(); ++t) {
    int to = -1;
    if (spread) {
      if (processors_[next] == caller) ++next;
      to = processors_[next++];
    }
    if (heldTo_[t] == to) continue;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (to >= 0) {
      CPU_SET(to, &cores);
    } else {
      for (const int c : processors_) CPU_SET(c, &cores);
    }
    heldTo_[t] = ::sched_setaffinity(threadIds_[t].load(std::memory_order_relaxed), sizeof cores, &cores) == 0 ? to : -2;
  }
}

WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members) {
  // Counted as the team counts them, or a count outside its limits would never match and
  // every search would start its threads anew.
  members = std::clamp(members, 1, WorkerTeam::kMaxMembers);
  if (!slot || slot->members() != members) {
    slot.reset();  // its threads end before the new team's start
    slot = std::make_unique<WorkerTeam>(members);
  }
  return *slot;
}

}  // namespace tolvan32::search
