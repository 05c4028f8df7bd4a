#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "tolvan32/search/huge_pages.h"
#include "tolvan32/search/tandem_weights.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

namespace {

// A fragment-index entry while its segment is sorted: the key's bits made to order as an
// unsigned number.
struct FragmentEntry {
  uint32_t order;
  uint16_t spectrum, weight;
};

uint32_t OrderOfKey(float key) {
  uint32_t u;
  std::memcpy(&u, &key, sizeof u);
  return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
}

float KeyOfOrder(uint32_t order) {
  const uint32_t u = (order & 0x80000000u) != 0 ? order & 0x7fffffffu : ~order;
  float key;
  std::memcpy(&key, &u, sizeof key);
  return key;
}

// Sorts a segment's entries by key, keeping the order of equal keys (the spectrum order they
// were gathered in), and writes them to `key`, `spectrum` and `weight`: three counting passes
// over 11 bits of the key each, counted in one read. A million-spectrum library has 28
// million entries an index; comparison sorting them took seconds. `entries` is overwritten;
// `scratch` is work memory.
void SortOutByKey(std::vector<FragmentEntry>& entries, std::vector<FragmentEntry>& scratch, float* key,
                  uint16_t* spectrum, uint16_t* weight) {
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigits = 1u << kDigitBits, kMask = kDigits - 1;
  const size_t n = entries.size();
  // Where each digit's entries start, for the three passes; counted in one read.
  std::array<std::array<size_t, kDigits>, 3> starts{};
  for (const FragmentEntry& e : entries) {
    ++starts[0][e.order & kMask];
    ++starts[1][(e.order >> kDigitBits) & kMask];
    ++starts[2][e.order >> (2 * kDigitBits)];
  }
  for (auto& pass : starts) {
    size_t at = 0;
    for (size_t& count : pass) at += std::exchange(count, at);
  }
  scratch.resize(n);
  for (const FragmentEntry& e : entries) scratch[starts[0][e.order & kMask]++] = e;
  for (const FragmentEntry& e : scratch) entries[starts[1][(e.order >> kDigitBits) & kMask]++] = e;
  for (const FragmentEntry& e : entries) scratch[starts[2][e.order >> (2 * kDigitBits)]++] = e;
  // Split in order: scattering straight into three arrays was slower.
  for (size_t at = 0; at < n; ++at) {
    key[at] = KeyOfOrder(scratch[at].order);
    spectrum[at] = scratch[at].spectrum;
    weight[at] = scratch[at].weight;
  }
}

// The weight in 1/65535, rounded as lround rounds (halves away from zero); a weight that is
// not above 0 (NaN too) gives 0. Inline rather than through the maths library: each peak's
// weight is taken four times when a library's fragment indexes are made.
uint16_t QuantizedWeight(float weight) {
  if (!(weight > 0)) return 0;
  const float scaled = std::min(weight, 1.0f) * kWeightScale;
  return static_cast<uint16_t>(static_cast<double>(scaled) + 0.5);  // exact: scaled has 24 bits
}

}  // namespace

TandemIndex::Builder::Builder(const TandemPreparation& how, size_t expected) : index_(new TandemIndex()) {
  index_->how_ = how;
  // In 2 MB pages, as Import reads them.
  ReserveInHugePages(index_->precursor_.own(), expected);
  ReserveInHugePages(index_->polarity_.own(), expected);
  ReserveInHugePages(index_->start_.own(), expected + 1);
  index_->start_.push_back(0);
}

TandemIndex::Builder::~Builder() = default;

void TandemIndex::Builder::Add(const TandemSpectrumIn& spectrum) {
  // Blocks grow with what is held, up to 64 MB: above what the allocator ever keeps for
  // reuse after a free, so that the large blocks go back to the system once laid out.
  constexpr size_t kFirstBlockPeaks = size_t{1} << 16, kLargestBlockPeaks = size_t{1} << 24;
  TandemIndex& index = *index_;
  PreparedTandem& p = prepared_;
  PrepareTandemInto(spectrum, index.how_, p, kept_, nullptr);
  index.precursor_.push_back(p.precursor);
  index.polarity_.push_back(static_cast<int8_t>(p.polarity));
  if (mzBlocks_.empty() || mzBlocks_.back().size() + p.mz.size() > mzBlocks_.back().capacity()) {
    const size_t room = std::max(std::clamp(peaks_, kFirstBlockPeaks, kLargestBlockPeaks), p.mz.size());
    mzBlocks_.emplace_back().reserve(room);
    weightBlocks_.emplace_back().reserve(room);
  }
  mzBlocks_.back().insert(mzBlocks_.back().end(), p.mz.begin(), p.mz.end());
  weightBlocks_.back().insert(weightBlocks_.back().end(), p.weight.begin(), p.weight.end());
  peaks_ += p.mz.size();
  index.start_.push_back(peaks_);
}

std::unique_ptr<TandemIndex> TandemIndex::Builder::Finish() {
  std::unique_ptr<TandemIndex> index = std::move(index_);
  // The work comes in pairs that read what is laid out before them and write apart: with a
  // second processor, each pair runs at once (at a million spectra, 1.4 s on one thread),
  // once the index is large enough that a second fragment index's work memory (a block's
  // entries, twice) is small beside it: at 98,000 spectra it added a tenth to a build's peak.
  const bool twoThreads = UsableProcessors() > 1 && index->precursor_.size() >= 4 * kBlockSpectra;
  const auto inPair = [twoThreads](const std::function<void()>& first, const std::function<void()>& second) {
    if (!twoThreads) {
      first();
      second();
      return;
    }
    std::thread other(second);
    first();
    other.join();
  };
  // Each array once at its size; a block is let go as soon as it is laid out.
  const auto layOut = [this](std::vector<std::vector<float>>& blocks, std::vector<float>& to) {
    ReserveInHugePages(to, peaks_);
    for (auto& block : blocks) {
      to.insert(to.end(), block.begin(), block.end());
      std::vector<float>().swap(block);
    }
    blocks.clear();
  };
  inPair([&] { layOut(mzBlocks_, index->mz_.own()); }, [&] { layOut(weightBlocks_, index->weight_.own()); });
  TandemIndex& laidOut = *index;
  inPair(
      [&laidOut] {
        laidOut.SortByPrecursor();
        laidOut.FillFragments(laidOut.byMz_, false);
      },
      [&laidOut] { laidOut.FillFragments(laidOut.byLoss_, true); });
  return index;
}

// Spectra with a precursor by precursor, equal ones in spectrum order: sorted as (precursor,
// spectrum) pairs, which reads no precursor through a spectrum's number.
void TandemIndex::SortByPrecursor() {
  const size_t count = precursor_.size();
  std::vector<std::pair<double, uint32_t>> order;
  for (size_t s = 0; s < count; ++s) {
    if (precursor_[s] > 0) order.emplace_back(precursor_[s], static_cast<uint32_t>(s));
  }
  std::sort(order.begin(), order.end());
  byPrecursor_.own().reserve(order.size());
  sortedPrecursor_.reserve(order.size());
  for (const auto& [precursor, s] : order) {
    sortedPrecursor_.push_back(precursor);
    byPrecursor_.push_back(s);
  }
}

// A fragment index: the entries of each segment gathered in spectrum order, then sorted by
// key (and spectrum, so that the order is the same on every build) and put in place; only
// one segment's entries are ever held apart from the index. A weight too small to keep adds
// nothing to a sum and is left out.
void TandemIndex::FillFragments(Fragments& f, bool loss) const {
  const size_t count = precursor_.size();
  const size_t blocks = (count + kBlockSpectra - 1) / kBlockSpectra;
  const auto kept = [&](size_t s) { return !loss || precursor_[s] > 0; };
  const auto segmentOf = [&](size_t s) { return s / kBlockSpectra * kPolarityClasses + static_cast<size_t>(polarity_[s] + 1); };
  f.segmentStart.assign(blocks * kPolarityClasses + 1, 0);
  for (size_t s = 0; s < count; ++s) {
    if (!kept(s)) continue;
    for (uint64_t k = start_[s]; k < start_[s + 1]; ++k) f.segmentStart[segmentOf(s) + 1] += QuantizedWeight(weight_[k]) > 0;
  }
  std::partial_sum(f.segmentStart.begin(), f.segmentStart.end(), f.segmentStart.begin());
  ReserveInHugePages(f.key.own(), f.segmentStart.back());
  ReserveInHugePages(f.spectrum.own(), f.segmentStart.back());
  ReserveInHugePages(f.weight.own(), f.segmentStart.back());
  f.key.resize(f.segmentStart.back());
  f.spectrum.resize(f.segmentStart.back());
  f.weight.resize(f.segmentStart.back());
  std::vector<FragmentEntry> entries, scratch;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t first = b * kBlockSpectra, end = std::min(count, first + kBlockSpectra);
    for (size_t polarityClass = 0; polarityClass < kPolarityClasses; ++polarityClass) {
      entries.clear();
      for (size_t s = first; s < end; ++s) {
        if (!kept(s) || static_cast<size_t>(polarity_[s] + 1) != polarityClass) continue;
        for (uint64_t k = start_[s]; k < start_[s + 1]; ++k) {
          const uint16_t weight = QuantizedWeight(weight_[k]);
          if (weight == 0) continue;
          const float key = loss ? static_cast<float>(precursor_[s] - mz_[k]) : mz_[k];
          entries.push_back({OrderOfKey(key), static_cast<uint16_t>(s - first), weight});
        }
      }
      const uint64_t at = f.segmentStart[b * kPolarityClasses + polarityClass];
      SortOutByKey(entries, scratch, f.key.data() + at, f.spectrum.data() + at, f.weight.data() + at);
    }
  }
  f.IndexKeys();
}

size_t TandemIndex::Fragments::BucketOf(float k) const {
  // The same arithmetic for the keys and the look-ups, so that a key's bucket never falls as
  // the key rises. Keys before the origin go to bucket 0, keys past the end to `buckets`.
  const float at = (k - keyOrigin) * keyScale;
  if (!(at >= 0)) return 0;
  return at >= static_cast<float>(buckets) ? buckets : static_cast<size_t>(at);
}

void TandemIndex::Fragments::IndexKeys() {
  bucketStart.clear();
  buckets = 0;
  if (key.empty()) return;
  const auto [lowest, highest] = std::minmax_element(key.begin(), key.end());
  keyOrigin = std::floor(*lowest);
  const double range = static_cast<double>(*highest) - keyOrigin + 1;
  // Quarter units: a bucket of a segment of a million-spectrum library holds a few hundred keys.
  constexpr double kBucketsPerUnit = 4;
  keyScale = static_cast<float>(std::min(kBucketsPerUnit, kMostBuckets / range));
  buckets = static_cast<size_t>(std::min(kMostBuckets, std::ceil(range * keyScale)));
  const size_t stride = segments();
  bucketStart.assign(stride * (buckets + 1), 0);
  for (size_t g = 0; g < stride; ++g) {
    uint32_t* starts = bucketStart.data() + g;
    const uint64_t first = segmentStart[g], size = segmentStart[g + 1] - first;
    size_t b = 0;
    for (uint64_t e = 0; e < size; ++e) {
      const size_t bucket = BucketOf(key[first + e]);
      while (b <= bucket) starts[stride * b++] = static_cast<uint32_t>(e);
    }
    while (b <= buckets) starts[stride * b++] = static_cast<uint32_t>(size);
  }
}

std::pair<uint64_t, uint64_t> TandemIndex::Fragments::Range(size_t segment, float low, float high) const {
  const uint64_t first = segmentStart[segment];
  if (bucketStart.empty()) return {first, first};  // no entries at all (no spectrum has a precursor, say)
  const size_t stride = segments();
  const uint32_t* starts = bucketStart.data() + segment;
  const auto in = [&](size_t b) {
    const auto from = key.begin() + static_cast<std::ptrdiff_t>(first + starts[stride * b]);
    const auto to = key.begin() + static_cast<std::ptrdiff_t>(first + starts[stride * std::min(b + 1, buckets)]);
    return std::pair{from, to};
  };
  const auto [lowFrom, lowTo] = in(BucketOf(low));
  const auto [highFrom, highTo] = in(BucketOf(high));
  const auto b = std::lower_bound(lowFrom, lowTo, low);
  const auto e = std::upper_bound(std::max(b, highFrom), highTo, high);
  return {static_cast<uint64_t>(b - key.begin()), static_cast<uint64_t>(std::max(b, e) - key.begin())};
}

std::unique_ptr<TandemIndex> TandemIndex::Build(size_t count, const std::function<void(size_t, TandemSpectrumIn&)>& row,
                                                const ProgressCallback& progress, const TandemPreparation& how) {
  Builder builder(how, count);
  TandemSpectrumIn in;
  int lastPercent = -1;
  for (size_t s = 0; s < count; ++s) {
    in.precursor = 0;
    in.polarity = 0;
    in.peaks.clear();  // keeps its storage for the next row
    row(s, in);
    builder.Add(in);
    if (progress) {
      const int percent = static_cast<int>(s * 100 / count);
      if (percent != lastPercent) {
        lastPercent = percent;
        if (progress(percent)) return nullptr;
      }
    }
  }
  return builder.Finish();
}

std::span<const uint32_t> TandemIndex::ByPrecursor(double low, double high) const {
  const auto b = std::lower_bound(sortedPrecursor_.begin(), sortedPrecursor_.end(), low);
  const auto e = std::upper_bound(b, sortedPrecursor_.end(), high);
  return std::span<const uint32_t>(byPrecursor_).subspan(static_cast<size_t>(b - sortedPrecursor_.begin()),
                                                         static_cast<size_t>(e - b));
}

}  // namespace tolvan32::search
