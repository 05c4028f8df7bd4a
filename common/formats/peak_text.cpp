/*
 * Reads m/z and abundance pairs from a line of text into a peak list. ParsePeakLine moves one
 * index through the line, with SkipSeparators and ReadNumber advancing it, and stops at the first
 * pair it cannot read, leaving the earlier pairs in the list. LooksLikePeakLine is a cheaper test
 * of the first characters, by which a header can be told from peak data.
 */
#include "common/formats/peak_text.h"

#include <charconv>
#include <cmath>

#include "common/formats/decimal_text.h"

namespace formats {
namespace {

bool IsPeakSeparator(char c) {
  // A comma separates, so "41,5" is m/z 41 with abundance 5, not 41.5.
  return c == ' ' || c == '\t' || c == ',' || c == ':' || c == ';' || c == '(' || c == ')' || c == '[' ||
         c == ']' || c == '\r';
}

void SkipSeparators(std::string_view s, size_t& i) {
  while (i < s.size() && IsPeakSeparator(s[i])) ++i;
}

// The number at s[i]; advances i past it. The text of the number is returned in `text`.
bool ReadNumber(std::string_view s, size_t& i, double& value, std::string_view& text) {
  // The text leaves out a leading plus: "+41.0" gives "41.0".
  size_t start = i;
  if (i < s.size() && s[i] == '+') ++start, ++i;
  auto [p, ec] = ReadDecimal(s.data() + i, s.data() + s.size(), value);
  if (ec != std::errc() || p == s.data() + i || !std::isfinite(value)) return false;
  const size_t end = static_cast<size_t>(p - s.data());
  // A number glued to letters ("12abc") is not a number.
  if (end < s.size() && !IsPeakSeparator(s[end]) && s[end] != '"') return false;
  text = s.substr(start, end - start);
  i = end;
  return true;
}

std::string Shorten(std::string_view s) {
  std::string out(s.substr(0, 40));
  // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative
  // and become '?'.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  if (s.size() > 40) out += "...";
  return out;
}

}  // namespace

bool LooksLikePeakLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size()) return false;
  if (line[i] >= '0' && line[i] <= '9') return true;
  // A sign or bracket does not count as a start here, although ParsePeakLine accepts both.
  return line[i] == '.' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9';
}

bool ParsePeakLine(std::string_view s, std::vector<ImportedPeak>& peaks, std::string& error) {
  size_t i = 0;
  SkipSeparators(s, i);
  while (i < s.size()) {
    // Read into its place in the list (the list keeps its room from item to item); a pair
    // that cannot be read is taken off again.
    ImportedPeak& peak = peaks.emplace_back();
    std::string_view mzText, abText;
    // Kept for the message, because ReadNumber may step over a plus before it fails.
    const size_t mzAt = i;
    if (!ReadNumber(s, i, peak.mz, mzText)) {
      peaks.pop_back();
      error = "\"" + Shorten(s.substr(mzAt)) + "\" is not an m/z value";
      return false;
    }
    SkipSeparators(s, i);
    if (i >= s.size()) {
      peaks.pop_back();
      error = "m/z " + std::string(mzText) + " has no abundance";
      return false;
    }
    const size_t abAt = i;
    if (!ReadNumber(s, i, peak.abundance, abText)) {
      peaks.pop_back();
      error = "\"" + Shorten(s.substr(abAt)) + "\" is not an abundance";
      return false;
    }
    if (peak.mz < 0 || peak.abundance < 0) {
      peaks.pop_back();
      error = "negative value in the pair " + std::string(mzText) + " " + std::string(abText);
      return false;
    }
    peak.mzText.assign(mzText);
    // Tells CalibratedPeaks that `mz` is already the value of `mzText`, which saves reading it
    // again when the text is kept as written.
    peak.mzReadFromText = true;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Only blanks and tabs were skipped, so a quote after another separator is not taken as this
    // pair's annotation.
    if (i < s.size() && s[i] == '"') {
      const size_t close = s.find('"', i + 1);
      // Without a closing quote the annotation runs to the end of the line.
      const size_t end = close == std::string_view::npos ? s.size() : close;
      peak.annotation.assign(s.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? s.size() : close + 1;
    }
    SkipSeparators(s, i);
  }
  return true;
}

}  // namespace formats
