#include "tolvan32/search/key_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

namespace tolvan32::search {

void KeyBuckets::LayOut(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart) {
  start_.fill(0);
  if (keys.empty()) return;
  // The keys go through in kStreams interleaved streams, each with its own lowest and highest
  // and its own counts: one stream's steps wait on each other (a count is read back right
  // after it was written, when many keys share a bucket, as tied sums do), the streams' do
  // not. The buckets hold their keys in no order, so which stream put a key where is of no
  // matter. One stream took a third longer for the candidates of the slow hybrid queries.
  constexpr size_t kStreams = 4;
  const size_t n = keys.size();
  const size_t whole = n / kStreams * kStreams;
  std::array<uint64_t, kStreams> lows, highs;
  lows.fill(keys[0]);
  highs.fill(keys[0]);
  for (size_t i = 0; i < whole; i += kStreams) {
    for (size_t s = 0; s < kStreams; ++s) {
      lows[s] = std::min(lows[s], keys[i + s]);
      highs[s] = std::max(highs[s], keys[i + s]);
    }
  }
  for (size_t i = whole; i < n; ++i) {
    lows[0] = std::min(lows[0], keys[i]);
    highs[0] = std::max(highs[0], keys[i]);
  }
  const uint64_t low = *std::min_element(lows.begin(), lows.end());
  const uint64_t high = *std::max_element(highs.begin(), highs.end());
  const int shift = std::max(0, static_cast<int>(std::bit_width(high - low)) - kBits);
  const auto bucket = [low, shift](uint64_t k) { return static_cast<size_t>((k - low) >> shift); };
  std::array<std::array<uint32_t, kCount>, kStreams> next{};  // counts, then where each stream puts its next key
  for (size_t i = 0; i < whole; i += kStreams) {
    for (size_t s = 0; s < kStreams; ++s) ++next[s][bucket(keys[i + s])];
  }
  for (size_t i = whole; i < n; ++i) ++next[0][bucket(keys[i])];
  uint32_t at = 0;
  for (size_t b = 0; b < kCount; ++b) {
    start_[b] = at;
    for (size_t s = 0; s < kStreams; ++s) {
      const uint32_t count = next[s][b];
      next[s][b] = at;
      at += count;
    }
  }
  start_[kCount] = at;
  apart.resize(n);
  for (size_t i = 0; i < whole; i += kStreams) {
    for (size_t s = 0; s < kStreams; ++s) {
      const uint64_t k = keys[i + s];
      apart[next[s][bucket(k)]++] = k;
    }
  }
  for (size_t i = whole; i < n; ++i) apart[next[0][bucket(keys[i])]++] = keys[i];
  keys.swap(apart);
}

void KeyBuckets::Cut(size_t count) {
  for (uint32_t& start : start_) start = std::min(start, static_cast<uint32_t>(count));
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

namespace {

// A bucket of more keys than this is sorted by counting passes over the bits in which its
// keys differ (SortByDifferingBits). A query whose candidates' sums tie (a hybrid query of
// one peak, thousands of one-peak spectra) has thousands of keys in one bucket: std::sort
// took a few hundred microseconds over them, on the thread that takes the scores in order
// while the others score.
constexpr size_t kCountedSortAbove = 256;

}  // namespace

template <typename T>
void SortByDifferingBits(T* first, T* last, std::vector<T>& apart) {
  constexpr int kDigitBits = 11;
  constexpr size_t kDigits = size_t{1} << kDigitBits;
  const auto n = static_cast<size_t>(last - first);
  T all = std::numeric_limits<T>::max(), any = 0;
  for (const T* k = first; k != last; ++k) {
    all &= *k;
    any |= *k;
  }
  const T differ = all ^ any;
  if (differ == 0) return;  // all equal
  apart.resize(n);
  T* from = first;
  T* to = apart.data();
  std::array<uint32_t, kDigits> starts;
  for (int low = std::countr_zero(differ), end = static_cast<int>(std::bit_width(differ)); low < end; low += kDigitBits) {
    const auto digit = [low](T key) { return static_cast<size_t>((key >> low) & (kDigits - 1)); };
    starts.fill(0);
    for (size_t i = 0; i < n; ++i) ++starts[digit(from[i])];
    uint32_t at = 0;
    for (uint32_t& start : starts) at += std::exchange(start, at);
    for (size_t i = 0; i < n; ++i) to[starts[digit(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

template void SortByDifferingBits(uint32_t*, uint32_t*, std::vector<uint32_t>&);
template void SortByDifferingBits(uint64_t*, uint64_t*, std::vector<uint64_t>&);

LazyOrder::LazyOrder(std::vector<uint64_t>& keys, std::vector<uint64_t>& apart, size_t aside, size_t keep)
    : keys_(keys), apart_(apart) {
  buckets_.LayOut(keys_, apart);
  if (keys_.size() > keep) {
    if (keep > 0) buckets_.Place(keys_, keep - 1);
    keys_.resize(keep);
    buckets_.Cut(keep);
  }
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
    if (end - ordered_ > kCountedSortAbove) {
      SortByDifferingBits(keys_.data() + ordered_, keys_.data() + end, apart_);
    } else {
      std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(ordered_), keys_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    ordered_ = end;
  }
}

}  // namespace tolvan32::search
