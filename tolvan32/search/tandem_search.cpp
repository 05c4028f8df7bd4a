#include "tolvan32/search/tandem_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <queue>

namespace tolvan32::search {

// Scoring of tandem spectra.
//
// Weights: intensities relative to the base peak; a spectrum of low spectral entropy S
// (fewer, dominant peaks: S < 3) has them raised to 0.25 + 0.25 S first, then every
// spectrum to the power 0.4; unit-normalized. No peak is dropped or merged. The similarity
// is the cosine of the two weight vectors over peaks paired one to one within the product
// tolerance (pairs taken strongest product first). In the identity search with a precursor
// window a tenth of the score is the precursor closeness (1 at the query's precursor, 0 at
// the window's edge), which orders candidates whose spectra match equally.
//
// Chosen on the leave-one-out test of the public MassBank tandem file (candidates within
// 0.01 of the precursor, same ion mode), tuned on every other query (47,298 judged),
// top-1 / top-5 (bench/tune_tandem):
//   square-root weights, 0.01 pairing                        91.60 / 97.72
//   power 0.4 (0.3: 92.31 at 0.02; 0.6: 91.42)                 91.83 / 97.79
//   m/z weighting (mz^0.5: 91.40, mz^1: 91.22), noise floors (0.5 %: 91.34, 1 %: 91.05),
//   dropping peaks above the precursor (91.48), merging within 0.01 (91.62): all worse
//   power 0.4, pairing within 0.02                             91.96 / 97.95
//   + entropy weighting                                        92.76 / 98.12
//   + 2 % precursor closeness                                  93.13 / 98.37
//   + pairing within 0.03, 10 % precursor closeness            93.38 / 98.46
// The held-out half is in bench/README.md.
TandemPreparation DefaultTandemPreparation() {
  TandemPreparation how;
  how.intensityPower = 0.4;
  how.mzPower = 0;
  how.noiseFloor = 0;
  how.aboveCut = -1;
  how.mergeWithin = 0;
  how.entropyWeighting = true;
  return how;
}

namespace {

// Share of the precursor closeness in the score of a search with a precursor window.
constexpr double kPrecursorShare = 0.1;

struct Pair {
  float product;
  uint32_t a, b;
  uint32_t shift;  // which of the shifts paired them
};

thread_local std::vector<Pair> tPairs;
thread_local std::vector<float> tAccumulator;  // the sums of one block's spectra
thread_local std::vector<uint16_t> tTouched;
// Spectra of the open searches scored in full, best fragment-index sums first (at least
// four times the hits asked for).
constexpr size_t kOpenCandidates = 1000;
constexpr float kNoShift[] = {0.0f};
// A pair found only by moving the library peak by the precursor difference counts half:
// spectra of other precursors gain chance pairs that way. Open hybrid search, first 300
// held-out queries (bench/README.md): top-1 52.0 % at full weight, 73.7 % at half, 75.7 %
// at a quarter; half keeps more of what a real modified fragment is worth.
constexpr float kShiftedPairWeight = 0.5f;
// How far a fragment-index sum may fall under the paired cosine it bounds: weights kept to
// 1/65535 and float sums.
constexpr double kSumMargin = 0.002;
thread_local std::vector<uint8_t> tUsedA, tUsedB;

constexpr float kWeightScale = 65535.0f;

struct FragmentEntry {
  float key;
  uint16_t spectrum, weight;
};

// Sorts entries by key, keeping the order of equal keys (the spectrum order they were laid
// out in): three counting passes over the key's bits, made to order as unsigned numbers.
// A million-spectrum library has 28 million entries an index; comparison sorting them took
// seconds.
void SortByKey(FragmentEntry* entries, size_t n, std::vector<FragmentEntry>& scratch) {
  if (n < 2) return;
  const auto bits = [](float key) {
    uint32_t u;
    std::memcpy(&u, &key, sizeof u);
    return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
  };
  scratch.resize(n);
  FragmentEntry* from = entries;
  FragmentEntry* to = scratch.data();
  for (const int shift : {0, 11, 22}) {
    size_t counts[2049] = {};
    for (size_t i = 0; i < n; ++i) ++counts[((bits(from[i].key) >> shift) & 2047u) + 1];
    for (size_t b = 1; b < 2049; ++b) counts[b] += counts[b - 1];
    for (size_t i = 0; i < n; ++i) to[counts[(bits(from[i].key) >> shift) & 2047u]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::memcpy(entries, from, n * sizeof(FragmentEntry));  // an odd pass count
}
uint16_t QuantizedWeight(float weight) {
  return static_cast<uint16_t>(std::lround(std::clamp(weight, 0.0f, 1.0f) * kWeightScale));
}

// Cosine of two unit-weight peak lists over one-to-one pairs within the tolerance; the
// peaks paired are counted into `common`, and listed into `chosen` when it is given.
double PairedCosine(const float* amz, const float* aw, size_t na, const float* bmz, const float* bw, size_t nb,
                    const Tolerance& tol, int* common, std::span<const float> shifts = kNoShift,
                    std::vector<TandemPairing>* chosen = nullptr) {
  std::vector<Pair>& pairs = tPairs;
  pairs.clear();
  if (chosen) chosen->clear();
  for (size_t k = 0; k < shifts.size(); ++k) {
    const float shift = shifts[k];
    const float factor = k == 0 ? 1.0f : kShiftedPairWeight;
    size_t start = 0;
    for (size_t i = 0; i < na; ++i) {
      const double mz = amz[i];
      const double t = tol.At(mz);
      while (start < nb && bmz[start] + shift < mz - t) ++start;
      for (size_t j = start; j < nb && bmz[j] + shift <= mz + t; ++j) {
        pairs.push_back({factor * aw[i] * bw[j], static_cast<uint32_t>(i), static_cast<uint32_t>(j),
                         static_cast<uint32_t>(k)});
      }
    }
  }
  if (common) *common = 0;
  if (pairs.empty()) return 0;
  double sum = 0;
  // Without competing pairs (the usual case) every pair counts.
  bool clash = false;
  for (size_t k = 1; k < pairs.size() && !clash; ++k) {
    clash = pairs[k].a == pairs[k - 1].a || pairs[k].b <= pairs[k - 1].b;
  }
  const auto take = [&](const Pair& p) {
    sum += p.product;
    if (chosen) chosen->push_back({p.a, p.b, p.shift != 0});
  };
  int n = 0;
  if (!clash) {
    for (const Pair& p : pairs) take(p);
    n = static_cast<int>(pairs.size());
  } else {
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
      if (x.product != y.product) return x.product > y.product;
      return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    tUsedA.assign(na, 0);
    tUsedB.assign(nb, 0);
    for (const Pair& p : pairs) {
      if (tUsedA[p.a] || tUsedB[p.b]) continue;
      tUsedA[p.a] = tUsedB[p.b] = 1;
      take(p);
      ++n;
    }
  }
  if (common) *common = n;
  return std::min(1.0, sum);
}

}  // namespace

PreparedTandem PrepareTandem(const TandemSpectrumIn& in, const TandemPreparation& how, std::vector<uint32_t>* sourceOf) {
  PreparedTandem out;
  out.precursor = in.precursor > 0 && std::isfinite(in.precursor) ? in.precursor : 0;
  out.polarity = in.polarity > 0 ? 1 : in.polarity < 0 ? -1 : 0;
  // Each peak keeps the place it had in the input, for callers that name peaks by it.
  struct Kept {
    TandemPeak peak;
    uint32_t source;
  };
  std::vector<Kept> peaks;
  peaks.reserve(in.peaks.size());
  double base = 0;
  for (size_t i = 0; i < in.peaks.size(); ++i) {
    const TandemPeak& p = in.peaks[i];
    if (!(p.mz > 0) || !(p.intensity > 0) || !std::isfinite(p.mz) || !std::isfinite(p.intensity)) continue;
    if (how.aboveCut >= 0 && out.precursor > 0 && p.mz > out.precursor + how.aboveCut) continue;
    peaks.push_back({p, static_cast<uint32_t>(i)});
    base = std::max(base, p.intensity);
  }
  std::sort(peaks.begin(), peaks.end(), [](const Kept& a, const Kept& b) { return a.peak.mz < b.peak.mz; });
  if (how.mergeWithin > 0) {
    std::vector<Kept> merged;
    for (const Kept& k : peaks) {
      if (!merged.empty() && k.peak.mz - merged.back().peak.mz < how.mergeWithin) {
        Kept& m = merged.back();
        if (k.peak.intensity > m.peak.intensity) {
          m.peak.mz = k.peak.mz;
          m.source = k.source;
        }
        m.peak.intensity += k.peak.intensity;
      } else {
        merged.push_back(k);
      }
    }
    peaks.swap(merged);
    base = 0;
    for (const Kept& k : peaks) base = std::max(base, k.peak.intensity);
  }
  double exponent = how.intensityPower;
  if (how.entropyWeighting && base > 0) {
    double total = 0, entropy = 0;
    for (const Kept& k : peaks) total += k.peak.intensity;
    for (const Kept& k : peaks) {
      const double f = k.peak.intensity / total;
      if (f > 0) entropy -= f * std::log(f);
    }
    if (entropy < 3) exponent *= 0.25 + 0.25 * entropy;
  }
  if (sourceOf != nullptr) sourceOf->clear();
  double norm = 0;
  for (const Kept& k : peaks) {
    const TandemPeak& p = k.peak;
    if (p.intensity < how.noiseFloor * base) continue;
    double w = std::pow(p.intensity / base, exponent);
    if (how.mzPower != 0) w *= std::pow(p.mz, how.mzPower);
    out.mz.push_back(static_cast<float>(p.mz));
    out.weight.push_back(static_cast<float>(w));
    if (sourceOf != nullptr) sourceOf->push_back(k.source);
    norm += w * w;
  }
  if (norm > 0) {
    const double scale = 1.0 / std::sqrt(norm);
    for (float& w : out.weight) w = static_cast<float>(w * scale);
  }
  return out;
}

std::unique_ptr<TandemIndex> TandemIndex::Build(size_t count, const std::function<void(size_t, TandemSpectrumIn&)>& row,
                                                const ProgressCallback& progress, const TandemPreparation& how) {
  std::unique_ptr<TandemIndex> index(new TandemIndex());
  index->how_ = how;
  index->precursor_.resize(count);
  index->polarity_.resize(count);
  index->start_.reserve(count + 1);
  index->start_.push_back(0);
  TandemSpectrumIn in;
  int lastPercent = -1;
  for (size_t s = 0; s < count; ++s) {
    in.precursor = 0;
    in.polarity = 0;
    in.peaks.clear();  // keeps its storage for the next row
    row(s, in);
    const PreparedTandem p = PrepareTandem(in, how);
    index->precursor_[s] = p.precursor;
    index->polarity_[s] = static_cast<int8_t>(p.polarity);
    index->mz_.insert(index->mz_.end(), p.mz.begin(), p.mz.end());
    index->weight_.insert(index->weight_.end(), p.weight.begin(), p.weight.end());
    index->start_.push_back(index->mz_.size());
    if (progress) {
      const int percent = static_cast<int>(s * 100 / count);
      if (percent != lastPercent) {
        lastPercent = percent;
        if (progress(percent)) return nullptr;
      }
    }
  }
  std::vector<uint32_t> order;
  for (size_t s = 0; s < count; ++s) {
    if (index->precursor_[s] > 0) order.push_back(static_cast<uint32_t>(s));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return index->precursor_[a] < index->precursor_[b]; });
  index->byPrecursor_ = std::move(order);
  index->sortedPrecursor_.reserve(index->byPrecursor_.size());
  for (uint32_t s : index->byPrecursor_) index->sortedPrecursor_.push_back(index->precursor_[s]);
  // Fragment indexes: each segment's entries gathered in spectrum order, then sorted by key
  // (and spectrum, so that the order is the same on every build). A weight too small to
  // keep adds nothing to a sum and is left out.
  const size_t segments = (count + kBlockSpectra - 1) / kBlockSpectra * kPolarityClasses;
  std::vector<uint16_t> quantized(index->weight_.size());
  std::vector<uint32_t> keptPeaks(count, 0);
  for (size_t s = 0; s < count; ++s) {
    for (uint64_t k = index->start_[s]; k < index->start_[s + 1]; ++k) {
      quantized[k] = QuantizedWeight(index->weight_[k]);
      keptPeaks[s] += quantized[k] > 0;
    }
  }
  auto fill = [&](Fragments& f, bool loss) {
    using Entry = FragmentEntry;
    auto kept = [&](size_t s) { return !loss || index->precursor_[s] > 0; };
    auto segmentOf = [&](size_t s) {
      return s / kBlockSpectra * kPolarityClasses + static_cast<size_t>(index->polarity_[s] + 1);
    };
    std::vector<uint64_t> next(segments + 1, 0);
    for (size_t s = 0; s < count; ++s) {
      if (kept(s)) next[segmentOf(s) + 1] += keptPeaks[s];
    }
    std::partial_sum(next.begin(), next.end(), next.begin());
    f.segmentStart = next;
    std::vector<Entry> entries(next.back());
    for (size_t s = 0; s < count; ++s) {
      if (!kept(s)) continue;
      uint64_t& at = next[segmentOf(s)];
      for (uint64_t k = index->start_[s]; k < index->start_[s + 1]; ++k) {
        const uint16_t weight = quantized[k];
        if (weight == 0) continue;
        const float key = loss ? static_cast<float>(index->precursor_[s] - index->mz_[k]) : index->mz_[k];
        entries[at++] = {key, static_cast<uint16_t>(s % kBlockSpectra), weight};
      }
    }
    std::vector<Entry> scratch;
    for (size_t g = 0; g < segments; ++g) {
      SortByKey(entries.data() + f.segmentStart[g], f.segmentStart[g + 1] - f.segmentStart[g], scratch);
    }
    f.key.resize(entries.size());
    f.spectrum.resize(entries.size());
    f.weight.resize(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
      f.key[e] = entries[e].key;
      f.spectrum[e] = entries[e].spectrum;
      f.weight[e] = entries[e].weight;
    }
  };
  fill(index->byMz_, false);
  fill(index->byLoss_, true);
  return index;
}

size_t TandemIndex::memoryBytes() const {
  const auto fragments = [](const Fragments& f) {
    return f.key.capacity() * sizeof(float) + (f.spectrum.capacity() + f.weight.capacity()) * sizeof(uint16_t) +
           f.segmentStart.capacity() * sizeof(uint64_t);
  };
  return precursor_.capacity() * sizeof(double) + polarity_.capacity() + start_.capacity() * sizeof(uint64_t) +
         (mz_.capacity() + weight_.capacity()) * sizeof(float) + sortedPrecursor_.capacity() * sizeof(double) +
         byPrecursor_.capacity() * sizeof(uint32_t) + fragments(byMz_) + fragments(byLoss_);
}

std::span<const uint32_t> TandemIndex::ByPrecursor(double low, double high) const {
  const auto b = std::lower_bound(sortedPrecursor_.begin(), sortedPrecursor_.end(), low);
  const auto e = std::upper_bound(b, sortedPrecursor_.end(), high);
  return std::span<const uint32_t>(byPrecursor_).subspan(static_cast<size_t>(b - sortedPrecursor_.begin()),
                                                         static_cast<size_t>(e - b));
}

double TandemSimilarity(const PreparedTandem& a, const TandemIndex::Peaks& b, const Tolerance& product) {
  return PairedCosine(a.mz.data(), a.weight.data(), a.mz.size(), b.mz, b.weight, b.size, product, nullptr);
}

namespace {

struct Ranked {
  double score;
  double tie;  // precursor distance, smaller first
  SearchHit hit;
};

bool Better(const Ranked& x, const Ranked& y) {
  if (x.score != y.score) return x.score > y.score;
  if (x.tie != y.tie) return x.tie < y.tie;
  if (x.hit.library != y.hit.library) return x.hit.library < y.hit.library;
  return x.hit.spectrum < y.hit.spectrum;
}

int32_t MatchOf(double score) { return static_cast<int32_t>(std::lround(std::clamp(score, 0.0, 1.0) * kMatchScale)); }

}  // namespace

TandemScorer::TandemScorer(const PreparedTandem& query, const TandemRequest& request)
    : query_(query),
      kind_(request.kind),
      product_(request.product),
      window_(request.precursor.value > 0 ? request.precursor.At(query.precursor) : 0),
      inWindow_(request.precursor.value > 0) {
  // Losses from the precursor, ascending: the keys of the neutral-loss pairing and of the
  // fragment index's moved pairs of the hybrid search.
  if (kind_ != TandemKind::kIdentity && query_.precursor > 0) {
    for (size_t i = query_.mz.size(); i-- > 0;) {
      queryLoss_.push_back(static_cast<float>(query_.precursor - query_.mz[i]));
      queryLossWeight_.push_back(query_.weight[i]);
    }
  }
}

double TandemScorer::Shift(double libraryPrecursor) const {
  if (kind_ != TandemKind::kHybrid || !(query_.precursor > 0) || !(libraryPrecursor > 0)) return 0;
  const auto shift = static_cast<float>(query_.precursor - libraryPrecursor);
  return std::abs(shift) > product_.At(query_.precursor) ? shift : 0;
}

TandemPairScore TandemScorer::Score(const TandemIndex::Peaks& p, double libraryPrecursor,
                                    std::vector<TandemPairing>* pairings) {
  TandemPairScore out;
  if (pairings) pairings->clear();
  out.distance = query_.precursor > 0 && libraryPrecursor > 0 ? std::abs(libraryPrecursor - query_.precursor) : 0;
  double sim = 0;
  if (!query_.mz.empty()) {
    if (kind_ == TandemKind::kNeutralLoss) {
      if (libraryPrecursor <= 0) return out;
      libraryLoss_.clear();
      libraryLossWeight_.clear();
      for (size_t i = p.size; i-- > 0;) {
        libraryLoss_.push_back(static_cast<float>(libraryPrecursor - p.mz[i]));
        libraryLossWeight_.push_back(p.weight[i]);
      }
      const Tolerance lossTolerance{product_.ppm ? product_.At(query_.precursor) : product_.value, false};
      sim = PairedCosine(queryLoss_.data(), queryLossWeight_.data(), queryLoss_.size(), libraryLoss_.data(),
                         libraryLossWeight_.data(), libraryLoss_.size(), lossTolerance, &out.common);
    } else {
      // Hybrid: a library peak pairs with a query peak at its own m/z or moved by the
      // difference of the precursors (the modification sits on that fragment), each peak
      // in one pair at most.
      const float shifts[2] = {0.0f, static_cast<float>(Shift(libraryPrecursor))};
      const size_t nShifts = shifts[1] != 0.0f ? 2 : 1;
      sim = PairedCosine(query_.mz.data(), query_.weight.data(), query_.mz.size(), p.mz, p.weight, p.size, product_,
                         &out.common, std::span<const float>(shifts, nShifts), pairings);
    }
  }
  if (inWindow_ && window_ > 0) {
    // Every candidate of the window stays, with a match of at least 1 so that the client
    // keeps it: one without a paired peak (or a query whose peaks all went) ranks by its
    // precursor alone, under every candidate that pairs peaks as well as it. A spectrum
    // compared from outside the window gets no closeness.
    const double closeness = std::max(0.0, 1 - out.distance / (window_ * 1.000001));
    out.score = (1 - kPrecursorShare) * sim + kPrecursorShare * closeness;
    out.match = std::max(1, MatchOf(out.score));
    out.listed = true;
  } else {
    out.score = sim;
    out.match = MatchOf(sim);
    out.listed = sim > 0;  // an open search lists only spectra that share peaks
  }
  return out;
}

SearchOutcome SearchTandem(std::span<const TandemIndex* const> indexes, const TandemSpectrumIn& query,
                           const TandemRequest& request) {
  SearchOutcome out;
  const bool window = request.precursor.value > 0;
  const bool hasPrecursor = query.precursor > 0 && std::isfinite(query.precursor);
  if (request.maxHits < 0 || std::find(indexes.begin(), indexes.end(), nullptr) != indexes.end() ||
      (!hasPrecursor && (window || request.kind != TandemKind::kIdentity))) {
    out.status = SearchStatus::kBadRequest;
    return out;
  }
  if (request.progress && request.progress(0)) {
    out.status = SearchStatus::kCancelled;
    return out;
  }
  std::vector<Ranked> ranked;
  // The best `maxHits` scores of the open searches so far, the weakest on top.
  std::priority_queue<double, std::vector<double>, std::greater<double>> scoresKept;
  const int count = static_cast<int>(indexes.size());
  for (int k = 0; k < count; ++k) {
    const TandemIndex& index = *indexes[static_cast<size_t>(k)];
    const PreparedTandem q = PrepareTandem(query, index.preparation());
    const double t = window ? request.precursor.At(q.precursor) : 0;
    const bool byLoss = request.kind == TandemKind::kNeutralLoss;
    TandemScorer scorer(q, request);
    auto consider = [&](uint32_t s) {
      if (request.matchPolarity && q.polarity != 0 && index.polarity(s) != 0 && index.polarity(s) != q.polarity) {
        return;
      }
      if (request.accept && !request.accept(static_cast<uint32_t>(k), s)) return;
      const TandemPairScore scored = scorer.Score(index.peaks(s), index.precursor(s));
      if (!scored.listed) return;
      Ranked r{scored.score, scored.distance, {}};
      r.hit.spectrum = s;
      r.hit.library = static_cast<uint32_t>(k);
      r.hit.match = r.hit.reverseMatch = scored.match;
      r.hit.dot = static_cast<float>(r.score);
      r.hit.commonPeaks = scored.common;
      ranked.push_back(r);
    };
    if (window) {
      for (uint32_t s : index.ByPrecursor(q.precursor - t, q.precursor + t)) consider(s);
    } else if (!q.mz.empty()) {
      // Open search: the fragment index sums, per spectrum, the products of the query's
      // peaks with the library peaks in tolerance (by m/z for identity and hybrid, by loss
      // for neutral loss and for the moved pairs of hybrid, those at half weight); the
      // spectra of the best sums are scored in full, strongest sum first. The sum is at
      // least the paired cosine, so a spectrum left out scores no more than the last one
      // kept but for peaks that crowd within one tolerance, and scoring stops at the first
      // sum under the weakest score a hit needs.
      std::vector<float>& acc = tAccumulator;
      std::vector<uint16_t>& touched = tTouched;
      if (acc.size() < TandemIndex::kBlockSpectra) acc.assign(TandemIndex::kBlockSpectra, 0.0f);
      // Adds the products of the query's keys (ascending) with one segment's entries in
      // tolerance to the block's sums.
      auto accumulate = [&](const TandemIndex::Fragments& f, size_t segment, const std::vector<float>& keys,
                            const std::vector<float>& weights, float factor, bool lossKeys) {
        const auto first = f.key.begin() + static_cast<std::ptrdiff_t>(f.segmentStart[segment]);
        const auto last = f.key.begin() + static_cast<std::ptrdiff_t>(f.segmentStart[segment + 1]);
        auto from = first;
        float lowBefore = -std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < keys.size(); ++i) {
          const double tq = lossKeys ? request.product.At(q.precursor) : request.product.At(keys[i]);
          const float low = static_cast<float>(keys[i] - tq), high = static_cast<float>(keys[i] + tq);
          // The lower ends rise with the keys, so each search starts where the last one ended.
          from = std::lower_bound(low >= lowBefore ? from : first, last, low);
          lowBefore = low;
          const float scale = factor * weights[i] / kWeightScale;
          if (!(scale > 0)) continue;  // adds nothing, and a sum of 0 marks an untouched spectrum
          const auto to = static_cast<size_t>(std::upper_bound(from, last, high) - f.key.begin());
          // Each spectrum enters `touched` once: its sum is 0 only until its first product.
          size_t n = touched.size();
          touched.resize(n + (to - static_cast<size_t>(from - f.key.begin())));
          for (auto e = static_cast<size_t>(from - f.key.begin()); e < to; ++e) {
            const uint16_t s = f.spectrum[e];
            touched[n] = s;
            n += acc[s] == 0.0f;
            acc[s] += scale * static_cast<float>(f.weight[e]);
          }
          touched.resize(n);
        }
      };
      // Spectra of the other polarity are not added up when the search matches polarity
      // (spectra of no polarity always are).
      const bool onePolarity = request.matchPolarity && q.polarity != 0;
      // The best sums, kept as a heap with the weakest in front.
      const size_t keep = std::max<size_t>(kOpenCandidates, static_cast<size_t>(request.maxHits) * 4);
      const auto stronger = [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
      std::vector<std::pair<float, uint32_t>> best;
      best.reserve(keep);
      const size_t segments = index.byMz().segments();
      for (size_t segment = 0; segment < segments; ++segment) {
        const int polarity = static_cast<int>(segment % TandemIndex::kPolarityClasses) - 1;
        if (!onePolarity || polarity == 0 || polarity == q.polarity) {
          if (byLoss) {
            accumulate(index.byLoss(), segment, scorer.QueryLosses(), scorer.QueryLossWeights(), 1.0f, true);
          } else {
            accumulate(index.byMz(), segment, q.mz, q.weight, 1.0f, false);
            if (request.kind == TandemKind::kHybrid && !scorer.QueryLosses().empty()) {
              accumulate(index.byLoss(), segment, scorer.QueryLosses(), scorer.QueryLossWeights(), kShiftedPairWeight,
                         true);
            }
          }
        }
        if (polarity != 1) continue;  // the block goes on
        const auto blockStart = static_cast<uint32_t>(segment / TandemIndex::kPolarityClasses * TandemIndex::kBlockSpectra);
        for (uint16_t s : touched) {
          const std::pair<float, uint32_t> candidate{acc[s], blockStart + s};
          acc[s] = 0.0f;
          if (best.size() < keep) {
            best.push_back(candidate);
            std::push_heap(best.begin(), best.end(), stronger);
          } else if (stronger(candidate, best.front())) {
            std::pop_heap(best.begin(), best.end(), stronger);
            best.back() = candidate;
            std::push_heap(best.begin(), best.end(), stronger);
          }
        }
        touched.clear();
      }
      // Scored strongest sum first, until a sum cannot reach the weakest of the hits kept.
      std::sort_heap(best.begin(), best.end(), stronger);
      for (const auto& [sum, s] : best) {
        if (scoresKept.size() >= static_cast<size_t>(request.maxHits) &&
            (request.maxHits == 0 || sum + kSumMargin < scoresKept.top()))
          break;
        const size_t before = ranked.size();
        consider(s);
        if (ranked.size() == before || request.maxHits == 0) continue;
        scoresKept.push(ranked.back().score);
        if (scoresKept.size() > static_cast<size_t>(request.maxHits)) scoresKept.pop();
      }
      if (request.progress && request.progress(static_cast<int>((k + 1) * 100 / count) - 1)) {
        out.status = SearchStatus::kCancelled;
      }
    }
    if (out.status != SearchStatus::kOk) break;
  }
  out.spectraScored = ranked.size();
  const size_t keep = std::min(ranked.size(), static_cast<size_t>(request.maxHits));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(), Better);
  ranked.resize(keep);
  for (const Ranked& r : ranked) out.hits.push_back(r.hit);
  if (out.status == SearchStatus::kOk && request.progress && request.progress(100)) out.status = SearchStatus::kCancelled;
  return out;
}

}  // namespace tolvan32::search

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
  if (!source.Get(kArrPrecursor, &index->precursor_) || !source.Get(kArrPolarity, &index->polarity_) ||
      !source.Get(kArrStart, &index->start_) || !source.Get(kArrMz, &index->mz_) ||
      !source.Get(kArrWeight, &index->weight_) || !source.Get(kArrByPrecursor, &index->byPrecursor_) ||
      !source.Get(kArrMzKey, &index->byMz_.key) || !source.Get(kArrMzWeight, &index->byMz_.weight) ||
      !source.Get(kArrMzSpectrum, &index->byMz_.spectrum) || !source.Get(kArrLossKey, &index->byLoss_.key) ||
      !source.Get(kArrLossWeight, &index->byLoss_.weight) || !source.Get(kArrLossSpectrum, &index->byLoss_.spectrum) ||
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
