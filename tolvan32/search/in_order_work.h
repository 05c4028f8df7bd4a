#pragma once
// Items of work done by the members of one team run and taken back by its leader (member 0),
// which goes through them in order, as one thread would, and may stop at any of them. The
// open tandem search scores its candidates so: the leader keeps the best scores, stops at
// the first candidate that cannot reach them, and the others score ahead of it.
//
// Items go out in chunks of consecutive items, no further than a window past the chunk the
// leader needs next: the work done past the leader's stop, and how far the members' view of
// the leader's state (the open search's bar) lags behind it, stay within the window. A chunk
// is handed out, marked done and taken as one: an item takes a microsecond or less, and
// each hand-over between processors moves a cache line, which on this machine costs a good
// part of that. The leader takes chunks that are in before the one it needs next, so that
// what they show (the open search's scores) counts at once. One team run covers every
// item, with no meeting of the members between.
//
// Nobody sleeps in a run, since waking a thread on a virtual machine takes tens of
// microseconds. The leader, while the chunk it needs is not in, does chunks of its own, an
// item at a time between looks; with none left to hand out it watches for the chunk, and
// when that takes a few times as long as its own chunks take, does the chunk again itself
// (the member that has it may have lost its processor, as members do on a busy machine).
// Members that find the window taken watch for the leader to take more, giving their
// processor away between looks on a busy machine.
//
// One object serves the runs of one leader thread, one at a time (Begin before each): its
// memory is kept from run to run. Within a run the leader calls Lead, every other member
// Help.

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvan32::search {

template <typename Result>
class InOrderWork {
 public:
  // Readies the items [from, to) for one run, in chunks of `chunk` items (at least 1), handed
  // out up to `window` items (at least a chunk) past the next chunk the leader takes; the
  // first `sure` items are taken whatever they give, and may all be handed out at once.
  void Begin(size_t from, size_t to, size_t chunk, size_t window, size_t sure = 0) {
    from_ = from;
    to_ = to;
    chunk_ = std::max<size_t>(chunk, 1);
    chunks_ = (to - from + chunk_ - 1) / chunk_;
    windowChunks_ = std::max<size_t>(window / chunk_, 1);
    sureChunks_ = sure / chunk_;
    if (results_.size() < to - from) results_.resize(to - from);
    if (spare_.size() < chunk_) spare_.resize(chunk_);
    if (marks_ < chunks_) {
      done_.reset(new Mark[chunks_]);  // marks from earlier runs go with the old ones
      taken_.assign(chunks_, 0);
      marks_ = chunks_;
      run_ = 0;
    }
    if (++run_ == 0) {  // the marks' run numbers wrapped: clear them
      for (size_t c = 0; c < marks_; ++c) done_[c].run.store(0, std::memory_order_relaxed);
      std::fill(taken_.begin(), taken_.end(), 0);
      run_ = 1;
    }
    next_.store(0, std::memory_order_relaxed);
    limit_.store(0, std::memory_order_relaxed);
    stopped_.store(false, std::memory_order_relaxed);
  }

  // The leader's part. `open(count)` is called before items below `count` may be handed out
  // (with rising counts), and `wanted(i)` for every item in order, the leader stopping at
  // the first it refuses; `score(i, first, last, result)` does item i of the chunk
  // [first, last) (on any member, the chunk's items one after another). `take(i, result)`
  // takes each item once, a chunk at a time, followed by `taken()`: every item before the
  // one `wanted(i)` is asked about has been taken by then, and items past it may have been
  // (the leader takes chunks that are in while it waits for the next in order). Returns
  // true when `wanted` refused an item: the members then stop as soon as each is done with
  // the item in hand.
  template <typename Open, typename Wanted, typename Score, typename Take, typename Taken>
  bool Lead(Open&& open, Wanted&& wanted, Score&& score, Take&& take, Taken&& taken) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ownTime{}, patience = kLeastPatience;
    size_t ownChunks = 0;
    // The chunk the leader does itself, an item at a time between looks at the chunk it
    // needs next: done whole, it would hold up the taking, and with it the window, for as
    // long as a chunk takes.
    size_t own = chunks_, ownNext = 0, ownEnd = 0;
    Clock::time_point ownSince{};
    const auto takeChunk = [&](size_t k, const Result* results) {
      const size_t first = from_ + k * chunk_, last = std::min(to_, first + chunk_);
      for (size_t i = first; i < last; ++i) take(i, results[i - first]);
      taken_[k] = run_;
      taken();
    };
    size_t ahead = 0;  // the next chunk past the one needed to look at for taking early
    Widen(std::max(sureChunks_, windowChunks_), open);
    for (size_t c = 0; c < chunks_; ++c) {
      const size_t first = from_ + c * chunk_, last = std::min(to_, first + chunk_);
      if (!wanted(first)) return Stop(true);
      Clock::time_point since{};
      for (int looks = 0; taken_[c] != run_ && done_[c].run.load(std::memory_order_acquire) != run_; ++looks) {
        ahead = std::max(ahead, c + 1);
        if (ahead < limit_.load(std::memory_order_relaxed) && done_[ahead].run.load(std::memory_order_acquire) == run_) {
          takeChunk(ahead, &results_[ahead * chunk_]);
          ++ahead;
          continue;
        }
        if (own < chunks_) {
          score(ownNext, from_ + own * chunk_, ownEnd, results_[ownNext - from_]);
          if (++ownNext == ownEnd) {
            done_[own].run.store(run_, std::memory_order_release);
            own = chunks_;
            ownTime += Clock::now() - ownSince;
            patience = std::max<Clock::duration>(kLeastPatience, kPatienceTimes * ownTime / static_cast<int64_t>(++ownChunks));
          }
          since = {};
          continue;
        }
        if (size_t claimed; Claim(claimed)) {
          own = claimed;
          ownNext = from_ + own * chunk_;
          ownEnd = std::min(to_, ownNext + chunk_);
          ownSince = Clock::now();
          continue;
        }
        _mm_pause();
        if (looks % kLooksBetweenClocks != 0) continue;
        const Clock::time_point now = Clock::now();
        if (since == Clock::time_point{}) {
          since = now;
        } else if (now - since > patience) {
          // Done again here, into results of the leader's own: the member's may still be
          // being written.
          for (size_t i = first; i < last; ++i) score(i, first, last, spare_[i - first]);
          takeChunk(c, spare_.data());
          break;
        }
      }
      if (taken_[c] != run_) takeChunk(c, &results_[first - from_]);
      for (size_t i = first + 1; i < last; ++i) {
        if (!wanted(i)) return Stop(true);
      }
      Widen(c + 1 + windowChunks_, open);
    }
    return Stop(false);
  }

  // Every other member's part: does the chunks it can take until all are handed out or the
  // leader stops. `busy`: the machine has no processor to spare (WorkerTeam::watching false).
  template <typename Score>
  void Help(Score&& score, bool busy) {
    for (unsigned looks = 0; !stopped_.load(std::memory_order_acquire); ++looks) {
      size_t c;
      if (Claim(c)) {
        Do(c, score);
        continue;
      }
      if (next_.load(std::memory_order_relaxed) >= chunks_) return;
      if (busy && looks % kLooksBetweenClocks == 0) {
        sched_yield();
      } else {
        _mm_pause();
      }
    }
  }

 private:
  // The leader does a chunk that a member has had this long (and at least kLeastPatience):
  // kPatienceTimes what its own chunks took on average.
  static constexpr std::chrono::microseconds kLeastPatience{10};
  static constexpr int kPatienceTimes = 4;
  static constexpr int kLooksBetweenClocks = 32;

  bool Stop(bool refused) {
    stopped_.store(true, std::memory_order_release);
    return refused;
  }

  size_t EndOf(size_t chunks) const { return std::min(to_, from_ + chunks * chunk_); }

  // Hands out the next chunk within the window; false when the window is taken.
  bool Claim(size_t& c) {
    c = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (c >= limit_.load(std::memory_order_acquire)) return false;
      if (next_.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) return true;
    }
  }

  template <typename Score>
  void Do(size_t c, Score& score) {
    const size_t first = from_ + c * chunk_, last = std::min(to_, first + chunk_);
    for (size_t i = first; i < last; ++i) {
      if (stopped_.load(std::memory_order_relaxed)) return;
      score(i, first, last, results_[i - from_]);
    }
    done_[c].run.store(run_, std::memory_order_release);
  }

  // Chunks below `chunks` may be handed out.
  template <typename Open>
  void Widen(size_t chunks, Open& open) {
    chunks = std::min(chunks, chunks_);
    if (chunks <= limit_.load(std::memory_order_relaxed)) return;
    open(EndOf(chunks));
    limit_.store(chunks, std::memory_order_release);
  }

  // A chunk's mark on a cache line of its own: the leader that watches it takes no line
  // from the members writing the neighbouring chunks.
  struct alignas(64) Mark {
    std::atomic<uint32_t> run{0};  // run_ once the chunk's results are in
  };
  size_t from_ = 0, to_ = 0, chunk_ = 1, chunks_ = 0, windowChunks_ = 1, sureChunks_ = 0;
  std::vector<Result> results_;  // item i at i - from_
  std::vector<Result> spare_;    // a chunk the leader does again
  std::unique_ptr<Mark[]> done_;
  std::vector<uint32_t> taken_;  // run_ once the leader took the chunk's results
  size_t marks_ = 0;
  uint32_t run_ = 0;  // the number of the run, for the marks
  // Each on a cache line of its own: the members take the next chunk often, and the line
  // of a word written moves away from every processor that reads the others.
  alignas(64) std::atomic<size_t> next_{0};   // the next chunk to hand out
  alignas(64) std::atomic<size_t> limit_{0};  // chunks below it are opened and may be handed out
  alignas(64) std::atomic<bool> stopped_{false};
  char pad_[64 - sizeof(std::atomic<bool>)];  // nothing after it on its line
};

}  // namespace tolvan32::search
