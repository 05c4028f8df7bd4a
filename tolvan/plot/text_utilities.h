#pragma once
// Text routines the compound information text, the text views and the printed reports
// share: line breaking to a width (line feeds inserted at word and punctuation breaks),
// tab-separated fields, and the widths of the peak-table columns.

#include <string>
#include <string_view>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

// The length of the first unit a line may end after: a break before any of " ([-" or after
// any of ".,)]*", never at position 0; the whole text when there is none.
int FindWrapPoint(std::string_view text);
// Inserts a line feed at `position` (limited to the text); returns the new length.
int InsertLineBreak(int position, std::string& text);
// Breaks `text` into lines that fit `width` in the canvas's current font by inserting line
// feeds; nothing is removed. A unit wider than the width stays on its line with the rest.
void WrapText(const canvas::Canvas& c, int width, std::string& text);

// a + b + the width of the column separator " |".
int AddSeparatorWidth(const canvas::Canvas& c, int a, int b);

// True when the text, upper-cased, begins with "F=".
bool HasFEqualsPrefix(std::string_view text);
// Identifier ranges such as "1" or "1-5": true for an "F=" text (both 0); otherwise `first`
// is the number before the "-" and `second` the one after it (0 without one). False when
// either is not wholly digits (blanks around allowed) that fit an int, when first is not
// above 0 or second is below first.
bool ParseNumberRange(std::string_view text, int& second, int& first);

// The tab-separated fields of `text`; a final empty field after a last tab is left out.
void SplitAtTabs(std::string_view text, std::vector<std::string>& fields);

struct PeakColumnWidths {
  int mz = 0;
  int intensity = 0;
};
// Room for the longest m/z text (at least 4 characters) and the longest intensity text (at
// least 3), measured as that many zeros and a blank.
PeakColumnWidths MeasurePeakColumnWidths(const std::vector<PeakAnnotation>& texts, const canvas::Canvas& c);

}  // namespace tolvan
