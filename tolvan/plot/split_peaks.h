#pragma once
// The moved peaks of a hybrid comparison as the head-to-tail plot draws them: each part of a
// second-spectrum peak that the engine says moved becomes a SplitPeakEntry.

#include <vector>

#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/plot/spectrum_plot.h"

namespace tolvan {

// The split entries of `explanations` (the entries of a comparison, any kinds) for the
// second spectrum of peak list `secondPeaks` (GetPeakTexts). A move is taken only when its
// two entries stand together, its index names a peak of the list whose m/z is within half
// a unit of the m/z the engine gave for it (so a list other than the engine's splits
// nothing), its percentage is 1..100, its target m/z is a number above 0, and the
// percentages of that peak taken so far stay within 100; every other entry is left out.
std::vector<SplitPeakEntry> SplitPeaksOfExplanations(const std::vector<PeakExplanation>& explanations,
                                                     const std::vector<PeakAnnotation>& secondPeaks);

}  // namespace tolvan
