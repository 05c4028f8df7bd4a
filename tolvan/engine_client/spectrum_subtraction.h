#pragma once
// The difference spectrum of two spectra: the second, scaled to the first at its base peak,
// taken away from the first, and what is left scaled to 998.

#include <cstdint>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

// The peaks of `a` less those of `b` scaled by r, the ratio of a's abundance at b's base peak
// (the last of equal largest) to that base peak. A peak of `a` with no peak of `b` at its m/z
// stays; one with a peak stays, less r times b's abundance, while anything is left. What is
// kept is scaled so that its largest is 998. Returns the factor applied: 998 over the largest
// kept abundance, 1 when `b` has no peaks, its base peak is not in `a` (a's peaks come back
// unchanged) or nothing is kept, and r when the largest kept abundance is 0.
double SubtractPeaks(std::vector<SpectrumPeak>& out, const std::vector<SpectrumPeak>& a,
                     const std::vector<SpectrumPeak>& b);

// A new spectrum "Subtraction: [A's name] - [B's name]" with the peaks of SubtractPeaks of `a`
// and `b`'s peaks moved by `mzShift`; `scale` receives the factor.
SpectrumRef MakeSubtractionSpectrum(double& scale, const SpectrumRef& a, const SpectrumRef& b, int32_t mzShift);

}  // namespace tolvan
