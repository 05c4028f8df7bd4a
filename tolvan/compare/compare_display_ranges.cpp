/*
 * Works out the m/z windows for the reference plot and the list, then adapts them for the result
 * displays. The windows come from the reference and current entry first; a zoom in force replaces
 * them, and otherwise scale 2 widens them over the remaining entries. DisplayRangesOf works on a
 * copy of the finished ranges.
 */
#include "tolvan/compare/compare_display_ranges.h"

#include <algorithm>

namespace tolvan {

CompareRanges ComputeCompareRanges(const CompareDocument& document, int current, const CompareLayout& layout,
                                   const PlotRange& shown, bool resetZoom, const MwEstimator& estimate) {
  const int32_t plotThreshold = layout.plot.limitsOn ? layout.plot.threshold : -1;
  const int32_t listThreshold = layout.list.limitsOn ? layout.list.threshold : -1;
  const std::vector<SpectrumRef>& entries = document.Entries();
  const bool hasCurrent = current >= 0 && current < document.Count();
  // Without a valid index the empty spectrum stands in, so entry can be used below without a
  // check.
  const SpectrumRef entry = hasCurrent ? entries[static_cast<size_t>(current)] : GetEmptySpectrum();
  const PlotRangeSettings& settings = layout.display;

  CompareRanges r;
  ComputePairPlotRanges(r.list, r.plot, settings, document.Reference(), entry, plotThreshold, listThreshold, estimate);
  if (!resetZoom && shown.zoomed) {
    // The bounds are counted in the zoom's divisor, which goes with them.
    CopyMzWindow(shown, r.plot);
    CopyMzWindow(shown, r.list);
    return r;
  }
  if (settings.scale != 2 || entries.empty()) return r;

  // One scale over the whole list: every other entry with peaks widens the window.
  const bool pairHasPeaks = !document.Reference()->Peaks.empty() || !entry->Peaks.empty();
  // With no peaks in the pair there is no real window to widen, so the first entry with peaks
  // replaces it. A pair at 50 to 300 and an entry at 40 to 250 give 40 to 300; with an empty pair
  // the result is 40 to 250.
  bool first = !pairHasPeaks;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<int>(i) == current || entries[i]->Peaks.empty()) continue;
    PlotRange own;
    InitPlotRange(own);
    if (settings.neutralLoss) {
      ComputeNeutralLossPlotRange(settings.hitAnchorFromSpectrum ? -1 : settings.hitAnchor, entries[i], own,
                                  listThreshold, estimate);
    } else {
      ComputePlotRange(entries[i], own, listThreshold);
    }
    if (first) {
      r.plot.mzMin = own.mzMin;
      r.plot.mzMax = own.mzMax;
      first = false;
    } else {
      r.plot.mzMin = std::min(r.plot.mzMin, own.mzMin);
      r.plot.mzMax = std::max(r.plot.mzMax, own.mzMax);
    }
  }
  r.list.mzMin = r.plot.mzMin;
  r.list.mzMax = r.plot.mzMax;
  return r;
}

CompareRanges DisplayRangesOf(const CompareRanges& ranges, const CCompareResultViewProp& result) {
  CompareRanges r = ranges;
  // A shared lower intensity bound keeps the two displays comparable.
  const int32_t low = std::min(r.plot.intensityMin, r.list.intensityMin);
  r.plot.intensityMin = r.list.intensityMin = low;
  const int32_t threshold = result.limitOn ? result.threshold : -1;
  r.plot.labelThreshold = r.list.labelThreshold = threshold;
  return r;
}

}  // namespace tolvan
