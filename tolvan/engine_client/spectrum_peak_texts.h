#pragma once
// The texts shown for a spectrum's peaks, and the m/z range they span.

#include <utility>
#include <vector>

#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

class SpectrumRef;

// One entry of three empty texts.
inline PeakAnnotation InitPeakText() { return PeakAnnotation{}; }

// The stored annotations when there are any; otherwise one entry per peak: the m/z and the
// abundance as integers ("Tr" for a zero abundance) and an empty annotation.
std::vector<PeakAnnotation> GetPeakTexts(const SpectrumRef& ref);

// (floor of the first entry's m/z, ceiling of the last entry's) over GetPeakTexts; (0, 0)
// when there are none. An m/z text that is not a number counts as 0.
std::pair<int, int> GetSpectrumMzRange(const SpectrumRef& ref);

}  // namespace tolvan
