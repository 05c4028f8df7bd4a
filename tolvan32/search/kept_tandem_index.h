#pragma once
// A tandem index kept for the searches of a library. Read in place from its file, its first
// search costs only the pages it touches; but a large index read there costs every later
// search an address translation for each of the many 4 kB pages it reads at random, which
// the same arrays in 2 MB pages spare. So a large one is copied into memory of its own in
// the background and takes the place of the index read in place once complete.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "tolvan32/search/tandem_search.h"

namespace tolvan32::search {

class KeptTandemIndex {
 public:
  // From this size of its file on, an index read in place is copied. Measured in turn, the
  // copy answered the later searches faster at 98,141 spectra (a file of 66 MB: medians of
  // the window, open and hybrid searches 0.03, 0.35 and 0.61 ms against 0.06, 0.43 and 0.72
  // in place) and at a million (670 MB: 0.16, 0.67 and 1.21 ms against 0.37, 1.08 and 2.39);
  // a smaller index (a few thousand spectra) stays in place, where a copy would gain little.
  static constexpr uint64_t kCopiedFromFileBytes = uint64_t{32} << 20;

  // `index` as read (from a file of `fileBytes`) or built; copied when it is read in place
  // from a file of `copiedFromFileBytes` or more.
  explicit KeptTandemIndex(std::unique_ptr<TandemIndex> index, uint64_t fileBytes = 0,
                           uint64_t copiedFromFileBytes = kCopiedFromFileBytes);
  KeptTandemIndex(const KeptTandemIndex&) = delete;
  KeptTandemIndex& operator=(const KeptTandemIndex&) = delete;
  // Stops a copy under way (between two of its chunks) and waits for it.
  ~KeptTandemIndex() = default;

  // The index to search: the copy once it is complete (the index read in place and its
  // file's mapping go then). From one thread at a time; the pointer is good until the next
  // call, so that no search may keep it past its own.
  const TandemIndex* Current();
  // Waits until a copy under way is complete or given up (the index read in place is kept
  // when there was not the memory), then answers Current().
  const TandemIndex* AfterCopy();

 private:
  std::unique_ptr<TandemIndex> index_;
  std::unique_ptr<TandemIndex> copy_;  // the copier's until `copied_`
  std::atomic<bool> copied_{false};
  std::jthread copier_;  // the last member: stopped and joined before the indexes go
};

}  // namespace tolvan32::search
