#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stop_token>
#include <string>
#include <vector>

namespace tolvan32::search {

namespace {

// Raised whenever Build() would make other arrays from the same spectra.
constexpr double kTandemIndexRecipe = 2;

std::vector<double> RecipeOf(const TandemPreparation& how) {
  return {kTandemIndexRecipe, how.intensityPower, how.mzPower, how.noiseFloor, how.aboveCut, how.mergeWithin,
          how.entropyWeighting ? 1.0 : 0.0};
}

constexpr uint32_t kArrRecipe = ArrayTag("RCPE");
constexpr uint32_t kArrPrecursor = ArrayTag("PREC");
constexpr uint32_t kArrPolarity = ArrayTag("POLA");
constexpr uint32_t kArrStart = ArrayTag("STRT");
constexpr uint32_t kArrMz = ArrayTag("MZ  ");
constexpr uint32_t kArrWeight = ArrayTag("WGHT");
constexpr uint32_t kArrByPrecursor = ArrayTag("BYPR");
constexpr uint32_t kArrMzKey = ArrayTag("FMZK");
constexpr uint32_t kArrMzWeight = ArrayTag("FMZW");
constexpr uint32_t kArrMzSpectrum = ArrayTag("FMZS");
constexpr uint32_t kArrLossKey = ArrayTag("FLSK");
constexpr uint32_t kArrLossWeight = ArrayTag("FLSW");
constexpr uint32_t kArrLossSpectrum = ArrayTag("FLSS");
constexpr uint32_t kArrMzSegments = ArrayTag("FMZG");
constexpr uint32_t kArrLossSegments = ArrayTag("FLSG");
// The bucket tables of the two fragment indexes and their layout (key origin, buckets a
// unit, bucket count), so that reading a file need not walk every key to make them.
constexpr uint32_t kArrMzBuckets = ArrayTag("FMZB");
constexpr uint32_t kArrLossBuckets = ArrayTag("FLSB");
constexpr uint32_t kArrMzBucketLayout = ArrayTag("FMZL");
constexpr uint32_t kArrLossBucketLayout = ArrayTag("FLSL");

std::vector<double> BucketLayoutOf(const TandemIndex::Fragments& f) {
  return {f.keyOrigin, f.keyScale, static_cast<double>(f.buckets)};
}

// Takes a fragment index's bucket table from the file when it has one that fits its
// segments: each segment's starts rising from bucket to bucket and the last at the
// segment's end, so that no look-up leaves the segment. Else makes it from the keys.
const char* TakeBuckets(const ArraySource& source, uint32_t tableTag, uint32_t layoutTag, TandemIndex::Fragments& f) {
  std::vector<double> layout;
  if (!source.Get(layoutTag, &layout) || !TakeArray(source, tableTag, f.bucketStart, Taking::kHugePages)) {
    f.IndexKeys();  // a file from before the tables were kept
    return nullptr;
  }
  const size_t stride = f.segments();
  constexpr double kMostBuckets = TandemIndex::Fragments::kMostBuckets;
  if (layout.size() != 3 || !(layout[2] >= 0 && layout[2] <= kMostBuckets) || layout[2] != std::floor(layout[2]))
    return "bucket layout out of range";
  f.keyOrigin = static_cast<float>(layout[0]);
  f.keyScale = static_cast<float>(layout[1]);
  f.buckets = static_cast<size_t>(layout[2]);
  const TandemIndex::Fragments& read = f;
  if (read.key.empty()) return read.bucketStart.empty() && f.buckets == 0 ? nullptr : "bucket table without keys";
  if (read.bucketStart.size() != stride * (f.buckets + 1)) return "bucket table does not match";
  const uint32_t* rows = read.bucketStart.data();
  for (size_t b = 1; b <= f.buckets; ++b) {
    for (size_t g = 0; g < stride; ++g)
      if (rows[b * stride + g] < rows[(b - 1) * stride + g]) return "bucket table falls";
  }
  for (size_t g = 0; g < stride; ++g) {
    if (rows[f.buckets * stride + g] != read.segmentStart[g + 1] - read.segmentStart[g])
      return "bucket table does not end a segment";
  }
  return nullptr;
}

}  // namespace

void TandemIndex::Export(ArraySink& sink) const {
  sink.Put(kArrRecipe, RecipeOf(how_));
  sink.Put(kArrPrecursor, precursor_);
  sink.Put(kArrPolarity, polarity_);
  sink.Put(kArrStart, start_);
  sink.Put(kArrMz, mz_);
  sink.Put(kArrWeight, weight_);
  sink.Put(kArrByPrecursor, byPrecursor_);
  sink.Put(kArrMzKey, byMz_.key);
  sink.Put(kArrMzWeight, byMz_.weight);
  sink.Put(kArrMzSpectrum, byMz_.spectrum);
  sink.Put(kArrLossKey, byLoss_.key);
  sink.Put(kArrLossWeight, byLoss_.weight);
  sink.Put(kArrLossSpectrum, byLoss_.spectrum);
  sink.Put(kArrMzSegments, byMz_.segmentStart);
  sink.Put(kArrLossSegments, byLoss_.segmentStart);
  sink.Put(kArrMzBuckets, byMz_.bucketStart);
  sink.Put(kArrLossBuckets, byLoss_.bucketStart);
  sink.Put(kArrMzBucketLayout, BucketLayoutOf(byMz_));
  sink.Put(kArrLossBucketLayout, BucketLayoutOf(byLoss_));
}

std::unique_ptr<TandemIndex> TandemIndex::Import(const ArraySource& source, const TandemPreparation& how,
                                                 std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<double> recipe;
  if (!source.Get(kArrRecipe, &recipe) || recipe != RecipeOf(how)) return fail("prepared with other options");
  std::unique_ptr<TandemIndex> made(new TandemIndex());
  TandemIndex& index = *made;
  index.how_ = how;
  index.file_ = source.Keeper();
  // Read in place from a file (no copy: the pages are the system's file cache), but for the
  // per-spectrum arrays that every candidate's scoring reads (a few megabytes), copied into
  // 2 MB pages. From other sources copied, the arrays an open search reads in no order (the
  // candidates' peaks and offsets, the keys each query peak looks up in every block) into
  // 2 MB pages (huge_pages.h).
  constexpr Taking kHuge = Taking::kInPlaceOrHugePages, kPerSpectrum = Taking::kHugePages;
  if (!TakeArray(source, kArrPrecursor, index.precursor_, kPerSpectrum) ||
      !TakeArray(source, kArrPolarity, index.polarity_, kPerSpectrum) ||
      !TakeArray(source, kArrStart, index.start_, kPerSpectrum) || !TakeArray(source, kArrMz, index.mz_, kHuge) ||
      !TakeArray(source, kArrWeight, index.weight_, kHuge) || !TakeArray(source, kArrByPrecursor, index.byPrecursor_) ||
      !TakeArray(source, kArrMzKey, index.byMz_.key, kHuge) ||
      !TakeArray(source, kArrMzWeight, index.byMz_.weight, kHuge) ||
      !TakeArray(source, kArrMzSpectrum, index.byMz_.spectrum, kHuge) ||
      !TakeArray(source, kArrLossKey, index.byLoss_.key, kHuge) ||
      !TakeArray(source, kArrLossWeight, index.byLoss_.weight, kHuge) ||
      !TakeArray(source, kArrLossSpectrum, index.byLoss_.spectrum, kHuge) ||
      !TakeArray(source, kArrMzSegments, index.byMz_.segmentStart) ||
      !TakeArray(source, kArrLossSegments, index.byLoss_.segmentStart))
    return fail("an array is missing");
  // Every offset and number the searches index by is checked before any is used; what the
  // checks read grows with the spectra, not with their peaks (a tenth of the file at a
  // million spectra). The keys' order is not among them: keys out of order give wrong
  // answers, never a read outside the arrays.
  const TandemIndex& read = index;
  const size_t n = read.precursor_.size();
  const auto& start = read.start_;
  if (read.polarity_.size() != n || start.size() != n + 1 || start.front() != 0 || start.back() != read.mz_.size() ||
      read.weight_.size() != read.mz_.size())
    return fail("peak arrays do not match");
  for (size_t s = 0; s < n; ++s)
    if (start[s + 1] < start[s]) return fail("peak offsets fall");
  const size_t segments = (n + kBlockSpectra - 1) / kBlockSpectra * kPolarityClasses;
  // A spectrum number within a block is below kBlockSpectra by its type: only the last block,
  // when it holds fewer spectra, needs its numbers read.
  static_assert(kBlockSpectra == size_t{1} << 16);
  const size_t lastBlockSpectra = n % kBlockSpectra;
  for (const Fragments* f : {&read.byMz_, &read.byLoss_}) {
    if (f->weight.size() != f->key.size() || f->spectrum.size() != f->key.size())
      return fail("fragment arrays do not match");
    const auto& starts = f->segmentStart;
    if (starts.size() != segments + 1 || starts.front() != 0 || starts.back() != f->key.size())
      return fail("fragment segments do not match");
    for (size_t g = 0; g < segments; ++g) {
      // A segment must end within the fragments before its entries are read.
      if (starts[g + 1] < starts[g] || starts[g + 1] > f->key.size()) return fail("fragment segments fall");
    }
    if (lastBlockSpectra == 0) continue;
    for (size_t g = segments - kPolarityClasses; g < segments; ++g) {
      for (uint64_t k = starts[g]; k < starts[g + 1]; ++k)
        if (f->spectrum[k] >= lastBlockSpectra) return fail("fragment index names a spectrum out of range");
    }
  }
  if (read.byMz_.key.size() > read.mz_.size()) return fail("fragment index larger than the peaks");
  if (const char* bad = TakeBuckets(source, kArrMzBuckets, kArrMzBucketLayout, index.byMz_)) return fail(bad);
  if (const char* bad = TakeBuckets(source, kArrLossBuckets, kArrLossBucketLayout, index.byLoss_)) return fail(bad);
  // The sorted precursors follow from the order by precursor.
  index.sortedPrecursor_.reserve(read.byPrecursor_.size());
  for (uint32_t s : read.byPrecursor_) {
    if (s >= n || !(read.precursor_[s] > 0)) return fail("precursor order names a spectrum out of range");
    const double p = read.precursor_[s];
    if (!index.sortedPrecursor_.empty() && p < index.sortedPrecursor_.back())
      return fail("precursor order out of order");
    index.sortedPrecursor_.push_back(p);
  }
  return made;
}

std::unique_ptr<TandemIndex> TandemIndex::CopiedIntoMemory(const std::stop_token& stop) const {
  std::unique_ptr<TandemIndex> made(new TandemIndex());
  TandemIndex& copy = *made;
  copy.how_ = how_;
  const auto fragments = [&stop](const Fragments& from, Fragments& to) {
    to.keyOrigin = from.keyOrigin;
    to.keyScale = from.keyScale;
    to.buckets = from.buckets;
    return CopyIntoHugePages(from.key.span(), to.key, stop) &&
           CopyIntoHugePages(from.spectrum.span(), to.spectrum, stop) &&
           CopyIntoHugePages(from.weight.span(), to.weight, stop) &&
           CopyIntoHugePages(from.segmentStart.span(), to.segmentStart, stop) &&
           CopyIntoHugePages(from.bucketStart.span(), to.bucketStart, stop);
  };
  try {
    copy.sortedPrecursor_ = sortedPrecursor_;
    if (CopyIntoHugePages(precursor_.span(), copy.precursor_, stop) &&
        CopyIntoHugePages(polarity_.span(), copy.polarity_, stop) &&
        CopyIntoHugePages(start_.span(), copy.start_, stop) && CopyIntoHugePages(mz_.span(), copy.mz_, stop) &&
        CopyIntoHugePages(weight_.span(), copy.weight_, stop) &&
        CopyIntoHugePages(byPrecursor_.span(), copy.byPrecursor_, stop) && fragments(byMz_, copy.byMz_) &&
        fragments(byLoss_, copy.byLoss_))
      return made;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

}  // namespace tolvan32::search
