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

void AwaitChange(const std::atomic<uint32_t>& value, uint32_t old, bool watch) {
  if (watch) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + kWatchLimit;
    do {
      for (int i = 0; i < 64; ++i) {
        if (value.load(std::memory_order_acquire) != old) return;
        _mm_pause();
      }
    } while (Clock::now() < until);
  }
  static_assert(sizeof(value) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
  // The kernel sleeps only while the word still holds `old`, so a change just before is not missed.
  while (value.load(std::memory_order_acquire) == old) {
    ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&value), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
  }
}

void WakeAll(std::atomic<uint32_t>& value) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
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

WorkerTeam::WorkerTeam(int members, Watch watch) : policy_(watch) {
  for (int m = 1; m < members; ++m) threads_.emplace_back([this, m] { Serve(m); });
}

WorkerTeam::~WorkerTeam() {
  quit_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  WakeAll(generation_);
  for (std::thread& t : threads_) t.join();
}

void WorkerTeam::Serve(int member) {
  uint32_t seen = 0;
  bool watch = false;
  for (;;) {
    if (watch) watchers_.fetch_add(1, std::memory_order_relaxed);
    AwaitChange(generation_, seen, watch);
    if (watch) watchers_.fetch_sub(1, std::memory_order_relaxed);
    seen = generation_.load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_relaxed)) return;
    watch = watching();
    (*work_)(member);
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) WakeAll(running_);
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

void WorkerTeam::Run(const std::function<void(int member)>& work) {
  if (threads_.empty()) {
    work(0);
    return;
  }
  work_ = &work;
  watch_.store(WatchThisRun(), std::memory_order_relaxed);
  running_.store(static_cast<uint32_t>(threads_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  WakeAll(generation_);
  work(0);
  for (uint32_t left; (left = running_.load(std::memory_order_acquire)) != 0;) AwaitChange(running_, left, watching());
}

WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members) {
  if (!slot || slot->members() != members) {
    slot.reset();  // its threads end before the new team's start
    slot = std::make_unique<WorkerTeam>(members);
  }
  return *slot;
}

}  // namespace tolvan32::search
