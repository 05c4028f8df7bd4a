/*
 * Turns the tolerance settings into an m/z window and looks peaks up by binary search, so the
 * peaks must already be in DocPeakLess order. FindPeakByMz chooses between the windowed search and
 * the unit-mass one, and GetPeakAbundance reads the abundance at the index it gets back.
 */
#include "brenzik/document/mass_tolerance.h"

#include <algorithm>
#include <cmath>

namespace brenzik {

double MassTolerance::MassWindow(double mz, double requested, bool byDecimals) const {
  if (byDecimals) return decimals > 0 ? std::pow(0.1, decimals) : 0.5;
  // At m/z 500, 40 ppm gives 0.02, whereas the absolute tolerance is the same at every m/z.
  const double t = ppmMode ? ppm * 1e-6 * mz : absoluteTolerance;
  if (requested > 0) return std::min(requested, t);
  // A request this close to zero counts as none: -0.00001 yields the tolerance, while -0.01 yields
  // a window of 0.01.
  if (std::fabs(requested) < 0.00005) return t;
  return std::fabs(requested);
}

void MassTolerance::Sync() {
  // Below 1 both tolerances stay as they are, which also keeps the division below away from zero.
  // At the reference 15, 40 ppm corresponds to 0.0006.
  if (referenceMz < 1) return;
  if (ppmMode)
    absoluteTolerance = ppm * 1e-6 * referenceMz;
  else
    ppm = absoluteTolerance * 1e6 / referenceMz;
}

int FindPeakExact(const DocPeakSet& set, double mz, double minimum, double window) {
  const std::vector<DocPeak>& p = set.peaks;
  if (p.empty()) return -1;
  const auto at = std::lower_bound(p.begin(), p.end(), DocPeak{{}, mz, 0, 0}, DocPeakLess);
  const auto index = [&p](auto it) { return static_cast<int>(it - p.begin()); };
  const auto near = [&](auto it) { return it->abundance > minimum && std::fabs(mz - it->mz) <= window; };
  if (at == p.end()) return near(p.end() - 1) ? index(p.end() - 1) : -1;
  if (at == p.begin()) return near(at) ? index(at) : -1;
  const auto prev = at - 1;
  const double d = std::fabs(mz - at->mz), e = std::fabs(mz - prev->mz);
  if (at->abundance > minimum) {
    // The peak below may qualify with an abundance equal to the minimum when the peak above
    // exceeds it.
    if (prev->abundance >= minimum) {
      // Once the nearer peak is outside the window the other one is too, so it need not be tried.
      if (e <= d) return e <= window ? index(prev) : -1;
      return d <= window ? index(at) : -1;
    }
    return d <= window ? index(at) : -1;
  }
  // The upper peak is too weak here, so the lower one is taken even if it is farther away.
  return prev->abundance > minimum && e <= window ? index(prev) : -1;
}

int FindPeakNominal(const DocPeakSet& set, double mz, double minimum) {
  // The margin grows with m/z, about 9e-14 at 100, and absorbs rounding in the last bits only. The
  // search starts at mz - eps so that a peak stored a trace below mz is still found.
  const double eps = mz * std::ldexp(1.0, -50);
  const auto at = std::lower_bound(set.peaks.begin(), set.peaks.end(), DocPeak{{}, mz - eps, 0, 0}, DocPeakLess);
  if (at == set.peaks.end() || !(std::fabs(at->mz - mz) < eps) || !(at->abundance > minimum)) return -1;
  return static_cast<int>(at - set.peaks.begin());
}

int FindPeakByMz(const MassTolerance& t, const DocPeakSet& set, double mz, double minimum, double requested,
                 bool byDecimals) {
  if (set.decimals != 0 || t.decimals != 0)
    return FindPeakExact(set, mz, minimum, t.MassWindow(mz, requested, byDecimals));
  // Halves round up: 77.5 looks for 78.
  return FindPeakNominal(set, std::floor(mz + 0.5), minimum);
}

double GetPeakAbundance(const MassTolerance& t, const DocPeakSet& set, double mz, double minimum, double requested,
                        bool byDecimals) {
  const int i = FindPeakByMz(t, set, mz, minimum, requested, byDecimals);
  return i < 0 ? 0 : set.peaks[static_cast<size_t>(i)].abundance;
}

}  // namespace brenzik
