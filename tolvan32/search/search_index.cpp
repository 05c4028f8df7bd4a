#include "tolvan32/search/search_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>
#include <thread>

#include "tolvan32/search/huge_pages.h"
#include "tolvan32/search/worker_team.h"

namespace tolvan32::search {

namespace {

struct Posting {
  uint16_t mz;
  uint8_t weight;
  uint32_t spectrum;
};

std::string_view KeyText(const LibraryArrays& library, size_t i) {
  if (library.inchiKeys == nullptr || library.inchiKeyStride == 0) return {};
  const char* slot = library.inchiKeys + i * library.inchiKeyStride;
  size_t n = 0;
  while (n < library.inchiKeyStride && slot[n] != '\0') ++n;
  return {slot, n};
}

// The abundance factor of the weight, pow(a / base, exponent), kept for the whole-number
// abundances of a library's peaks (at most 999 in a built one): the same call for the same
// two numbers, made once for each until the base peak changes.
class AbundanceFactors {
 public:
  explicit AbundanceFactors(double exponent) : exponent_(exponent) {}
  double Of(float abundance, float base) {
    if (!(abundance >= 0 && abundance < static_cast<float>(kKept))) return Compute(abundance, base);
    const auto whole = static_cast<uint32_t>(abundance);
    if (static_cast<float>(whole) != abundance) return Compute(abundance, base);
    Kept& kept = kept_[whole];
    if (!kept.known || kept.base != base) kept = {true, base, Compute(abundance, base)};
    return kept.factor;
  }

 private:
  static constexpr uint32_t kKept = 1024;
  struct Kept {
    bool known;
    float base;
    double factor;
  };
  double Compute(float abundance, float base) const { return std::pow(static_cast<double>(abundance / base), exponent_); }
  double exponent_;
  std::vector<Kept> kept_ = std::vector<Kept>(kKept, Kept{false, 0, 0});
};

// Libraries from this many spectra on are indexed in parts on several threads, at most this
// many (the pass is bound by memory more than by arithmetic).
constexpr size_t kPartsFrom = 100000;
constexpr size_t kMostParts = 4;

// What the pass over a part of the spectra makes.
struct SpectraPart {
  std::vector<uint16_t>* runs = nullptr;  // each spectrum's m/z, weights and relative abundances
  std::vector<uint64_t>* ends = nullptr;  // where each spectrum's peaks end, after a first 0
  std::vector<Posting> postings;          // ascending by spectrum
  std::vector<uint16_t> ownRuns;          // of a part after the first
  std::vector<uint64_t> ownEnds;
};

// The runs, peak ends and postings of the spectra [first, end), and their compound keys
// into `keys` when given. Stops at once when `cancelled` is set, and sets it when
// `progress` asks to stop.
void AddSpectra(const LibraryArrays& library, const IndexOptions& options, size_t first, size_t end, uint64_t* keys,
                SpectraPart& part, const ProgressCallback& progress, std::atomic<bool>& cancelled) {
  const ScoringParams& weights = options.weights;
  const uint16_t floor = WeightTable(weights, true).floor();
  const size_t k = static_cast<size_t>(std::clamp(options.postingsPerSpectrum, 1, 64));
  std::vector<uint16_t>& runs = *part.runs;
  std::vector<uint64_t>& ends = *part.ends;
  std::vector<std::pair<uint16_t, float>> peaks;
  std::vector<std::pair<float, uint16_t>> strongest;
  std::vector<uint16_t> relative;  // of one spectrum, kept until its run is written
  // The m/z factor of the weight, worked out once for each whole m/z met (-1: not yet).
  std::vector<double> mzFactor(static_cast<size_t>(kMaxMz) + 1, -1.0);
  AbundanceFactors abundanceFactor(weights.abundanceExponent);
  for (size_t i = first; i < end; ++i) {
    if ((i - first) % 8192 == 0) {
      if (cancelled) return;
      if (progress && progress(static_cast<int>((i - first) * 90 / (end - first)))) {
        cancelled = true;
        return;
      }
    }
    peaks.clear();
    const uint64_t b = library.peakStart[i], e = library.peakStart[i + 1];
    if (library.mz != nullptr && library.abundance != nullptr) {
      for (uint64_t p = b; p < e; ++p) {
        const float a = library.abundance[p];
        if (library.mz[p] == 0 || !(a > 0) || !std::isfinite(a)) continue;
        peaks.emplace_back(library.mz[p], a);
      }
    } else if (library.mz32 != nullptr && library.abundance32 != nullptr) {
      for (uint64_t p = b; p < e; ++p) {
        const int32_t m = library.mz32[p], a = library.abundance32[p];
        if (m < 1 || m > kMaxMz || a <= 0) continue;
        peaks.emplace_back(static_cast<uint16_t>(m), static_cast<float>(a));
      }
    }
    // A library's peaks come in m/z order already (a sorted list sorts to itself).
    if (!std::is_sorted(peaks.begin(), peaks.end())) std::sort(peaks.begin(), peaks.end());
    float base = 0;
    for (const auto& pk : peaks) base = std::max(base, pk.second);
    strongest.clear();
    relative.clear();
    double sumSq = 0, maxWeight = 0;
    for (size_t p = 0; p < peaks.size(); ++p) {
      if (p + 1 < peaks.size() && peaks[p + 1].first == peaks[p].first) continue;  // keep the largest
      const double rel = peaks[p].second / base;
      const uint16_t q = QuantizeRelativeAbundance(rel);
      double& factor = mzFactor[peaks[p].first];
      if (factor < 0) factor = std::pow(static_cast<double>(peaks[p].first), weights.mzExponent);
      const double w = factor * abundanceFactor.Of(peaks[p].second, base);
      runs.push_back(peaks[p].first);
      relative.push_back(q);
      strongest.emplace_back(static_cast<float>(w), peaks[p].first);  // weights for now
      if (q >= floor) {
        sumSq += w * w;
        maxWeight = std::max(maxWeight, w);
      }
    }
    // Stored weights: against the largest, at least 1 so that no kept peak vanishes.
    for (size_t p = 0; p < strongest.size(); ++p) {
      const double w = maxWeight > 0 ? strongest[p].first / maxWeight : 0.0;
      runs.push_back(static_cast<uint16_t>(std::clamp(std::lround(w * 65535.0), 1L, 65535L)));
    }
    runs.insert(runs.end(), relative.begin(), relative.end());
    // Presearch candidates of this spectrum: its strongest weights above the noise floor.
    size_t kept = 0;
    for (size_t p = 0; p < strongest.size(); ++p) {
      if (relative[p] >= floor) strongest[kept++] = strongest[p];
    }
    strongest.resize(kept);
    ends.push_back(ends.back() + relative.size());
    if (keys != nullptr) keys[i] = CompoundKeyOf(KeyText(library, i));
    if (strongest.empty() || !(sumSq > 0)) continue;
    const size_t take = std::min(k, strongest.size());
    std::partial_sort(strongest.begin(), strongest.begin() + take, strongest.end(),
                      [](const auto& x, const auto& y) {
                        return x.first != y.first ? x.first > y.first : x.second < y.second;
                      });
    const double norm = std::sqrt(sumSq);
    for (size_t t = 0; t < take; ++t) {
      const double w = strongest[t].first / norm;
      const auto wq = static_cast<uint8_t>(std::clamp(std::lround(w * 255.0), 1L, 255L));
      part.postings.push_back({strongest[t].second, wq, static_cast<uint32_t>(i)});
    }
  }
}

}  // namespace

std::unique_ptr<SearchIndex> SearchIndex::BuildOne(const std::vector<uint16_t>& mz, const std::vector<float>& abundance,
                                                   const IndexOptions& options) {
  const uint64_t start[2] = {0, mz.size()};
  LibraryArrays arrays;
  arrays.spectrumCount = 1;
  arrays.peakStart = start;
  arrays.mz = mz.data();
  arrays.abundance = abundance.data();
  return Build(arrays, options);
}

std::unique_ptr<SearchIndex> SearchIndex::Build(const LibraryArrays& library,
                                                const IndexOptions& options,
                                                const ProgressCallback& progress) {
  std::unique_ptr<SearchIndex> index(new SearchIndex);
  index->weights_ = options.weights;
  const size_t n = (library.peakStart == nullptr) ? 0 : library.spectrumCount;
  const size_t k = static_cast<size_t>(std::clamp(options.postingsPerSpectrum, 1, 64));
  const uint64_t totalPeaks =
      (n == 0 || library.peakStart[n] < library.peakStart[0]) ? 0 : library.peakStart[n] - library.peakStart[0];

  ReserveInHugePages(index->start_, n + 1);
  index->start_.push_back(0);
  ReserveInHugePages(index->runs_, 3 * totalPeaks);
  if (library.nominalMw != nullptr) index->mw_.assign(library.nominalMw, library.nominalMw + n);
  if (library.inchiKeys != nullptr) index->key_.resize(n);
  if (library.inOtherDatabases != nullptr) {
    index->rare_.resize(n);
    for (size_t i = 0; i < n; ++i) index->rare_[i] = library.inOtherDatabases[i] == 0 ? 1 : 0;
  }

  // The spectra in parts of their own when the machine has processors to spare: each part's
  // runs, peak ends and postings, in spectrum order, are laid one after another below. The
  // first part writes straight into the index, and alone reports progress.
  const size_t parts = n >= kPartsFrom ? std::clamp<size_t>(UsableProcessors(), 1, kMostParts) : 1;
  std::vector<SpectraPart> out(parts);
  out[0].runs = &index->runs_;
  out[0].ends = &index->start_;
  for (size_t p = 1; p < parts; ++p) {
    out[p].runs = &out[p].ownRuns;
    out[p].ends = &out[p].ownEnds;
  }
  std::atomic<bool> cancelled{false};
  const auto addPart = [&](size_t p) {
    const size_t first = n * p / parts, end = n * (p + 1) / parts;
    if (p > 0) {
      out[p].ownRuns.reserve(3 * (library.peakStart[end] - library.peakStart[first]));
      out[p].ownEnds.push_back(0);
    }
    out[p].postings.reserve((p == 0 ? n : end - first) * k);  // the first takes the others' in the end
    AddSpectra(library, options, first, end, index->key_.empty() ? nullptr : index->key_.data(), out[p],
               p == 0 ? progress : ProgressCallback{}, cancelled);
  };
  std::vector<std::thread> helpers;
  for (size_t p = 1; p < parts; ++p) helpers.emplace_back(addPart, p);
  addPart(0);
  for (auto& helper : helpers) helper.join();
  if (cancelled) return nullptr;
  std::vector<Posting> postings = std::move(out[0].postings);
  for (size_t p = 1; p < parts; ++p) {
    const uint64_t base = index->start_.back();
    for (size_t s = 1; s < out[p].ownEnds.size(); ++s) index->start_.push_back(base + out[p].ownEnds[s]);
    index->runs_.insert(index->runs_.end(), out[p].ownRuns.begin(), out[p].ownRuns.end());
    postings.insert(postings.end(), out[p].postings.begin(), out[p].postings.end());
    out[p] = SpectraPart{};
  }

  // Inverted lists by m/z, each ascending by spectrum (a counting sort keeps the order).
  if (options.presearchLists) {
    index->postingStart_.assign(kMaxMz + 2, 0);
    for (const Posting& p : postings) ++index->postingStart_[p.mz + 1];
    for (size_t m = 1; m < index->postingStart_.size(); ++m) {
      index->postingStart_[m] += index->postingStart_[m - 1];
    }
    ReserveInHugePages(index->postingSpectra_, postings.size());
    ReserveInHugePages(index->postingWeights_, postings.size());
    index->postingSpectra_.resize(postings.size());
    index->postingWeights_.resize(postings.size());
    std::vector<uint64_t> fill(index->postingStart_.begin(), index->postingStart_.end() - 1);
    for (const Posting& p : postings) {
      const uint64_t at = fill[p.mz]++;
      index->postingSpectra_[at] = p.spectrum;
      index->postingWeights_[at] = p.weight;
    }
  }
  postings.clear();
  postings.shrink_to_fit();

  if (!index->key_.empty()) {
    for (size_t i = 0; i < n; ++i) {
      if (index->key_[i] != 0) index->byKey_.emplace_back(index->key_[i], static_cast<uint32_t>(i));
    }
    std::sort(index->byKey_.begin(), index->byKey_.end());
  }
  if (!index->mw_.empty()) {
    for (size_t i = 0; i < n; ++i) {
      if (index->mw_[i] > 0) index->byMw_.emplace_back(index->mw_[i], static_cast<uint32_t>(i));
    }
    std::sort(index->byMw_.begin(), index->byMw_.end());
  }
  index->DeriveScanArrays();
  if (progress && progress(100)) return nullptr;
  return index;
}

// The norm ScoreImpl computes from the stored weights of the peaks above the noise floor.
void SearchIndex::DeriveScanArrays() {
  const uint16_t floor = WeightTable(weights_, true).floor();
  const size_t n = spectrumCount();
  ReserveInHugePages(inverseNorm_, n);
  inverseNorm_.assign(n, 0.0f);
  for (size_t s = 0; s < n; ++s) {
    const StoredSpectrum peaks = spectrum(s);
    double sumSq = 0;
    for (size_t j = 0; j < peaks.count; ++j) {
      if (peaks.relative[j] >= floor) sumSq += static_cast<double>(peaks.weight[j]) * peaks.weight[j];
    }
    if (sumSq > 0) inverseNorm_[s] = static_cast<float>(1.0 / std::sqrt(sumSq));
  }
}

const BoundColumns& SearchIndex::columns() const {
  std::call_once(columnsMade_, [this] {
    const WeightTable table(weights_, true);
    columns_ = ColumnsOf(storedPeaks(), spectrumCount(), table.floor(), table.ratioFloor());
    columnsReady_ = true;
  });
  return columns_;
}

SearchIndex::PostingList SearchIndex::postings(uint16_t mz) const {
  PostingList list;
  if (postingStart_.empty()) return list;
  const uint64_t b = postingStart_[mz], e = postingStart_[mz + 1];
  list.spectra = postingSpectra_.data() + b;
  list.weights = postingWeights_.data() + b;
  list.size = e - b;
  return list;
}

std::vector<uint32_t> SearchIndex::spectraWithKey(uint64_t key) const {
  std::vector<uint32_t> out;
  if (key == 0) return out;
  auto it = std::lower_bound(byKey_.begin(), byKey_.end(), std::make_pair(key, uint32_t{0}));
  for (; it != byKey_.end() && it->first == key; ++it) out.push_back(it->second);
  return out;
}

std::vector<uint32_t> SearchIndex::spectraWithMw(int32_t mw) const {
  std::vector<uint32_t> out;
  auto it = std::lower_bound(byMw_.begin(), byMw_.end(), std::make_pair(mw, uint32_t{0}));
  for (; it != byMw_.end() && it->first == mw; ++it) out.push_back(it->second);
  return out;
}

size_t SearchIndex::memoryBytes() const {
  return start_.capacity() * sizeof(uint64_t) + runs_.capacity() * 2 + inverseNorm_.capacity() * 4 +
         mw_.capacity() * 4 + key_.capacity() * 8 + rare_.capacity() +
         postingStart_.capacity() * 8 + postingSpectra_.capacity() * 4 +
         postingWeights_.capacity() + byKey_.capacity() * sizeof(byKey_[0]) +
         byMw_.capacity() * sizeof(byMw_[0]) + (columnsReady_ ? columns_.memoryBytes() : 0);
}

}  // namespace tolvan32::search

namespace tolvan32::search {

namespace {

// Raised whenever Build() would make other arrays from the same spectra, or the arrays are
// laid out otherwise: files of another recipe are rebuilt, never read. 2: one run of peaks a
// spectrum in place of separate m/z, weight and abundance arrays.
constexpr double kSearchIndexRecipe = 2;

std::vector<double> SearchIndexRecipeOf(const IndexOptions& options) {
  return {kSearchIndexRecipe, static_cast<double>(std::clamp(options.postingsPerSpectrum, 1, 64)),
          options.weights.mzExponent, options.weights.abundanceExponent, options.weights.noiseFloor};
}

constexpr uint32_t kSearchArrRecipe = ArrayTag("RCPE");
constexpr uint32_t kSearchArrStart = ArrayTag("STRT");
constexpr uint32_t kSearchArrRuns = ArrayTag("RUNS");
constexpr uint32_t kSearchArrMw = ArrayTag("NMW ");
constexpr uint32_t kSearchArrKey = ArrayTag("KEY ");
constexpr uint32_t kSearchArrRare = ArrayTag("RARE");
constexpr uint32_t kSearchArrPostingStart = ArrayTag("PSTA");
constexpr uint32_t kSearchArrPostingSpectra = ArrayTag("PSPE");
constexpr uint32_t kSearchArrPostingWeights = ArrayTag("PWGT");

// Offsets that start at 0, never fall and end at `total`.
bool Offsets(const std::vector<uint64_t>& start, uint64_t total) {
  if (start.empty() || start.front() != 0 || start.back() != total) return false;
  for (size_t i = 1; i < start.size(); ++i)
    if (start[i] < start[i - 1]) return false;
  return true;
}

}  // namespace

void SearchIndex::Export(ArraySink& sink, const IndexOptions& options) const {
  sink.Put(kSearchArrRecipe, SearchIndexRecipeOf(options));
  sink.Put(kSearchArrStart, start_);
  sink.Put(kSearchArrRuns, runs_);
  sink.Put(kSearchArrMw, mw_);
  sink.Put(kSearchArrKey, key_);
  sink.Put(kSearchArrRare, rare_);
  sink.Put(kSearchArrPostingStart, postingStart_);
  sink.Put(kSearchArrPostingSpectra, postingSpectra_);
  sink.Put(kSearchArrPostingWeights, postingWeights_);
}

std::unique_ptr<SearchIndex> SearchIndex::Import(const ArraySource& source, const IndexOptions& options,
                                                 std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<double> recipe;
  if (!source.Get(kSearchArrRecipe, &recipe) || recipe.empty()) return fail("no recipe");
  if (recipe.front() != kSearchIndexRecipe) return fail("made by another version of the index");
  if (recipe != SearchIndexRecipeOf(options)) return fail("built with other options");
  std::unique_ptr<SearchIndex> index(new SearchIndex);
  index->weights_ = options.weights;
  if (!source.GetInHugePages(kSearchArrStart, &index->start_) ||
      !source.GetInHugePages(kSearchArrRuns, &index->runs_) || !source.Get(kSearchArrMw, &index->mw_) ||
      !source.Get(kSearchArrKey, &index->key_) || !source.Get(kSearchArrRare, &index->rare_) ||
      !source.Get(kSearchArrPostingStart, &index->postingStart_) ||
      !source.GetInHugePages(kSearchArrPostingSpectra, &index->postingSpectra_) ||
      !source.GetInHugePages(kSearchArrPostingWeights, &index->postingWeights_))
    return fail("an array is missing");
  const size_t n = index->start_.empty() ? 0 : index->start_.size() - 1;
  const size_t runs = index->runs_.size();
  if (runs % 3 != 0 || !Offsets(index->start_, runs / 3)) return fail("peak arrays do not match");
  if ((!index->mw_.empty() && index->mw_.size() != n) || (!index->key_.empty() && index->key_.size() != n) ||
      (!index->rare_.empty() && index->rare_.size() != n))
    return fail("per-spectrum arrays do not match");
  if (index->postingStart_.size() != kMaxMz + 2 || !Offsets(index->postingStart_, index->postingSpectra_.size()) ||
      index->postingWeights_.size() != index->postingSpectra_.size())
    return fail("presearch lists do not match");
  for (uint32_t s : index->postingSpectra_)
    if (s >= n) return fail("presearch list names a spectrum out of range");
  // The lookups by key and by MW are sorted again here: cheap, and nothing to check.
  for (size_t i = 0; i < index->key_.size(); ++i)
    if (index->key_[i] != 0) index->byKey_.emplace_back(index->key_[i], static_cast<uint32_t>(i));
  std::sort(index->byKey_.begin(), index->byKey_.end());
  for (size_t i = 0; i < index->mw_.size(); ++i)
    if (index->mw_[i] > 0) index->byMw_.emplace_back(index->mw_[i], static_cast<uint32_t>(i));
  std::sort(index->byMw_.begin(), index->byMw_.end());
  index->DeriveScanArrays();
  return index;
}

}  // namespace tolvan32::search
