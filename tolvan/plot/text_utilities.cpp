/*
 * Breaks, parses and measures text for the information views and reports. WrapText builds lines
 * from the units FindWrapPoint delimits and marks each break with InsertLineBreak;
 * ParseNumberRange reads identifier ranges strictly. MeasurePeakColumnWidths and AddSeparatorWidth
 * together give the column pitch of a peak table. Widths come from the canvas's current font, so
 * the same font must be selected when the text is drawn.
 */
#include "tolvan/plot/text_utilities.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "tolvan/plot/text_line_painter.h"

namespace tolvan {

// Starting at 1 makes the result at least 1 for text that is not empty, which WrapText needs to
// advance. "2-propanol" gives 1, and the remaining "-propanol" gives 9, as its leading dash is not
// tested as a break.
int FindWrapPoint(std::string_view text) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (std::string_view(" ([-").find(text[i]) != std::string_view::npos) return static_cast<int>(i);
    if (std::string_view(".,)]*").find(text[i - 1]) != std::string_view::npos) return static_cast<int>(i);
  }
  return static_cast<int>(text.size());
}

int InsertLineBreak(int position, std::string& text) {
  const size_t at = static_cast<size_t>(std::clamp(position, 0, static_cast<int>(text.size())));
  text.insert(at, 1, '\n');
  return static_cast<int>(text.size());
}

void WrapText(const canvas::Canvas& c, int width, std::string& text) {
  size_t p = 0;
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size()) {
      const size_t next = end + static_cast<size_t>(FindWrapPoint(std::string_view(text).substr(end)));
      // The line is measured from its start up to the candidate break, not as a sum of unit
      // widths. With characters 1 wide and a width of 6, "acetic acid" becomes "acetic\n acid":
      // the blank stays and opens the next line.
      if (c.TextExtent(std::string_view(text).substr(p, next - p)).width > width) break;
      end = next;
    }
    if (end == p) return;  // not even the first unit fits: the rest stays on one line
    if (end >= text.size()) return;
    InsertLineBreak(static_cast<int>(end), text);
    // Steps over the line feed just inserted, so that it is not measured with the next line.
    p = end + 1;
  }
}

int AddSeparatorWidth(const canvas::Canvas& c, int a, int b) {
  return a + b + c.TextExtent(kPeakColumnSeparator).width;
}

bool HasFEqualsPrefix(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'f' || text[0] == 'F') && text[1] == '=';
}

namespace {

// The whole text, blanks around it allowed, as a number of digits that fits an int.
std::optional<int> WholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The first character must be a digit because from_chars would accept a minus sign; "1--5" is
  // refused here.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool ParseNumberRange(std::string_view text, int& second, int& first) {
  second = 0;
  first = 0;
  if (HasFEqualsPrefix(text)) return true;
  // A number that overflows, or text after it, is refused: read as far as it goes it would
  // name another identifier.
  const size_t dash = text.find('-');
  // Without a dash this takes the whole text. "1-" fails further down, on its empty second half,
  // with first already set; the outputs count only when the result is true.
  const std::optional<int> low = WholeNumber(text.substr(0, dash));
  if (!low) return false;
  first = *low;
  if (dash != std::string_view::npos) {
    const std::optional<int> high = WholeNumber(text.substr(dash + 1));
    if (!high) return false;
    second = *high;
  }
  if (first <= 0) return false;
  return dash == std::string_view::npos || second >= first;
}

void SplitAtTabs(std::string_view text, std::vector<std::string>& fields) {
  // The fields are emptied first, so text must not be a view into one of them.
  fields.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t tab = text.find('\t', at);
    if (tab == std::string_view::npos) {
      fields.emplace_back(text.substr(at));
      break;
    }
    // Empty fields between tabs are kept: "a\t\tb\t" gives "a", "" and "b".
    fields.emplace_back(text.substr(at, tab - at));
    at = tab + 1;
  }
}

PeakColumnWidths MeasurePeakColumnWidths(const std::vector<PeakAnnotation>& texts, const canvas::Canvas& c) {
  size_t mz = 4, intensity = 3;
  for (const PeakAnnotation& t : texts) {
    mz = std::max(mz, t.mz.size());
    intensity = std::max(intensity, t.abundance.size());
  }
  return PeakColumnWidths{c.TextExtent(std::string(mz, '0') + " ").width,
                          c.TextExtent(std::string(intensity, '0') + " ").width};
}

}  // namespace tolvan
