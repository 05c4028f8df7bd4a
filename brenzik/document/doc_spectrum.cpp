/*
 * Derives the plotted values of a spectrum from its peak sets and puts those sets in order.
 * FinalizeDocSpectrum reads the m/z limits from the first and last peak, so the second set must
 * already be ascending, as NormalisePeakSet leaves it.
 */
#include "brenzik/document/doc_spectrum.h"

#include <algorithm>
#include <cmath>

namespace brenzik {
namespace {

std::vector<PeakPoint> PointsOf(const DocPeakSet& set) {
  std::vector<PeakPoint> points;
  points.reserve(set.peaks.size());
  for (const DocPeak& p : set.peaks) points.push_back({p.mz, p.abundance});
  return points;
}

double HighestAbundance(const DocPeakSet& set, double start) {
  for (const DocPeak& p : set.peaks) start = std::max(start, p.abundance);
  return start;
}

}  // namespace

int FinalizeDocSpectrum(DocSpectrum& s, double firstMz, double molecularWeight) {
  if (molecularWeight > 4000 || molecularWeight < 0) molecularWeight = firstMz;
  s.lowMz = firstMz + 3;
  if (!s.secondPeaks.peaks.empty()) {
    s.secondPoints = PointsOf(s.secondPeaks);
    s.firstPoints = PointsOf(s.firstPeaks);
    // Peaks from 50.3 to 200.2 give the limits 50 and 201. With an empty second set highMz and the
    // plot range stay as the caller left them.
    s.lowMz = std::floor(s.secondPeaks.peaks.front().mz);
    s.highMz = std::ceil(s.secondPeaks.peaks.back().mz);
    s.plotMzFrom = s.lowMz * 0.9;
    s.plotMzTo = s.highMz * 1.15;
  }
  if (molecularWeight > 0) s.mzSpan = s.highMz - s.lowMz;
  s.initialMzSpan = s.mzSpan;
  s.maxAbundance = HighestAbundance(s.firstPeaks, HighestAbundance(s.secondPeaks, 0));
  return 0;
}

void NormalisePeakSet(DocPeakSet& set) {
  std::vector<DocPeak>& peaks = set.peaks;
  // The negated test also drops an m/z that is not a number.
  std::erase_if(peaks, [](const DocPeak& p) { return !(p.mz > 0 && p.mz < 4000); });
  std::stable_sort(peaks.begin(), peaks.end(), DocPeakLess);
  std::vector<DocPeak> merged;
  merged.reserve(peaks.size());
  for (DocPeak& p : peaks) {
    // The comparison is with the peak kept last, so close peaks chain: 100.00000, 100.00004 and
    // 100.00008 leave only 100.00008.
    if (!merged.empty() && std::fabs(merged.back().mz - p.mz) < 0.00005) merged.back() = std::move(p);
    else merged.push_back(std::move(p));
  }
  peaks = std::move(merged);
}

void SwapPeakSets(DocSpectrum& s) {
  if (!s.firstPeaks.peaks.empty()) std::swap(s.firstPeaks, s.secondPeaks);
  if (!s.firstPoints.empty()) std::swap(s.firstPoints, s.secondPoints);
  s.maxAbundance = HighestAbundance(s.secondPeaks, s.maxAbundance);
}

}  // namespace brenzik
