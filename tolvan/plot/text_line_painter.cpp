/*
 * Draws the lines of a compound text on a canvas, top down, choosing the way of drawing by the
 * marker found in each line. PaintTextLines works out how many whole lines fit and hands formula
 * lines to DrawFormulaLine and peak rows to DrawPeakTableLine, which cuts a row into cells of
 * equal pitch. Nothing is kept between calls: the returned count is what a caller adds to its
 * first line to go on.
 */
#include "tolvan/plot/text_line_painter.h"

#include <algorithm>
#include <string_view>

namespace tolvan {

using canvas::HAlign;
using canvas::Rect;
using canvas::VAlign;

namespace {

// One cell: a tab, the m/z text, a tab, the intensity text, the separator; each part
// right-aligned in its column, one line high.
void DrawPeakTableCell(canvas::Canvas& c, int x, int y, int lineHeight, int mzWidth, int intensityWidth,
                       int columnPitch, std::string_view cell) {
  std::string_view rest = cell;
  if (!rest.empty() && rest.front() == '\t') rest.remove_prefix(1);
  const size_t tab = rest.find('\t');
  // Without a tab, find gives npos, so the whole rest is the m/z text and the other two parts stay
  // empty.
  const std::string_view mz = rest.substr(0, tab);
  std::string_view intensity;
  std::string_view separator;
  if (tab != std::string_view::npos) {
    std::string_view after = rest.substr(tab + 1);
    const size_t sep = after.find(kPeakColumnSeparator);
    intensity = after.substr(0, sep);
    if (sep != std::string_view::npos) separator = after.substr(sep);
  }
  c.DrawTextInBox(Rect{x, y, x + mzWidth, y + lineHeight}, mz, HAlign::kRight, VAlign::kTop);
  c.DrawTextInBox(Rect{x + mzWidth, y, x + mzWidth + intensityWidth, y + lineHeight}, intensity, HAlign::kRight,
                  VAlign::kTop);
  if (!separator.empty()) {
    c.DrawTextInBox(Rect{x + mzWidth + intensityWidth, y, x + columnPitch, y + lineHeight}, separator,
                    HAlign::kRight, VAlign::kTop);
  }
}

}  // namespace

void DrawFormulaLine(const std::string& line, canvas::Canvas& c, int x, int y, int lift) {
  const size_t feed = line.find('\f');
  // Without a form feed this is the whole line, drawn plain. For "Formula: \fC6H6" it is "Formula:
  // "; then C and H are drawn at y and each 6 at y + lift.
  const std::string head = line.substr(0, feed);
  c.DrawText(x, y, head, HAlign::kLeft, VAlign::kTop);
  int at = x + c.TextExtent(head).width;
  if (feed == std::string::npos) return;
  for (size_t i = feed + 1; i < line.size();) {
    // One UTF-8 character at a time.
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    const std::string ch = line.substr(i, n);
    const bool digit = ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
    c.DrawText(at, digit ? y + lift : y, ch, HAlign::kLeft, VAlign::kTop);
    at += c.TextExtent(ch).width;
    i += n;
  }
}

void DrawPeakTableLine(canvas::Canvas& c, int x, int y, int lineHeight, int mzWidth, int intensityWidth,
                       int columnPitch, const std::string& line) {
  size_t at = line.find_first_not_of('\r');
  if (at == std::string::npos) return;
  const std::string_view text(line);
  const size_t sepLength = std::string_view(kPeakColumnSeparator).size();
  while (at < text.size()) {
    const size_t sep = text.find(kPeakColumnSeparator, at);
    // The separator stays with the cell before it: "\t41\t12 |\t43\t99" is cut into "\t41\t12 |"
    // and "\t43\t99". A row that ends in a separator leaves at equal to the size, which ends the
    // loop without an empty cell.
    const size_t end = sep == std::string_view::npos ? text.size() : sep + sepLength;
    DrawPeakTableCell(c, x, y, lineHeight, mzWidth, intensityWidth, columnPitch, text.substr(at, end - at));
    if (sep == std::string_view::npos) break;
    at = end;
    x += columnPitch;
  }
}

int PaintTextLines(const Rect& rect, canvas::Canvas& c, int mzWidth, int intensityWidth, int columnPitch,
                   const std::vector<std::string>& lines, int firstLine) {
  const int count = static_cast<int>(lines.size());
  if (count == 0 || firstLine < 0 || firstLine >= count) return 0;
  const canvas::FontMetrics m = c.Metrics();
  // At least 1, because the height is a divisor just below.
  const int lineHeight = std::max(m.height + m.descent, 1);
  // Only whole lines count: a height of 100 with lines of 15 gives 6. A caller that computes page
  // counts must divide by the same line height.
  const int last = std::min(firstLine + rect.Height() / lineHeight, count);
  int y = rect.top;
  for (int i = firstLine; i < last; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    // The form feed is tested first, so a line with both markers is drawn as a formula.
    if (line.find('\f') != std::string::npos) {
      DrawFormulaLine(line, c, rect.left, y, m.descent);
    } else if (line.find('\r') != std::string::npos) {
      DrawPeakTableLine(c, rect.left, y, lineHeight, mzWidth, intensityWidth, columnPitch, line);
    } else {
      c.DrawText(rect.left, y, line, HAlign::kLeft, VAlign::kTop);
    }
    y += lineHeight;
  }
  // A rectangle of negative height puts last below firstLine; the caller then gets 0.
  return std::max(last - firstLine, 0);
}

}  // namespace tolvan
