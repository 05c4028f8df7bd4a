#pragma once
// The plain picture of the spectrum pane until the full spectrum view is built: the peaks of
// slot 0 as sticks on an m/z axis with rounded ticks, the peaks the formula does not explain
// in red, the strongest peaks labelled with their m/z.

#include <functional>

#include "brenzik/document/doc_spectrum.h"
#include "common/canvas/canvas.h"

namespace brenzik {

inline constexpr char kNoSpectrumText[] = "No spectrum";
inline constexpr canvas::Color kUnexplainedPeakColor = canvas::Rgb(255, 0, 0);

// Draws into `box`; `unexplained` marks peaks in red (may be null). `decimals`: m/z label digits.
void DrawSpectrumSketch(canvas::Canvas& c, const canvas::Rect& box, const DocSpectrum& spectrum, int decimals,
                        const std::function<bool(double mz)>& unexplained);

}  // namespace brenzik
