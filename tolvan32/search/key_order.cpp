#include "tolvan32/search/key_order.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace tolvan32::search {

void KeyBuckets::LayOut(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart) {
  start_.fill(0);
  if (keys.empty()) return;
  uint64_t low = keys[0], high = keys[0];
  for (const uint64_t k : keys) {
    low = std::min(low, k);
    high = std::max(high, k);
  }
  const int shift = std::max(0, static_cast<int>(std::bit_width(high - low)) - kBits);
  const auto bucket = [low, shift](uint64_t k) { return static_cast<size_t>((k - low) >> shift); };
  for (const uint64_t k : keys) ++start_[bucket(k) + 1];
  std::partial_sum(start_.begin(), start_.end(), start_.begin());
  apart.resize(keys.size());
  for (const uint64_t k : keys) apart[start_[bucket(k)]++] = k;  // each start ends as the next one
  std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
  start_[0] = 0;
  keys.swap(apart);
}

void KeyBuckets::Place(std::vector<uint64_t>& keys, size_t at) const {
  const size_t b = BucketAt(at);
  std::nth_element(keys.begin() + start_[b], keys.begin() + static_cast<std::ptrdiff_t>(at), keys.begin() + start_[b + 1]);
}

void KeepSmallest(std::vector<uint64_t>& keys, size_t keep, std::vector<uint64_t>& apart) {
  if (keys.size() <= keep) return;
  if (keep == 0) {
    keys.clear();
    return;
  }
  KeyBuckets buckets;
  buckets.LayOut(keys, apart);
  buckets.Place(keys, keep - 1);
  keys.resize(keep);
}

// The hybrid pairing settles 100 to 150 competing pairs for a candidate of 30 to 100 query
// peaks, keyed by their products: std::sort's comparisons went either way at random and took
// two thirds of the time of the adding for a tenth of its instructions. Bucketed first by the
// top 16 bits, the pairing of those queries took 31 % less time for 3 % more instructions; by
// the top 12 bits, 21 % less. Those bits spread a settle's keys over 4 to 16 times as many
// buckets as there are keys (most often 8 to 16), and clearing, counting and summing the
// empty ones cost about what the keys did: the buckets are merged by twos until there are at
// most kBucketsPerKey a key. For the hybrid search's slow queries the sort then ran 25 %
// fewer instructions for a quarter more branch misses (at 4 a key, 18 % and 8 %).
void SortByTopBits(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart, std::vector<uint32_t>& counts) {
  constexpr int kShift = 48;
  constexpr size_t kFewKeys = 32;
  constexpr size_t kBucketsPerKey = 2;
  const size_t n = keys.size();
  if (n < kFewKeys) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  uint64_t lowest = keys[0] >> kShift, highest = lowest;
  for (const uint64_t key : keys) {
    lowest = std::min(lowest, key >> kShift);
    highest = std::max(highest, key >> kShift);
  }
  const auto range = static_cast<size_t>(highest - lowest + 1);
  if (range > 16 * n) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  int merged = 0;  // bits of the top 16 under the bucket
  while (((range - 1) >> merged) >= kBucketsPerKey * n) ++merged;
  const size_t buckets = ((range - 1) >> merged) + 1;
  const auto bucket = [lowest, merged](uint64_t key) { return static_cast<size_t>(((key >> kShift) - lowest) >> merged); };
  counts.assign(buckets + 1, 0);
  for (const uint64_t key : keys) ++counts[bucket(key) + 1];
  for (size_t b = 1; b <= buckets; ++b) counts[b] += counts[b - 1];
  apart.resize(n);
  for (const uint64_t key : keys) apart[counts[bucket(key)]++] = key;
  for (size_t i = 1; i < n; ++i) {
    const uint64_t key = apart[i];
    size_t j = i;
    for (; j > 0 && apart[j - 1] > key; --j) apart[j] = apart[j - 1];
    apart[j] = key;
  }
  keys.swap(apart);
}

LazyOrder::LazyOrder(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart, size_t aside) : keys_(keys) {
  buckets_.LayOut(keys_, apart);
  ordered_ = std::min(aside, keys_.size());
  if (ordered_ < keys_.size()) {
    buckets_.Place(keys_, ordered_);
    bucket_ = buckets_.BucketAt(ordered_);
  }
}

void LazyOrder::Reach(size_t count) {
  count = std::min(count, keys_.size());
  while (ordered_ < count) {
    bucket_ = buckets_.BucketAt(ordered_, bucket_);
    const size_t end = buckets_.Start(bucket_ + 1);
    std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(ordered_), keys_.begin() + static_cast<std::ptrdiff_t>(end));
    ordered_ = end;
  }
}

}  // namespace tolvan32::search
