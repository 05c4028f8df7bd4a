#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

WorkerTeam::WorkerTeam(int members) {
  for (int m = 1; m < members; ++m) threads_.emplace_back([this, m] { Serve(m); });
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerTeam::Serve(int member) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* work = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      work = work_;
    }
    (*work)(member);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) done_.notify_one();
  }
}

void WorkerTeam::Run(const std::function<void(int member)>& work) {
  if (threads_.empty()) {
    work(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    running_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  start_.notify_all();
  work(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return running_ == 0; });
}

WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members) {
  if (!slot || slot->members() != members) {
    slot.reset();  // its threads end before the new team's start
    slot = std::make_unique<WorkerTeam>(members);
  }
  return *slot;
}

}  // namespace tolvan32::search
