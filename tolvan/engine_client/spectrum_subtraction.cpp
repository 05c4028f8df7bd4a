/*
 * Subtracts one peak list from another after matching their scales at a single peak.
 * MakeSubtractionSpectrum shifts a copy of b's peaks and passes it to SubtractPeaks, which builds
 * the remainder aside and then rescales it. Peaks pair up only at equal m/z, and among duplicates
 * the first one found counts.
 */
#include "tolvan/engine_client/spectrum_subtraction.h"

#include <algorithm>

namespace tolvan {
namespace {

const SpectrumPeak* FirstAt(const std::vector<SpectrumPeak>& peaks, int32_t mz) {
  const auto it = std::find_if(peaks.begin(), peaks.end(), [mz](const SpectrumPeak& p) { return p.mz == mz; });
  return it == peaks.end() ? nullptr : &*it;
}

}  // namespace

// `out` must not be the vector passed as `b`, because the first line overwrites it.
double SubtractPeaks(std::vector<SpectrumPeak>& out, const std::vector<SpectrumPeak>& a,
                     const std::vector<SpectrumPeak>& b) {
  out = a;
  if (b.empty()) return 1.0;
  const SpectrumPeak* base = &b.front();
  for (const SpectrumPeak& p : b) {
    if (p.abundance >= base->abundance) base = &p;  // the last of equal largest
  }
  const SpectrumPeak* atBase = FirstAt(a, base->mz);
  if (atBase == nullptr || base->abundance <= 0 || atBase->abundance == 0) return 1.0;
  // r = atBase / base; the products stay in integers so that truncation is exact.
  const int64_t rNum = atBase->abundance, rDen = base->abundance;
  std::vector<SpectrumPeak> kept;
  for (const SpectrumPeak& p : a) {
    const SpectrumPeak* q = FirstAt(b, p.mz);
    if (q == nullptr) {
      kept.push_back(p);
      continue;
    }
    // With 500 in `a` against a base peak of 1000, a `b` peak of 301 takes away 500 * 301 / 1000 =
    // 150, so 200 in `a` leaves 50.
    const int64_t d = rNum * q->abundance / rDen;
    if (d < p.abundance) kept.push_back({p.mz, static_cast<int32_t>(p.abundance - d)});
  }
  out = std::move(kept);
  if (out.empty()) return 1.0;
  int32_t m = 0;
  for (const SpectrumPeak& p : out) m = std::max(m, p.abundance);
  if (m < 1) return static_cast<double>(rNum) / static_cast<double>(rDen);
  // With a largest of 400, 50 becomes 50 * 998 / 400 = 124; the 64-bit product cannot overflow.
  for (SpectrumPeak& p : out) p.abundance = static_cast<int32_t>(int64_t{p.abundance} * 998 / m);
  return 998.0 / m;
}

SpectrumRef MakeSubtractionSpectrum(double& scale, const SpectrumRef& a, const SpectrumRef& b, int32_t mzShift) {
  std::vector<SpectrumPeak> shifted = b->Peaks;
  for (SpectrumPeak& p : shifted) p.mz += mzShift;
  Spectrum result;
  result.Name = "Subtraction: [" + a->Name + "] - [" + b->Name + "]";
  scale = SubtractPeaks(result.Peaks, a->Peaks, shifted);
  return NewSpectrumCopy(result);
}

}  // namespace tolvan
