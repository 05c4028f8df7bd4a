#include "tolvan32/search/tandem_search.h"

#include <algorithm>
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
}

std::unique_ptr<TandemIndex> TandemIndex::Import(const ArraySource& source, const TandemPreparation& how,
                                                 std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<double> recipe;
  if (!source.Get(kArrRecipe, &recipe) || recipe != RecipeOf(how)) return fail("prepared with other options");
  std::unique_ptr<TandemIndex> index(new TandemIndex());
  index->how_ = how;
  // The arrays an open search reads in no order (the candidates' peaks and offsets, the keys
  // each query peak looks up in every block) in 2 MB pages (huge_pages.h).
  if (!source.GetInHugePages(kArrPrecursor, &index->precursor_) ||
      !source.GetInHugePages(kArrPolarity, &index->polarity_) || !source.GetInHugePages(kArrStart, &index->start_) ||
      !source.GetInHugePages(kArrMz, &index->mz_) || !source.GetInHugePages(kArrWeight, &index->weight_) ||
      !source.Get(kArrByPrecursor, &index->byPrecursor_) || !source.GetInHugePages(kArrMzKey, &index->byMz_.key) ||
      !source.GetInHugePages(kArrMzWeight, &index->byMz_.weight) ||
      !source.GetInHugePages(kArrMzSpectrum, &index->byMz_.spectrum) ||
      !source.GetInHugePages(kArrLossKey, &index->byLoss_.key) ||
      !source.GetInHugePages(kArrLossWeight, &index->byLoss_.weight) ||
      !source.GetInHugePages(kArrLossSpectrum, &index->byLoss_.spectrum) ||
      !source.Get(kArrMzSegments, &index->byMz_.segmentStart) || !source.Get(kArrLossSegments, &index->byLoss_.segmentStart))
    return fail("an array is missing");
  const size_t n = index->precursor_.size();
  const auto& start = index->start_;
  if (index->polarity_.size() != n || start.size() != n + 1 || start.front() != 0 ||
      start.back() != index->mz_.size() || index->weight_.size() != index->mz_.size())
    return fail("peak arrays do not match");
  for (size_t s = 0; s < n; ++s)
    if (start[s + 1] < start[s]) return fail("peak offsets fall");
  const size_t segments = (n + kBlockSpectra - 1) / kBlockSpectra * kPolarityClasses;
  for (const Fragments* f : {&index->byMz_, &index->byLoss_}) {
    if (f->weight.size() != f->key.size() || f->spectrum.size() != f->key.size())
      return fail("fragment arrays do not match");
    const auto& starts = f->segmentStart;
    if (starts.size() != segments + 1 || starts.front() != 0 || starts.back() != f->key.size())
      return fail("fragment segments do not match");
    for (size_t g = 0; g < segments; ++g) {
      // A segment must end within the fragments before its entries are read.
      if (starts[g + 1] < starts[g] || starts[g + 1] > f->key.size()) return fail("fragment segments fall");
      const size_t inBlock = std::min(kBlockSpectra, n - g / kPolarityClasses * kBlockSpectra);
      for (uint64_t k = starts[g]; k < starts[g + 1]; ++k)
        if (f->spectrum[k] >= inBlock || (k > starts[g] && !(f->key[k - 1] <= f->key[k])))
          return fail("fragment index out of order");
    }
  }
  if (index->byMz_.key.size() > index->mz_.size()) return fail("fragment index larger than the peaks");
  index->byMz_.IndexKeys();
  index->byLoss_.IndexKeys();
  // The sorted precursors follow from the order by precursor.
  index->sortedPrecursor_.reserve(index->byPrecursor_.size());
  for (uint32_t s : index->byPrecursor_) {
    if (s >= n || !(index->precursor_[s] > 0)) return fail("precursor order names a spectrum out of range");
    const double p = index->precursor_[s];
    if (!index->sortedPrecursor_.empty() && p < index->sortedPrecursor_.back()) return fail("precursor order out of order");
    index->sortedPrecursor_.push_back(p);
  }
  return index;
}

}  // namespace tolvan32::search
