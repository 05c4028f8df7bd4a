#pragma once
// Selecting and ordering 64-bit keys without a comparison branch per key. The open tandem
// search ranks its candidates as keys (the strongest sum first), keeps the best of a few
// thousand and then takes them in order only as far as scoring reaches; the hybrid pairing
// sorts its competing pairs as keys (the strongest product first). Selected and sorted by
// comparisons, such keys missed a branch on about every other comparison, which took a
// tenth of a median open search at a million spectra.
//
// The candidates' keys are laid out by their leading bits: the range the keys span cut into
// KeyBuckets::kCount buckets of equal width, the buckets in rising order, the keys of each in
// no order. A selection then moves each key about once and compares only within one bucket,
// and a sort sorts one small bucket at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tolvan32::search {

class KeyBuckets {
 public:
  static constexpr int kBits = 11;
  static constexpr size_t kCount = size_t{1} << kBits;

  // Lays `keys` out by bucket; `apart` is work memory (its contents swap with the keys').
  void LayOut(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart);
  // Where bucket b of the keys laid out begins (b up to kCount: the end).
  size_t Start(size_t b) const { return start_[b]; }
  // The bucket that holds position `at` of the keys laid out, from bucket `from` on; `at`
  // below the keys' count.
  size_t BucketAt(size_t at, size_t from = 0) const {
    while (start_[from + 1] <= at) ++from;
    return from;
  }
  // Puts at position `at` (below the keys' count) the key a full sort would put there, every
  // smaller key before it and every larger one after it.
  void Place(std::vector<uint64_t>& keys, size_t at) const;
  // Ends the buckets at `count`: for keys cut back to their first `count`.
  void Cut(size_t count);

 private:
  std::array<uint32_t, kCount + 1> start_{};
};

// Keeps the `keep` smallest of `keys` in no order, but the largest of them last when others
// were dropped; all, untouched, when there are no more.
void KeepSmallest(std::vector<uint64_t>& keys, size_t keep, std::vector<uint64_t>& apart);

// Sorts up to a few hundred keys whose top 16 bits spread them (a float's exponent and first
// bits above the rest): counted into buckets by those bits (neighbouring values merged while
// there are more than two buckets a key), then finished by insertion, which moves a key only
// within its bucket. Fewer than 32 keys, and keys spread over far more buckets than there are
// keys, go to std::sort. `apart` and `counts` are work memory.
void SortByTopBits(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart, std::vector<uint32_t>& counts);

// Sorts [first, last) ascending by counting passes, 11 bits a pass from the lowest, over the
// bits in which the values differ (the others are the same in all of them), each pass
// keeping the order of the one before: for a few thousand values a comparison sort took
// several times as long, on branches no predictor guesses. `apart` is work memory.
// For uint32_t and uint64_t.
template <typename T>
void SortByDifferingBits(T* first, T* last, std::vector<T>& apart);

// Keys put in ascending order a bucket at a time, as far as they are asked for.
class LazyOrder {
 public:
  // Lays `keys` out, keeps the smallest `keep` of them (as KeepSmallest, from the same
  // buckets) and puts the smallest `aside` first, in no order (those already dealt with);
  // the others follow, to be ordered by Reach. Keeps the references to `keys` and to
  // `apart`, which stays its work memory.
  LazyOrder(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart, size_t aside,
            size_t keep = std::numeric_limits<size_t>::max());
  // Orders at least keys [aside, count) (all, if fewer).
  void Reach(size_t count);
  std::vector<uint64_t>& keys() const { return keys_; }

 private:
  std::vector<uint64_t>& keys_;
  std::vector<uint64_t>& apart_;  // work memory of the sorts of large buckets
  KeyBuckets buckets_;
  size_t ordered_ = 0;  // keys_[aside, ordered_) are in order
  size_t bucket_ = 0;   // the bucket of keys_[ordered_]
};

}  // namespace tolvan32::search
