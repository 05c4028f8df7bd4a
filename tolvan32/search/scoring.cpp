#include "tolvan32/search/scoring.h"

#include <algorithm>
#include <cmath>

namespace tolvan32::search {

// How the scores were chosen
// --------------------------
// Judged by leave-one-out identification on 12,318 real EI spectra (MassBank, 4,335 query
// spectra whose compound has another spectrum in the file; a query is right when its best
// hit is another spectrum of the same compound). Reference functions on the same data:
// cosine 65.5% top-1, cosine of square-root abundances 69.6%, weighted cosine
// m/z^3·A^0.6 73.5%, weighted cosine m/z^1.3·A^0.53 77.2%.
//
// "Ident": composite match factor (weighted dot product plus a peak-ratio term):
//   weight   w = m/z^a · A^b, A relative to the base peak, peaks below the noise floor
//            dropped (abundance scales of 999, 100 and raw counts become one scale)
//   dot      F_D = cos^2(w_query, w_library)
//   ratio    F_R = mean over neighbouring common peaks i-1, i of
//            min(r, 1/r), r = (w_lib,i / w_lib,i-1) · (w_query,i-1 / w_query,i)
//            (m/z factors cancel: it compares relative abundances of close peaks, which
//            tells isomers and instruments' mass-discrimination apart less than a cosine
//            does not)
//   match    999 · (N_q · F_D + N_c · F_R) / (N_q + N_c), N_q query peaks, N_c common
// "Quick": the same weights and the dot term alone, scored on fewer presearch candidates.
// "Simple" (similarity): plain cosine of square-root abundances, no m/z weighting, so
// that related structures are not pushed apart by their few high-mass peaks.
// The reverse match scores only the query peaks at m/z values the library spectrum has.
//
// The exponents, the noise floor and the dot-term form were tuned on one half of the
// queries and checked on the other half; the figures are in bench/README.md.

ScoringParams ScoringParamsFor(SearchType type) {
  ScoringParams p;
  switch (type) {
    case SearchType::kSimple:
      p.mzExponent = 0;
      p.abundanceExponent = 0.5;
      p.noiseFloor = 0;
      p.ratioTerm = false;
      p.squaredDot = false;
      break;
    case SearchType::kQuick:
      p.mzExponent = 1.3;
      p.abundanceExponent = 0.53;
      p.noiseFloor = 0;
      p.ratioTerm = false;
      p.squaredDot = true;
      break;
    default:  // Ident, and the EI part of the types that come later
      p.mzExponent = 1.3;
      p.abundanceExponent = 0.53;
      p.noiseFloor = 0;
      p.ratioTerm = true;
      p.squaredDot = true;
      break;
  }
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
    sumSq += weight * weight;
  }
  if (out.mz.empty() || !(sumSq > 0)) return PreparedSpectrum{};
  const double scale = 1.0 / std::sqrt(sumSq);
  for (float& x : out.weight) x = static_cast<float>(x * scale);
  return out;
}

}  // namespace

PreparedSpectrum PrepareSpectrum(const uint16_t* mz, const float* abundance, size_t count,
                                 const ScoringParams& params, const PeakLimits& limits) {
  std::vector<std::pair<uint16_t, float>> peaks;
  peaks.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (mz[i] == 0 || !(abundance[i] > 0) || !std::isfinite(abundance[i])) continue;
    peaks.emplace_back(mz[i], abundance[i]);
  }
  return PrepareFromPairs(peaks, params, limits);
}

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

DenseQuery::DenseQuery() : weight_(kMaxMz + 1, 0.0f) {}

void DenseQuery::Load(const PreparedSpectrum& query) {
  for (uint16_t m : loaded_) weight_[m] = 0.0f;
  loaded_ = query.mz;
  for (size_t i = 0; i < query.mz.size(); ++i) weight_[query.mz[i]] = query.weight[i];
  peakCount_ = static_cast<int>(query.mz.size());
  lowMz_ = query.mz.empty() ? 0 : query.mz.front();
  highMz_ = query.mz.empty() ? 0 : query.mz.back();
}

uint16_t QuantizeRelativeAbundance(double relative) {
  if (!(relative > 0)) return 0;
  const double q = std::round(std::min(relative, 1.0) * 65535.0);
  return static_cast<uint16_t>(std::max(1.0, q));
}

WeightTable::WeightTable(const ScoringParams& params)
    : params_(params), mzFactor_(kMaxMz + 1), abundanceFactor_(65536) {
  for (int m = 0; m <= kMaxMz; ++m) {
    mzFactor_[m] = params.mzExponent == 0 ? 1.0f
                                          : static_cast<float>(std::pow(m, params.mzExponent));
  }
  abundanceFactor_[0] = 0.0f;
  for (int q = 1; q < 65536; ++q) {
    abundanceFactor_[q] = static_cast<float>(std::pow(q / 65535.0, params.abundanceExponent));
  }
  floor_ = params.noiseFloor > 0 ? QuantizeRelativeAbundance(params.noiseFloor) : 1;
}

PairScore ScorePair(const DenseQuery& query, const uint16_t* mz, const uint16_t* relative,
                    size_t count, const WeightTable& table, const PeakLimits& limits) {
  PairScore s;
  if (query.peakCount() == 0 || count == 0) return s;
  const ScoringParams& params = table.params();
  const uint16_t floor = table.floor();
  double sll = 0, sql = 0, sqqCommon = 0, ratioSum = 0;
  int libPeaks = 0, common = 0;
  float prevQ = 0, prevL = 0;
  for (size_t j = 0; j < count; ++j) {
    const uint16_t m = mz[j];
    if (relative[j] < floor || m < limits.minMz || m > limits.maxMz) continue;
    const float l = table.weight(m, relative[j]);
    ++libPeaks;
    sll += static_cast<double>(l) * l;
    const float q = query.at(m);
    if (q > 0) {
      sql += static_cast<double>(q) * l;
      sqqCommon += static_cast<double>(q) * q;
      if (params.ratioTerm && common > 0) {
        const float r = (l * prevQ) / (prevL * q);
        ratioSum += r < 1.0f ? r : 1.0f / r;
      }
      prevQ = q;
      prevL = l;
      ++common;
    }
  }
  s.commonPeaks = common;
  if (common == 0 || !(sll > 0)) return s;
  const double dot = std::min(1.0, sql / std::sqrt(sll));
  const double rdot = std::min(1.0, sql / std::sqrt(sll * sqqCommon));
  s.dot = static_cast<float>(dot);
  s.reverseDot = static_cast<float>(rdot);
  const double fd = params.squaredDot ? dot * dot : dot;
  const double frd = params.squaredDot ? rdot * rdot : rdot;
  double match = fd, reverse = frd;
  if (params.ratioTerm) {
    const double fr = ratioSum / common;
    s.ratio = static_cast<float>(fr);
    const double nq = query.peakCount();
    match = (nq * fd + common * fr) / (nq + common);
    reverse = (libPeaks * frd + common * fr) / (libPeaks + common);
  }
  s.match = static_cast<int>(std::lround(kMatchScale * std::clamp(match, 0.0, 1.0)));
  s.reverseMatch = static_cast<int>(std::lround(kMatchScale * std::clamp(reverse, 0.0, 1.0)));
  return s;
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
