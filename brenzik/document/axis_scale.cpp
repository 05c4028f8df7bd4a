/*
 * Rounds a value range to an axis with even tick steps, and converts line endings when text is
 * read or written. Compute sets every field of the scale. Densify derives an extra tick count from
 * those fields and runs Compute again, so it needs an earlier Compute: the initial step of 0 can't
 * be divided by.
 */
#include "brenzik/document/axis_scale.h"

#include <algorithm>
#include <cmath>

namespace brenzik {

double AxisScale::NiceNumber(double x, bool round) {
  const int exponent = static_cast<int>(std::floor(std::log10(x)));
  const double power = std::pow(10.0, exponent);
  // The fraction lies from 1 to below 10, so one set of thresholds serves every magnitude.
  const double fraction = x / power;
  double nice;
  if (round)
    nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
  else
    nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
  return nice * power;
}

void AxisScale::Compute(double min, double max, int ticks) {
  if (!(max > min)) {
    // No width to divide: a unit range (or one proportional to the value) around the middle.
    const double middle = (min + max) / 2;
    const double half = std::max(0.5, std::fabs(middle) * 1e-6);
    min = middle - half;
    max = middle + half;
  }
  ticks = std::max(ticks, 2);
  minimum = min;
  maximum = max;
  tickCount = ticks;
  // For 0 to 97 with 5 ticks the range becomes 100, the step 100 / 4 = 25 is rounded to 20, and
  // the ticks run from 0 to 100.
  niceRange = NiceNumber(max - min, false);
  tickStep = NiceNumber(niceRange / (ticks - 1), true);
  firstTick = std::floor(min / tickStep) * tickStep;
  lastTick = std::ceil(max / tickStep) * tickStep;
  // A step of 0.2 needs one decimal; a step of 20 gives -1, raised to 0.
  const int decimals = -static_cast<int>(std::floor(std::log10(tickStep)));
  labelDecimals = std::max(decimals, 0);
}

bool AxisScale::Densify(int factor) {
  const int n = static_cast<int>((maximum - minimum) / tickStep);
  int extra;
  if (tickStep == std::floor(tickStep)) {
    extra = static_cast<int>(n * 0.5 * factor);
  } else {
    double leading = tickStep;
    while (static_cast<int>(leading) == 0) leading *= 10;
    // A step of 0.5 has the leading digit 5 and the divisor 2, so one tick is added for every two
    // steps.
    const int divisor = static_cast<int>(1 / (0.1 * leading));
    extra = divisor == 0 ? 0 : n / divisor;
  }
  if (extra == 0) return false;
  Compute(minimum, maximum, tickCount + extra);
  return true;
}

int ArchiveGetChar(std::istream& in) {
  const int c = in.get();
  return c == std::char_traits<char>::eof() ? -1 : c & 0xFF;
}

size_t ArchiveWriteText(std::string_view text, std::ostream& out) {
  size_t written = 0;
  for (char c : text) {
    if (c == '\n') {
      out.put('\r');
      ++written;
    }
    out.put(c);
    ++written;
  }
  return written;
}

std::optional<std::string> ArchiveReadLine(std::istream& in, int size) {
  if (size <= 0) return std::nullopt;
  std::string line;
  while (line.size() + 1 < static_cast<size_t>(size)) {
    const int c = ArchiveGetChar(in);
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') {
      // Only a "\r" directly before the "\n" goes; a lone one stays in the text.
      if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
      break;
    }
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace brenzik
