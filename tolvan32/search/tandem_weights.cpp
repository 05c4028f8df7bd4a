#include "tolvan32/search/tandem_weights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tolvan32/search/tandem_search.h"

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

void PrepareTandemInto(const TandemSpectrumIn& in, const TandemPreparation& how, PreparedTandem& out,
                       std::vector<TandemKeptPeak>& peaks, std::vector<uint32_t>* sourceOf) {
  out.precursor = in.precursor > 0 && std::isfinite(in.precursor) ? in.precursor : 0;
  out.polarity = in.polarity > 0 ? 1 : in.polarity < 0 ? -1 : 0;
  out.mz.clear();
  out.weight.clear();
  peaks.clear();
  peaks.reserve(in.peaks.size());
  double base = 0;
  for (size_t i = 0; i < in.peaks.size(); ++i) {
    const TandemPeak& p = in.peaks[i];
    if (!(p.mz > 0) || !(p.intensity > 0) || !std::isfinite(p.mz) || !std::isfinite(p.intensity)) continue;
    if (how.aboveCut >= 0 && out.precursor > 0 && p.mz > out.precursor + how.aboveCut) continue;
    peaks.push_back({p, static_cast<uint32_t>(i)});
    base = std::max(base, p.intensity);
  }
  std::sort(peaks.begin(), peaks.end(), [](const TandemKeptPeak& a, const TandemKeptPeak& b) { return a.peak.mz < b.peak.mz; });
  if (how.mergeWithin > 0) {
    std::vector<TandemKeptPeak> merged;
    for (const TandemKeptPeak& k : peaks) {
      if (!merged.empty() && k.peak.mz - merged.back().peak.mz < how.mergeWithin) {
        TandemKeptPeak& m = merged.back();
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
    for (const TandemKeptPeak& k : peaks) base = std::max(base, k.peak.intensity);
  }
  double exponent = how.intensityPower;
  if (how.entropyWeighting && base > 0) {
    double total = 0, entropy = 0;
    for (const TandemKeptPeak& k : peaks) total += k.peak.intensity;
    for (const TandemKeptPeak& k : peaks) {
      const double f = k.peak.intensity / total;
      if (f > 0) entropy -= f * std::log(f);
    }
    if (entropy < 3) exponent *= 0.25 + 0.25 * entropy;
  }
  if (sourceOf != nullptr) sourceOf->clear();
  out.mz.reserve(peaks.size());
  out.weight.reserve(peaks.size());
  double norm = 0;
  for (const TandemKeptPeak& k : peaks) {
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
}

PreparedTandem PrepareTandem(const TandemSpectrumIn& in, const TandemPreparation& how, std::vector<uint32_t>* sourceOf) {
  PreparedTandem out;
  std::vector<TandemKeptPeak> peaks;
  PrepareTandemInto(in, how, out, peaks, sourceOf);
  return out;
}

}  // namespace tolvan32::search
