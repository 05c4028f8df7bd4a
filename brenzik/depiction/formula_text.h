#pragma once
// A formula drawn with its counts lowered ("C6H12O6": the digits one descent below the
// letters), as the interpreter's panes and printouts show formulas.

#include <string_view>

#include "common/canvas/canvas.h"

namespace brenzik {

inline constexpr int kFontDescent = -999;  // use the current font's descent

// Draws `text` (up to its first NUL) with the letters' top at y - descent and the digit runs'
// top at y; returns the width drawn. An italic font overlaps the runs by its slant.
int DrawSubscriptFormula(canvas::Canvas& c, std::string_view text, int x, int y, int descent = kFontDescent);
// The same width, without drawing.
int MeasureFormulaText(canvas::Canvas& c, std::string_view text, int descent = kFontDescent);

}  // namespace brenzik
