/*
 * Pairs each moved-peak entry with the share entry right after it and turns valid pairs into
 * SplitPeakEntry values, with a running total per peak.
 */
#include "tolvan/plot/split_peaks.h"

#include <cmath>
#include <map>

#include "common/peak_explanation_block.h"

namespace tolvan {

std::vector<SplitPeakEntry> SplitPeaksOfExplanations(const std::vector<PeakExplanation>& explanations,
                                                     const std::vector<PeakAnnotation>& secondPeaks) {
  std::vector<SplitPeakEntry> splits;
  std::map<int, int> percentOfPeak;
  // Written as i + 1 < size because size - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < explanations.size(); ++i) {
    const PeakExplanation& peak = explanations[i];
    const PeakExplanation& share = explanations[i + 1];
    if (peak.kind != kPeakExplanationMovedPeak || share.kind != kPeakExplanationMovedShare) continue;
    ++i;  // the pair is read, taken or not
    const int index = peak.value;
    if (index < 0 || static_cast<size_t>(index) >= secondPeaks.size()) continue;
    const double engineMz = PeakTextValue(peak.text);
    if (!(engineMz > 0) || std::abs(PeakTextValue(secondPeaks[static_cast<size_t>(index)].mz) - engineMz) > 0.5) {
      continue;
    }
    if (share.value < 1 || share.value > 100 || !(PeakTextValue(share.text) > 0)) continue;
    int& taken = percentOfPeak[index];
    // Shares of 60, 50 and 40 keep the first and third: 50 would make 110. The rest drawn by
    // BuildHeadToTailPlot thus can't turn negative.
    if (taken + share.value > 100) continue;
    taken += share.value;
    splits.push_back(SplitPeakEntry{index, share.value, share.text});
  }
  return splits;
}

}  // namespace tolvan
