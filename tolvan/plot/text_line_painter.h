#pragma once
// Paints the plain lines of a compound information text into a rectangle, from a given
// first line, as many as fit: the text view scrolls and a printed page continues with the
// next line. Two kinds of line carry markers: a form feed (code 12) before a formula, whose
// digits are drawn lowered, and a carriage return (code 13) at the start of a peak-table
// row, whose cells are drawn in right-aligned columns.

#include <string>
#include <vector>

#include "common/canvas/canvas.h"

namespace tolvan {

// The separator between the cells of a peak-table row.
inline constexpr const char* kPeakColumnSeparator = " |";

// The number of lines drawn; 0 when `firstLine` is negative or not below the line count.
int PaintTextLines(const canvas::Rect& rect, canvas::Canvas& c, int mzWidth, int intensityWidth, int columnPitch,
                   const std::vector<std::string>& lines, int firstLine);

void DrawFormulaLine(const std::string& line, canvas::Canvas& c, int x, int y, int lift);
void DrawPeakTableLine(canvas::Canvas& c, int x, int y, int lineHeight, int mzWidth, int intensityWidth,
                       int columnPitch, const std::string& line);

}  // namespace tolvan
