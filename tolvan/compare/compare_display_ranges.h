#pragma once
// The m/z windows of the Compare window: one for the reference plot and one for the list,
// chosen by the window's m/z range settings from the reference and the current entry; with
// "Scale" 2 ("Min/max of all spectra") wide enough for every listed spectrum, so that
// stepping through the list keeps one scale. A zoom the user made stays until it is reset.

#include "tolvan/compare/compare_document.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/window_layouts.h"

namespace tolvan {

struct CompareRanges {
  PlotRange plot;  // the reference
  PlotRange list;  // the current entry and every row of the list
};

// `current` is the current entry's index (-1 none); `shown` the plot range on screen now.
CompareRanges ComputeCompareRanges(const CompareDocument& document, int current, const CompareLayout& layout,
                                   const PlotRange& shown, bool resetZoom, const MwEstimator& estimate = {});

// What the result displays draw with: both ranges, the smaller intensity minimum in both,
// and the label threshold of the "Compare Result" set.
CompareRanges DisplayRangesOf(const CompareRanges& ranges, const CCompareResultViewProp& result);

}  // namespace tolvan
