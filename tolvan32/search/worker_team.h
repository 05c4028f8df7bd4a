#pragma once
// A team of threads that runs one function on every member and waits for all of them. The
// caller's thread is member 0; the others start with the team and wait between runs, so a
// search that splits its work several times starts its threads once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvan32::search {

class WorkerTeam {
 public:
  explicit WorkerTeam(int members);  // fewer than 1 count as 1
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int members() const { return static_cast<int>(threads_.size()) + 1; }
  // Runs work(member) on every member and returns when all have returned. One run at a time.
  void Run(const std::function<void(int member)>& work);

 private:
  void Serve(int member);
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* work_ = nullptr;
  uint64_t generation_ = 0;
  int running_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// The team in `slot` when it has `members` members, else a new one put there.
WorkerTeam& TeamOf(std::unique_ptr<WorkerTeam>& slot, int members);

}  // namespace tolvan32::search
