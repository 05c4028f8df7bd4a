/*
 * Splits a formula into runs of digits and other characters, then walks them from left to right
 * adding up widths. Drawing and measuring share this walk, so a measured width equals the drawn
 * one.
 */
#include "brenzik/depiction/formula_text.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ascii.h"

namespace brenzik {
namespace {

using platform::IsAsciiDigit;

int Lay(canvas::Canvas& c, std::string_view text, int x, int y, int descent, bool draw) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return 0;
  const canvas::FontMetrics m = c.Metrics();
  if (descent == kFontDescent) descent = m.descent != 0 ? m.descent : m.height / 6;
  // Fonts here have no overhang: an italic run leans by a third of the height over its cell.
  int slant = 0;
  if (c.GetFont().italic && m.height > 0) {
    const int lean = m.height / 3;
    // The slant is the extra lean over one descent: height 24 and descent 6 give lean 8, 8 * 30 /
    // 24 = 10, so slant 2.
    slant = static_cast<int>(std::lround(static_cast<double>(lean) * (descent + m.height) / m.height)) - lean;
  }
  std::vector<std::string_view> runs;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && IsAsciiDigit(text[j]) == IsAsciiDigit(text[i])) ++j;
    runs.push_back(text.substr(i, j - i));
    i = j;
  }
  int width = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const bool digits = IsAsciiDigit(runs[r][0]);
    if (draw) c.DrawText(x + width, digits ? y : y - descent, runs[r]);
    width += c.TextExtent(runs[r]).width;
    // A lowered run moves left by the slant and the next raised run moves right again; nothing is
    // added after the last run.
    if (r + 1 < runs.size()) width += IsAsciiDigit(runs[r + 1][0]) ? -slant : slant;
  }
  return width;
}

}  // namespace

int DrawSubscriptFormula(canvas::Canvas& c, std::string_view text, int x, int y, int descent) {
  return Lay(c, text, x, y, descent, true);
}

int MeasureFormulaText(canvas::Canvas& c, std::string_view text, int descent) { return Lay(c, text, 0, 0, descent, false); }

}  // namespace brenzik
