#include "tolvan32/search/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tolvan32::search {

// How the scores were chosen
// --------------------------
// Judged by leave-one-out identification on 12,318 real EI spectra (MassBank; 4,335 query
// spectra whose compound has another spectrum in the file; a query is right when its best
// hit, its own record left out, is another spectrum of the same compound). Published
// reference functions on the same data, top-1 / top-5: cosine 65.5 / 79.2, cosine of
// square-root abundances 69.6 / 85.1, weighted cosine m/z^3·A^0.6 73.5 / 85.6, weighted
// cosine m/z^1.3·A^0.53 77.2 / 88.9.
//
// "Ident" and "Quick": a composite match factor, weighted dot product plus peak ratios.
//   weight   w = m/z^1.3 · A^0.45, A relative to the base peak (so the 999, 100 and
//            raw-count scales of different sources become one); peaks at or below one
//            part in 999 of the base peak are dropped as noise: a stored spectrum holds
//            abundances 1..999 and the import lifts every smaller peak to 1, so a floor
//            at 0.1% would keep all of them (see the last round below)
//   trend    two instruments seldom agree on how strongly they record light against heavy
//            ions (tuning, a scan across a rising or falling GC peak): the library's
//            weights are multiplied by exp(s·(m/z − c)), s the weighted least-squares slope
//            of ln(w_q / w_lib) along m/z over the common peaks (weight sqrt(w_q·w_lib), c
//            their weighted mean m/z), s clamped to ±0.01 per m/z in abundance (±0.0045 in
//            weight). Scatter without a drift leaves s near 0 and keeps its cost.
//   range    spectra recorded from different low m/z (scan starts differ between
//            laboratories: 29, 35, 40, 50, 60, 82, ...) are compared only from the higher of
//            the two lowest m/z on, when each keeps at least 80% of its squared weight there;
//            otherwise a few shared heavy peaks could pass for the compound
//   dot      F_D = cos^2(w_query, w_library), the cosine after these two corrections but
//            at most 0.05 above the plain one (so MatchBounds stays a bound and the
//            corrections cannot make unrelated spectra alike)
//   ratio    F_R = mean over pairs of common peaks, each with the three common peaks before
//            it (both spectra above 1% of the base peak), of min(r, 1/r),
//            r = (w_lib,i / w_lib,j)·(w_q,j / w_q,i); the m/z factors cancel, so it compares
//            relative heights of nearby peaks, which is where isomers and close homologues
//            differ
//   match    999 · (N_q·F_D + 2·N_r·F_R) / (N_q + 2·N_r), N_q query peaks, N_r peaks in
//            the ratio term
// Figures that decided it, top-1 (top-5 where it mattered), tuning half / held-out half
// (every other compound) / all, every spectrum scored:
//   weighted cosine m/z^1.3·A^0.53 alone               77.4 / 77.2 / 77.3
//   + ratio term as published (no floors, weight 1)    78.0 / 76.7 / 77.4
//   + noise floor 0.5%, ratio floor 1%, weight 2       79.8 / —    / —
//   + abundance exponent 0.45 (the earlier choice)     80.1 / 77.8 / 78.9, top-5 90.3
// then, through the search API with presearch (identity_search_eval, Ident; the halves
// now split by compound, bench_support.h; "other": the 477 queries whose compound's other
// spectra all come from other contributors):
//   the earlier choice                79.7/90.2 | 78.3/90.4 | 79.0/90.3 | other 70.2/77.4
//   + trend, range, ratio over 3 neighbours, floor 0.1% (chosen)
//                                     81.0/90.4 | 80.5/91.1 | 80.7/90.7 | other 72.5/77.4
//   + the noise floor just above 1 of 999 (chosen; the last round below)
//                                     80.8/90.5 | 80.4/90.9 | 80.6/90.7 | other 72.1/77.1
// One at a time on the tuning half (tune_scoring, all spectra scored; the chosen set
// 80.9 / 90.5): ratio pairs over 2 / 4 neighbours 80.6 / 81.1; range share 0.7 / 0.9
// 80.8 / 80.9; trend limit 0.007 / 0.015 80.9 / 80.8; the most a correction may raise the
// cosine 0.03 / 0.10 80.8 / 80.8 (0.03 loses 1.2 on "other"); noise floor 0.2% 80.7;
// ratio weight 1.5 / 2.5 80.8 / 80.8; abundance exponent 0.40 / 0.50 80.7 / 80.4;
// m/z exponent 1.6 80.7; cos instead of cos² 79.6. In a prototype on all queries, the
// range alone gives most of the gain on "other" (+2.8 top-1); on all queries the trend
// and the wider ratio pairs give about +1.0, the noise floor of 0.1% another +0.5.
// Tried and left out (in a prototype, all queries): the range compared always, without
// the 80% guard (−0.3), blending in the reverse score (−0.2..−0.6), dropping the air and
// water peaks (m/z 18, 28, 32, 40; +0.2 top-1, −0.1 top-5), a curved (quadratic) trend
// (−0.2) or one fitted robustly (±0.1), penalising query peaks the library lacks
// (−1.4..−2.3), ratio pairs restricted to close m/z (−1..−7), leaving out library peaks
// above the query's highest m/z (−0.9..−1.5), raising the peak ratios to a power before
// comparing them (±0.2).
// A further round on the tuning half (tune_scoring; the chosen set 80.9 / 90.5): ratio pairs
// over 4 / 5 / 6 / 8 neighbours 81.1 / 81.0 / 80.7 / 80.7; with 4, ratio floor 0.5% / 2%
// 80.6 / 80.6, ratio weight 2.5 80.9, abundance exponent 0.40 / 0.50 80.8 / 80.6, trend limit
// 0.015 80.9, range share 0.7 81.1, the most a correction may raise the cosine 0.07 81.0;
// N_q counting only the query peaks above 1% (0.5%) 81.1 / 90.5 (81.0 / 90.5); each ratio
// pair weighted by the geometric mean of its four weights (by the smaller query weight)
// 81.0 / 90.1 (80.8 / 90.3); only the peaks above the higher of the two spectra's weakest
// recorded peak compared, when one spectrum records down to 2 / 4 / 8 times weaker peaks than
// the other (detection thresholds differ between laboratories) 80.8 / 80.8 / 80.9. All
// within the scatter of one half. The best of them, 4
// neighbours, through the search API: tuning 81.2 / 90.4, held-out 80.4 / 91.3, other
// 72.3 / 77.1, against 81.0 / 90.4, 80.5 / 91.1, 72.5 / 77.4 with 3: no gain on the held-out
// half's top-1 and a loss on "other", so 3 were kept.
// The aim of 81% top-1 / 91.5% top-5 on the held-out half is not reached (80.5 / 91.1):
// most remaining misses are positional isomers (o/m/p-substituted rings, branched chains)
// whose EI spectra are near-identical, and records whose spectrum is of a derivative of
// the named compound; no weighting of one spectrum pair can tell those apart.
// A third round on the tuning half (tune_scoring; the chosen set 80.9 / 90.5, the tuning
// half's "other" 72.5 / 76.2), each as temporary code, removed again:
//   peaks that one spectrum records and the other lacks, when under 0.5 / 1 / 2 / 5% of
//   the base peak, left out of the cosine's norms (one laboratory's noise or detection
//   limit) 81.1/90.4, 80.9/90.4, 80.3/90.3, 80.4/90.1, or counted at half their square
//   81.0/90.5, 81.1/90.3, 81.0/90.3, 80.3/90.1; "other" loses 0.4 to 1.6 in each
//   the abundance exponent apart above and below an m/z: 0.35 / 0.55 from m/z 100 on
//   80.5/90.2, 80.1/90.4, from 150 on 80.3/90.4, 80.9/90.4; 0.35 / 0.55 below m/z 100
//   80.2/90.5, 80.1/90.1, below 60 80.4/90.6, 80.9/90.4
//   high-mass agreement, the match lowered by 2% when the two spectra's highest m/z at or
//   above 0.3 / 5% of the base peak differ 80.9/90.5, 80.8/90.4, by 3% at 1% 80.7/90.4
//   the best of the flat top together (4 ratio neighbours, range share 0.7 or 0.8, weak
//   unmatched peaks under 0.5% left out) 81.3/90.4; with 0.8 once on every query: held-out half
//   80.4/91.4 against 80.5/91.1, "other" 72.3/77.1 against 72.5/77.6, so not kept.
// Every change moves the tuning half by less than half a point, inside the scatter of one
// half (a point is about 21 queries), and none carries a top-1 gain over to the held-out
// half; the remaining misses are the isomers and derivatives above.
// The noise floor then moved from 0.1% to just above 1 of 999. The import and the library
// builder store abundances as integers 1..999 and lift every smaller peak to 1, so at 0.1%
// a spectrum recorded in raw counts (one contributor's GC-MS spectra carry 200 to 400
// peaks, most far under 0.1%) kept all of them as noise at a height the file never gave
// them, and the program's searches lost what the figures above promised. Every spectrum
// scored, ei.msp stored that way, all queries / "other": 0.1% 79.3/89.9 | 62.7/71.3, just
// above 1 of 999 80.5/90.6 | 72.3/77.4; on its tuning half 0.2 / 0.3 / 0.5% 80.4 / 80.8 /
// 80.6 against 80.5, so the smallest floor that leaves the lifted peaks out was taken.
// Through the engine (identity_engine_eval, Ident, presearch Default) 79.4/89.9 became
// 80.5/90.6. On the file's own abundances (identity_search_eval) it costs a few queries:
// tuning 80.8/90.5 | held-out 80.4/90.9 | all 80.6/90.7 | other 72.1/77.1 against the
// 81.0/90.4 | 80.5/91.1 | 80.7/90.7 | 72.5/77.4 above.
// A fourth round, on the tuning half only (the chosen set: tuning 80.8/90.5, its "other"
// 71.3/76.6 with tune_scoring; 80.8/90.5 through the search API), found nothing to keep:
//   a blend with the spectral entropy similarity, 1 - (2·H(merged) - H(a) - H(b)) / ln 4 with
//   the usual weighting of low-entropy spectra (tune_scoring TUNE_GRID=entropy, every
//   spectrum scored), match = (1 - x)·match + x·999·similarity: of the abundances, x = 0.1 /
//   0.2 / 0.3, 80.2/90.5, 80.0/90.6, 79.8/90.4, "other" 70.5 to 69.3; of the m/z-weighted
//   weights 80.5/90.5, 80.5/90.5, 80.2/90.3, "other" 71.3 to 70.9. Ranking the composite's
//   best 30 hits by the similarity alone gives 70.0 (abundances) to 77.6 (squared weights)
//   against the composite's 80.8: on EI spectra it sees nothing the weighted cosine and the
//   ratio term do not already see.
//   re-ranking the best 10 hits (identity_search_eval, Ident, presearch Default) by
//   match + Σ c·feature, each weight in -60..60 points: reverse match, common peaks over the
//   query's or the library's peaks, the entropy similarity, the highest m/z above 1% or 5%
//   of the base peak the same in both or their distance, the neutral-loss cosine against
//   the highest peak above 1% (the loss term, as a small weight), a query peak above 1% over
//   the library compound's MW + 2, the query's highest peak above 1% at the library's MW,
//   MW - 1 or MW - 15. One at a time no feature raises the tuning half's top-1 by more than
//   0.2 points except that last (MW) one, 81.1 / 81.2 / 81.5 at 15 / 30 / 60 points, which
//   gives the held-out half 80.6 / 80.6 / 80.4 (80.4 without; 4 queries of 2,184 at best)
//   and "other" nothing. Fitted together by coordinate ascent on the tuning half (MW hit 60,
//   peaks above MW -15, highest m/z the same -8): tuning 81.6/90.5, held-out 80.3/91.0,
//   "other" 71.9/77.1; by a pairwise logistic model (right against wrong hits) 79.9/90.3 and
//   79.2/91.1. No tuning gain carries over beyond the scatter, so the match stays as it was.
//   peaks at half-integer m/z (doubly charged and metastable ions in the older sector
//   records; rounding puts them on an integer m/z beside real ions) left out of the file:
//   80.5/90.6 against 80.8/90.5 through the search API, so they stay.
//   (Beyond one pair: a hit raised by 0.02 / 0.05 / 0.1 of the match of the best other
//   spectrum of its compound among the best 10 hits, a consensus of replicates, gives
//   80.8/90.2, 80.3/89.8, 78.2/89.0: replicates of a wrong compound gain as much.)
// Of the tuning half's 414 misses, 124 do not have the compound among the best 30 hits at
// all, 113 have it second, and 70 of the 290 with it among the 30 have it under 20 match
// points behind: the isomers and derivative records above.
// Cost: the corrections need a second pass over the library peaks; ScorePair skips it for a
// pair whose match cannot reach the hit list's entry even with the most they may add.
// "Quick" scores the same way on a smaller presearch candidate set (400 instead of 2,000):
// the dot term alone would have been cheaper per pair but gives 77.3, more than the two
// points under "Ident" that "Quick" may lose; the composite costs little per pair, so the
// time is saved in the presearch instead (through the search API: Quick 80.9 / 90.9,
// Ident 80.7 / 90.7 top-1 / top-5).
// "Simple" (similarity): cosine of square-root abundances without m/z weighting, so
// that related structures are not pushed apart by their few high-mass peaks (69.6 / 85.2).
// The reverse match leaves out the query peaks at m/z values the library spectrum lacks
// (impurities in the query do not count against it); with N_lib library peaks in place
// of N_q.

ScoringParams ScoringParamsFor(SearchType type) {
  ScoringParams p;
  if (type == SearchType::kSimple) {
    p.mzExponent = 0;
    p.abundanceExponent = 0.5;
    p.squaredDot = false;
    return p;
  }
  // Quick, Ident, and the EI part of the types that come later.
  p.mzExponent = 1.3;
  p.abundanceExponent = 0.45;
  p.noiseFloor = 0.0011;  // just above 1 of 999: peaks the import lifted to 1 stay out
  p.ratioTerm = true;
  p.ratioFloor = 0.01;
  p.ratioWeight = 2.0;
  p.ratioReach = 3;
  p.squaredDot = true;
  p.trendLimit = 0.01;
  p.rangeShare = 0.8;
  p.correctionGain = 0.05;
  return p;
}

namespace {

PreparedSpectrum PrepareFromPairs(std::vector<std::pair<uint16_t, float>>& peaks,
                                  const ScoringParams& params, const PeakLimits& limits) {
  PreparedSpectrum out;
  std::sort(peaks.begin(), peaks.end());
  // One peak per m/z: the largest.
  size_t w = 0;
  for (size_t i = 0; i < peaks.size(); ++i) {
    if (w > 0 && peaks[w - 1].first == peaks[i].first) {
      peaks[w - 1].second = std::max(peaks[w - 1].second, peaks[i].second);
    } else {
      peaks[w++] = peaks[i];
    }
  }
  peaks.resize(w);
  float base = 0;
  for (const auto& p : peaks) base = std::max(base, p.second);
  if (!(base > 0) || !std::isfinite(base)) return out;
  const double floor = std::max(params.noiseFloor, limits.minRelativeAbundance);
  double sumSq = 0;
  for (const auto& [mz, a] : peaks) {
    if (mz < limits.minMz || mz > limits.maxMz) continue;
    const double rel = a / base;
    if (rel < floor || !(rel > 0)) continue;
    double weight = std::pow(rel, params.abundanceExponent);
    if (params.mzExponent != 0) weight *= std::pow(static_cast<double>(mz), params.mzExponent);
    if (!(weight > 0) || !std::isfinite(weight)) continue;
    out.mz.push_back(mz);
    out.weight.push_back(static_cast<float>(weight));
    out.relative.push_back(static_cast<float>(rel));
    sumSq += weight * weight;
  }
  if (out.mz.empty() || !(sumSq > 0)) return PreparedSpectrum{};
  const double scale = 1.0 / std::sqrt(sumSq);
  for (float& x : out.weight) x = static_cast<float>(x * scale);
  return out;
}

}  // namespace

PreparedSpectrum PrepareQuery(const QuerySpectrum& query, const ScoringParams& params,
                              const PeakLimits& limits) {
  std::vector<std::pair<uint16_t, float>> peaks;
  const size_t n = std::min(query.mz.size(), query.abundance.size());
  peaks.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t m = query.mz[i];
    const int32_t a = query.abundance[i];
    if (m < 1 || m > kMaxMz || a <= 0) continue;
    peaks.emplace_back(static_cast<uint16_t>(m), static_cast<float>(a));
  }
  return PrepareFromPairs(peaks, params, limits);
}

DenseQuery::DenseQuery()
    : weight_(kMaxMz + 1, 0.0f), relative_(kMaxMz + 1, 0.0f), boundEntry_(kMaxMz + 1, 0),
      present_((kMaxMz + 1) / 64, 0) {}

void DenseQuery::Load(const PreparedSpectrum& query, double ratioFloor) {
  for (uint16_t m : mz_) {
    weight_[m] = 0.0f;
    relative_[m] = 0.0f;
    boundEntry_[m] = 0;
    present_[m >> 6] = 0;
  }
  mz_ = query.mz;
  suffixSquares_.assign(mz_.size() + 1, 0.0);
  for (size_t i = mz_.size(); i-- > 0;) {
    const uint16_t m = mz_[i];
    weight_[m] = query.weight[i];
    relative_[m] = query.relative[i];
    const auto rounded = static_cast<uint32_t>(std::min(65535.0, std::ceil(static_cast<double>(query.weight[i]) * 65535.0)));
    boundEntry_[m] = rounded << 1 | (query.relative[i] >= static_cast<float>(ratioFloor) ? 1u : 0u);
    present_[m >> 6] |= uint64_t{1} << (m & 63);
    suffixSquares_[i] = suffixSquares_[i + 1] + static_cast<double>(query.weight[i]) * query.weight[i];
  }
}

double DenseQuery::squaresFrom(int from) const {
  const auto it = std::lower_bound(mz_.begin(), mz_.end(), from);
  return suffixSquares_[static_cast<size_t>(it - mz_.begin())];
}

uint16_t QuantizeRelativeAbundance(double relative) {
  if (!(relative > 0)) return 0;
  const double q = std::round(std::min(relative, 1.0) * 65535.0);
  return static_cast<uint16_t>(std::max(1.0, q));
}

WeightTable::WeightTable(const ScoringParams& params, bool storedWeights)
    : params_(params), stored_(storedWeights) {
  floor_ = params.noiseFloor > 0 ? QuantizeRelativeAbundance(params.noiseFloor) : 1;
  ratioFloor_ = params.ratioFloor > 0 ? QuantizeRelativeAbundance(params.ratioFloor) : 1;
  if (stored_) return;  // the stored weights are used as they are
  mzFactor_.resize(kMaxMz + 1);
  abundanceFactor_.resize(65536);
  for (int m = 0; m <= kMaxMz; ++m) {
    mzFactor_[m] = params.mzExponent == 0 ? 1.0f
                                          : static_cast<float>(std::pow(m, params.mzExponent));
  }
  abundanceFactor_[0] = 0.0f;
  for (int q = 1; q < 65536; ++q) {
    abundanceFactor_[q] = static_cast<float>(std::pow(q / 65535.0, params.abundanceExponent));
  }
}

namespace {

// log2 of a positive normal float to about 1e-4: exponent plus a quartic of the mantissa.
// Only the trend fit uses it, where that is far below the scatter of real spectra.
inline float FastLog2(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const auto exponent = static_cast<float>(static_cast<int>(bits >> 23 & 0xFFu) - 127);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, sizeof m);
  m -= 1.0f;
  return exponent + ((((-0.0800125f * m + 0.3154736f) * m - 0.6729405f) * m + 1.4373044f) * m + 0.0001000f);
}

// Weighted least-squares line through (m/z, log2 of the query's weight over the library's)
// of the common peaks, each weighted by the geometric mean of its two weights.
struct TrendFit {
  double sw = 0, sm = 0, sy = 0, smm = 0, smy = 0;
  void Add(double m, float q, float l) {
    const double w = std::sqrt(static_cast<double>(q) * l);
    const double y = FastLog2(q) - FastLog2(l);
    sw += w;
    sm += w * m;
    sy += w * y;
    smm += w * m * m;
    smy += w * m * y;
  }
  double centre() const { return sw > 0 ? sm / sw : 0; }
  // The slope in natural-log units of weight per m/z, clamped to +-limit; 0 when the common
  // peaks do not span two m/z values.
  double Slope(double limit) const {
    const double den = sw * smm - sm * sm;
    if (!(den > 1e-9 * sw * smm)) return 0;
    return std::clamp((sw * smy - sm * sy) / den * std::numbers::ln2, -limit, limit);
  }
};

// exp(slope * (m - centre)) for ascending m, one multiplication a step for the close steps.
class TrendFactor {
 public:
  TrendFactor(double slope, double centre) : slope_(slope), centre_(centre) {
    step_[0] = 1;
    const double one = std::exp(slope);
    for (size_t d = 1; d < step_.size(); ++d) step_[d] = step_[d - 1] * one;
  }
  double At(int mz) {
    const int d = mz - last_;
    factor_ = last_ > 0 && d >= 0 && d < static_cast<int>(step_.size()) ? factor_ * step_[static_cast<size_t>(d)]
                                                                       : std::exp(slope_ * (mz - centre_));
    last_ = mz;
    return factor_;
  }

 private:
  double slope_, centre_;
  std::array<double, 16> step_{};
  double factor_ = 1;
  int last_ = 0;
};

// The peak-ratio term: each common peak paired with the last `reach` ones before it, each
// pair scoring min(r, 1/r) for r the ratio of the two peaks' heights in the library over
// that in the query.
struct RatioPairs {
  static constexpr unsigned kMaxReach = 8;
  std::array<float, kMaxReach> q{}, l{};
  unsigned seen = 0;
  unsigned pairs = 0;
  double sum = 0;
  void Add(float qNew, float lNew, unsigned reach) {
    const unsigned back = std::min(seen, reach);
    for (unsigned k = 1; k <= back; ++k) {
      const unsigned at = (seen - k) % kMaxReach;
      const float a = lNew * q[at], b = l[at] * qNew;
      sum += std::min(a, b) / std::max(a, b);
    }
    pairs += back;
    q[seen % kMaxReach] = qNew;
    l[seen % kMaxReach] = lNew;
    ++seen;
  }
  double Mean() const { return pairs > 0 ? sum / pairs : 0.0; }
};

// An upper bound of RatioPairs::Mean() before the trend is known, from the uncorrected
// weights: a trend of slope s changes the ratio of two peaks dm apart by exp(s·dm), so a
// pair scores at most min(1, v·exp(smax·dm)) <= min(1, v / (1 - smax·dm)). The ratio term's
// peaks come in ascending m/z from `first` on (the first at or above the low end of the
// common range, when the range leaves the lower ones out: that leaves out exactly the pairs
// that reach below it). A plain function of arrays, so that its sum stays in a register
// (kept in a ring of the last peaks with a second sum beside it, they went through memory
// on every pair, and this loop led the scorer's profile).
// The caller only asks whether the bound reaches `least`, and most pairs of spectra that get
// here do not: so the walk stops once the pairs left, each at most 1, can no longer lift the
// mean to `least`, and answers the mean with each of them taken as 1, which lies under
// `least` and is still a bound. The pairs it then leaves out made about a fiftieth of a
// presearch's search at 1,000,000 spectra.
double RatioBoundMean(const int* mz, const float* q, const float* l, unsigned first, unsigned count, unsigned reach,
                      double slopeLimit, double least) {
  if (count <= first + 1) return 0.0;
  const unsigned steps = count - first - 1;  // the peaks paired with the ones before them
  const unsigned all = steps <= reach ? steps * (steps + 1) / 2 : reach * (reach + 1) / 2 + (steps - reach) * reach;
  const double needed = least * all;
  double sum = 0;
  unsigned pairs = 0;
  for (unsigned i = first + 1; i < count; ++i) {
    const unsigned back = std::min(i - first, reach);
    for (unsigned k = 1; k <= back; ++k) {
      const unsigned at = i - k;
      const float a = l[i] * q[at], b = l[at] * q[i];
      const double shrink = 1.0 - slopeLimit * (mz[i] - mz[at]);
      sum += shrink > 0 ? std::min(1.0, std::min(a, b) / (std::max(a, b) * shrink)) : 1.0;
    }
    pairs += back;
    const double most = sum + (all - pairs);
    if (most < needed) return most / all;
  }
  return sum / pairs;
}

// The sums of ScoreImpl's first pass over a library spectrum's peaks within the limits.
struct FirstPassSums {
  double sll = 0, sql = 0, sqq = 0, sllBelow = 0;  // sllBelow: the library's under the low end
  int libPeaks = 0, common = 0, ratioPeaksAll = 0, ratioPeaksHigh = 0;
  size_t end = 0;  // past the last peak within the limits
};

// Where the first pass found the common peaks, and the m/z and both weights of those in the
// ratio term (for its bound), as far as there is room. One slot more than is noted takes
// the writes of the peaks that do not count once the others are full, so that they never
// overwrite the last one noted.
struct NotedPeaks {
  static constexpr size_t kNoted = 512;
  std::array<uint32_t, kNoted + 1> commonAt;
  std::array<int, kNoted + 1> ratioMz;
  std::array<float, kNoted + 1> ratioQuery, ratioLib;
};

// What the cosine is taken over: the common range, when both spectra keep most of their
// weight in it, else the whole spectra (`from` 0).
struct ComparedRange {
  double queryNorm2 = 1.0;  // the query is of unit norm over all its peaks
  int from = 0;
};

// The sums of the second pass, with the library's weights corrected for the trend.
struct SecondPassSums {
  double sllc = 0, sqlc = 0;
  RatioPairs ratios;
  int ratioPeaks = 0;
};

// The score of one library spectrum against the query (ScorePair), in its steps: a first
// pass of plain sums, the compared range, whether the match can reach the entry at all, the
// trend fit over the common peaks, a second pass with the trend taken out, and the match.
// The steps are forced inline, so that each ScoreImpl stays the one function the compiler made
// of it before it was cut into steps (left to itself, GCC 12 makes a function of Score alone
// and lays the steps out otherwise). It runs for every library spectrum a full scan scores.
template <bool kStored, bool kRatio>
class PairScoring {
 public:
  PairScoring(const DenseQuery& query, const StoredSpectrum& lib, const WeightTable& table, const PeakLimits& limits)
      : query_(query),
        lib_(lib),
        table_(table),
        limits_(limits),
        params_(table.params()),
        floor_(table.floor()),
        ratioFloor_(table.ratioFloor()),
        queryRatioFloor_(static_cast<float>(params_.ratioFloor)),
        reach_(static_cast<unsigned>(std::clamp(params_.ratioReach, 1, static_cast<int>(RatioPairs::kMaxReach)))),
        slopeLimit_(params_.trendLimit * params_.abundanceExponent) {}

  [[gnu::always_inline]] PairScore Score(int atLeast) {
    PairScore s;
    const int hi = limits_.maxMz;
    size_t first = 0;
    while (first < lib_.count && (lib_.mz[first] < limits_.minMz || lib_.relative[first] < floor_)) ++first;
    if (first == lib_.count || lib_.mz[first] > hi) return s;
    // The range both were recorded over starts at the higher of the two lowest m/z.
    const int queryLow = query_.lowMz(), libLow = lib_.mz[first];
    const int low = std::max(queryLow, libLow);
    NotedPeaks noted;
    const FirstPassSums sums = SumFirstPass(first, hi, low, noted);
    s.commonPeaks = sums.common;
    if (sums.common == 0 || !(sums.sll > 0)) return s;
    const double plainDot = sums.sql / std::sqrt(sums.sll), plainReverse = sums.sql / std::sqrt(sums.sll * sums.sqq);
    const ComparedRange range = FindComparedRange(sums, queryLow, libLow, low);
    if (atLeast > 0 && params_.reverseBlend == 0 && !MayReach(sums, noted, plainDot, range.from, atLeast)) {
      return PairScore{};
    }
    // The trend fit over the common peaks.
    TrendFit fit;
    const bool trend = params_.trendLimit > 0;
    if (trend) {
      ForEachCommon(sums, noted, first, [&](size_t j) { fit.Add(lib_.mz[j], query_.at(lib_.mz[j]), WeightAt(j)); });
    }
    const double slope = trend ? fit.Slope(slopeLimit_) : 0.0;
    SecondPassSums second;
    second.sllc = sums.sll;
    second.sqlc = sums.sql;
    if (kRatio || slope != 0 || range.from > 0) SumSecondPass(first, sums.end, range.from, slope, fit.centre(), second);
    return Finish(s, sums, range, plainDot, plainReverse, second);
  }

 private:
  [[gnu::always_inline]] float WeightAt(size_t j) const {
    return kStored ? static_cast<float>(lib_.weight[j]) : table_.weight(lib_.mz[j], lib_.relative[j]);
  }

  // First pass: the plain sums over the whole spectra, the library's weight below the
  // query's lowest m/z, a bound of the ratio term and where the common peaks are (for the
  // trend fit). The peaks are noted without a branch on whether the query has a library
  // peak, which no predictor guesses: a slot is always written and only taken when the peak
  // counts. Leaving a peak out adds exact zeros to the sums, so they are the sums of a pass
  // that skips it.
  [[gnu::always_inline]] FirstPassSums SumFirstPass(size_t first, int hi, int low, NotedPeaks& noted) const {
    constexpr size_t kNoted = NotedPeaks::kNoted;
    double sll = 0, sql = 0, sqq = 0, sllBelow = 0;
    int libPeaks = 0, common = 0, ratioPeaksAll = 0, ratioPeaksHigh = 0;
    size_t end = first;
    for (size_t j = first; j < lib_.count; ++j) {
      const uint16_t m = lib_.mz[j];
      if (m > hi) break;
      end = j + 1;
      // Masks as numbers: the compiler turns a choice between two values back into a branch.
      const unsigned kept = lib_.relative[j] >= floor_ ? 1u : 0u;
      const unsigned shared = kept & (query_.has(m) ? 1u : 0u);
      const float l = WeightAt(j) * static_cast<float>(kept);
      const float q = query_.at(m) * static_cast<float>(kept);  // 0 where the query has no peak
      libPeaks += static_cast<int>(kept);
      sll += static_cast<double>(l) * l;
      sllBelow += m < low ? static_cast<double>(l) * l : 0.0;
      sql += static_cast<double>(q) * l;
      sqq += static_cast<double>(q) * q;
      noted.commonAt[std::min(static_cast<size_t>(common), kNoted)] = static_cast<uint32_t>(j);
      common += static_cast<int>(shared);
      if (kRatio) {
        const unsigned ratio = shared & (lib_.relative[j] >= ratioFloor_ ? 1u : 0u) &
                               (query_.relativeAt(m) >= queryRatioFloor_ ? 1u : 0u);
        const size_t slot = std::min(static_cast<size_t>(ratioPeaksAll), kNoted);
        noted.ratioMz[slot] = m;
        noted.ratioQuery[slot] = q;
        noted.ratioLib[slot] = l;
        ratioPeaksAll += static_cast<int>(ratio);
        ratioPeaksHigh += static_cast<int>(ratio & (m >= low ? 1u : 0u));
      }
    }
    return {sll, sql, sqq, sllBelow, libPeaks, common, ratioPeaksAll, ratioPeaksHigh, end};
  }

  // The common peaks in ascending m/z, j for each, as far as they were noted on the way.
  template <typename Visit>
  [[gnu::always_inline]] void ForEachCommon(const FirstPassSums& sums, const NotedPeaks& noted, size_t first,
                                            Visit&& visit) const {
    if (static_cast<size_t>(sums.common) <= NotedPeaks::kNoted) {
      for (int c = 0; c < sums.common; ++c) visit(static_cast<size_t>(noted.commonAt[static_cast<size_t>(c)]));
    } else {
      for (size_t j = first; j < sums.end; ++j) {
        if (lib_.relative[j] >= floor_ && query_.has(lib_.mz[j])) visit(j);
      }
    }
  }

  [[gnu::always_inline]] ComparedRange FindComparedRange(const FirstPassSums& sums, int queryLow, int libLow,
                                                         int low) const {
    ComparedRange range;
    double libBelow = 0;
    if (params_.rangeShare > 0 && queryLow != libLow) {
      const double queryKept = query_.squaresFrom(low);
      if (queryKept >= params_.rangeShare && (sums.sll - sums.sllBelow) >= params_.rangeShare * sums.sll) {
        range.queryNorm2 = queryKept;
        libBelow = sums.sllBelow;
      }
    }
    range.from = libBelow > 0 ? low : 0;
    return range;
  }

  // The trend costs a second pass; a pair whose match cannot reach `atLeast` even with the
  // cosine raised by the most the corrections may raise it and the ratio term at its bound
  // is left there (match 0): false for such a pair.
  [[gnu::always_inline]] bool MayReach(const FirstPassSums& sums, const NotedPeaks& noted, double plainDot, int from,
                                       int atLeast) const {
    const double most = std::min(1.0, plainDot + params_.correctionGain);
    const double dotBound = params_.squaredDot ? most * most : most;
    const int queryPeaks = query_.peakCount();
    const double nr = params_.ratioWeight * (from > 0 ? sums.ratioPeaksHigh : sums.ratioPeaksAll);
    constexpr double kSlack = 1e-5;  // the bound taken this much higher
    auto reaches = [&](double fr) {
      const double bound = kRatio ? (queryPeaks * dotBound + nr * fr) / (queryPeaks + nr) : dotBound;
      // lround(x) >= atLeast, said without the library call (x >= 0, atLeast an integer).
      return kMatchScale * std::min(1.0, bound * (1.0 + kSlack)) >= atLeast - 0.5;
    };
    // First with every ratio taken as 1, which costs nothing; then with the ratio term's
    // bound, which the pairs that pass that pay for.
    if (!reaches(1.0)) return false;
    // (With more ratio peaks than there is room for, which takes a query of over 512 peaks,
    // the pair is scored without this check.)
    if (kRatio && static_cast<size_t>(sums.ratioPeaksAll) <= NotedPeaks::kNoted) {
      const auto firstPeak = static_cast<unsigned>(from > 0 ? sums.ratioPeaksAll - sums.ratioPeaksHigh : 0);
      // The least mean that reaches `atLeast` (reaches() turned round), a little under it, so
      // that no rounding there gives up on a pair that reaches.
      const double entry = (atLeast - 0.5) / (kMatchScale * (1.0 + kSlack));
      const double least = nr > 0 ? (entry * (queryPeaks + nr) - queryPeaks * dotBound) / nr - 1e-9 : 0.0;
      const double fr = RatioBoundMean(noted.ratioMz.data(), noted.ratioQuery.data(), noted.ratioLib.data(), firstPeak,
                                       static_cast<unsigned>(sums.ratioPeaksAll), reach_, slopeLimit_, least);
      if (!reaches(fr)) return false;
    }
    return true;
  }

  // Second pass: the library's weights with the trend taken out, over the compared range,
  // and the peak-ratio term from them.
  [[gnu::always_inline]] void SumSecondPass(size_t first, size_t end, int from, double slope, double centre,
                                            SecondPassSums& out) const {
    TrendFactor factor(slope, centre);
    double sllc = 0, sqlc = 0;
    for (size_t j = first; j < end; ++j) {
      const uint16_t m = lib_.mz[j];
      if (m < from || lib_.relative[j] < floor_) continue;
      const double l = WeightAt(j) * (slope != 0 ? factor.At(m) : 1.0);
      sllc += l * l;
      if (!query_.has(m)) continue;
      const float q = query_.at(m);
      sqlc += q * l;
      if (kRatio && lib_.relative[j] >= ratioFloor_ && query_.relativeAt(m) >= queryRatioFloor_) {
        out.ratios.Add(q, static_cast<float>(l), reach_);
        ++out.ratioPeaks;
      }
    }
    out.sllc = sllc;
    out.sqlc = sqlc;
  }

  // The match and reverse match into `s`. The corrections may raise the plain cosine by at
  // most correctionGain, which keeps the match bound (MatchBounds) a bound.
  [[gnu::always_inline]] PairScore Finish(PairScore s, const FirstPassSums& sums, const ComparedRange& range,
                                          double plainDot, double plainReverse, const SecondPassSums& second) const {
    const double gain = params_.correctionGain;
    const double dot = std::min({1.0, plainDot + gain, second.sqlc / std::sqrt(second.sllc * range.queryNorm2)});
    const double rdot = std::min({1.0, plainReverse + gain, second.sqlc / std::sqrt(second.sllc * sums.sqq)});
    s.dot = static_cast<float>(dot);
    s.reverseDot = static_cast<float>(rdot);
    const double fd = params_.squaredDot ? dot * dot : dot;
    const double frd = params_.squaredDot ? rdot * rdot : rdot;
    double match = fd, reverse = frd;
    if (kRatio) {
      const double fr = second.ratios.Mean();
      const double nr = params_.ratioWeight * second.ratioPeaks;
      const int queryPeaks = query_.peakCount();
      s.ratio = static_cast<float>(fr);
      match = (queryPeaks * fd + nr * fr) / (queryPeaks + nr);
      reverse = (sums.libPeaks * frd + nr * fr) / (sums.libPeaks + nr);
    }
    if (params_.reverseBlend > 0) match = (1 - params_.reverseBlend) * match + params_.reverseBlend * reverse;
    s.match = static_cast<int>(std::lround(kMatchScale * std::clamp(match, 0.0, 1.0)));
    s.reverseMatch = static_cast<int>(std::lround(kMatchScale * std::clamp(reverse, 0.0, 1.0)));
    return s;
  }

  const DenseQuery& query_;
  const StoredSpectrum& lib_;
  const WeightTable& table_;
  const PeakLimits& limits_;
  const ScoringParams& params_;
  const uint16_t floor_;
  const uint16_t ratioFloor_;
  const float queryRatioFloor_;
  const unsigned reach_;
  const double slopeLimit_;
};

template <bool kStored, bool kRatio>
PairScore ScoreImpl(const DenseQuery& query, const StoredSpectrum& lib, const WeightTable& table,
                    const PeakLimits& limits, int atLeast) {
  return PairScoring<kStored, kRatio>(query, lib, table, limits).Score(atLeast);
}

}  // namespace

PairScore ScorePair(const DenseQuery& query, const StoredSpectrum& library,
                    const WeightTable& table, const PeakLimits& limits, int atLeast) {
  if (query.peakCount() == 0 || library.count == 0) return PairScore{};
  const bool ratio = table.params().ratioTerm;
  if (table.storedWeights()) {
    return ratio ? ScoreImpl<true, true>(query, library, table, limits, atLeast)
                 : ScoreImpl<true, false>(query, library, table, limits, atLeast);
  }
  return ratio ? ScoreImpl<false, true>(query, library, table, limits, atLeast)
               : ScoreImpl<false, false>(query, library, table, limits, atLeast);
}

bool MatchBoundHolds(const WeightTable& table, const PeakLimits& limits) {
  const ScoringParams& p = table.params();
  return table.storedWeights() && p.reverseBlend == 0 && limits.minMz <= 1 &&
         limits.maxMz >= kMaxMz;
}

// The bound takes the terms of ScoreImpl at their most favourable: the dot product over all
// of the spectrum's peaks (the ones under the noise floor only add to it) with the query's
// weights rounded up, against the exact norm of the spectrum; every peak the query has above
// the ratio floor counted in the ratio term, each ratio taken as 1. The match factor grows
// with both, so what comes out is never below the match. The sums are integers: exact, and
// without a chain of float additions per spectrum. (Eight peaks a step with an AVX2 gather of
// the query table was slower here than this loop as the compiler vectorizes it.)
namespace {

// The two sums of one spectrum's bound: the dot product in 1/65535 and the peaks in the
// ratio term.
struct BoundSums {
  uint64_t dot = 0;
  uint32_t ratioPeaks = 0;
};

inline BoundSums SumsOf(const uint32_t* entry, const uint16_t* mz, const uint16_t* w, size_t count) {
  BoundSums sums;
  for (size_t j = 0; j < count; ++j) {
    const uint32_t q = entry[mz[j]];
    sums.dot += uint64_t{q >> 1} * w[j];
    sums.ratioPeaks += q & 1u;
  }
  return sums;
}

}  // namespace

void MatchBounds(const DenseQuery& query, const WeightTable& table, const StoredPeaks& peaks,
                 std::span<const uint32_t> spectra, int32_t* bound) {
  const ScoringParams& params = table.params();
  const uint32_t* entry = query.boundEntries();
  const double queryPeaks = query.peakCount();
  // The spectra lie anywhere in a large library, so their memory is asked for ahead: the
  // offsets two steps before the peaks (forced inline, as PrefetchSpectrum is). The whole run
  // is asked for, relative abundances too, which the scorer reads next for the spectra whose
  // bound reaches the hit list.
  constexpr size_t kAhead = 8;
  const auto ask = [&](size_t i) __attribute__((always_inline)) {
    if (i + 2 * kAhead < spectra.size()) __builtin_prefetch(peaks.start + spectra[i + 2 * kAhead]);
    if (i + kAhead < spectra.size()) {
      const uint32_t s = spectra[i + kAhead];
      PrefetchSpectrum(peaks.spectrum(s));
      __builtin_prefetch(peaks.inverseNorm + s);
    }
  };
  for (size_t i = 0; i < spectra.size(); ++i) {
    ask(i);
    const size_t s = spectra[i];
    const StoredSpectrum stored = peaks.spectrum(s);
    const BoundSums sums = SumsOf(entry, stored.mz, stored.weight, stored.count);
    // 1e-4 of slack covers the float rounding of the exact scorer.
    const double dot = std::min(1.0, static_cast<double>(sums.dot) * (1.0 + 1e-4) / 65535.0 * peaks.inverseNorm[s] +
                                          params.correctionGain);
    double match = params.squaredDot ? dot * dot : dot;
    const double nr = params.ratioWeight * sums.ratioPeaks;
    if (params.ratioTerm && queryPeaks + nr > 0) match = (queryPeaks * match + nr) / (queryPeaks + nr);
    bound[i] = std::min(kMatchScale, static_cast<int32_t>(std::ceil(kMatchScale * match)) + 1);
  }
}

uint64_t CompoundKeyOf(std::string_view inchiKey) {
  if (inchiKey.size() < 14) return 0;
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < 14; ++i) {
    const char c = inchiKey[i];
    if (c < 'A' || c > 'Z') return 0;
    h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

}  // namespace tolvan32::search
