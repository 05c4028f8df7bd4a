/*
 * Reads numbers from the start of a text and formats reals, whatever locale the process has set.
 * Both parsers skip white space, accept one sign and stop at the first character that does not
 * fit. `used` receives the length read, white space included, or 0 when no number was found.
 */
#include "tolvan/base/number_text.h"

#include <locale.h>  // newlocale, strtod_l
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/ascii.h"

namespace tolvan {

int32_t ParseLeadingInt(std::string_view text, size_t* used) {
  if (used != nullptr) *used = 0;
  size_t i = 0;
  while (i < text.size() && platform::IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // A sign without a digit, as in "-x", is no number, and `used` stays 0.
  if (i >= text.size() || !platform::IsAsciiDigit(text[i])) return 0;
  // 2147483648, the magnitude of the smallest int32_t and one more than the largest.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  // Clamping at each step keeps the int64_t from overflowing however many digits follow; `used`
  // still counts them all.
  for (; i < text.size() && platform::IsAsciiDigit(text[i]); ++i)
    value = std::min(kLimit, value * 10 + (text[i] - '0'));
  if (used != nullptr) *used = i;
  // "-3000000000" gives -2147483648, while "3000000000" gives 2147483647 below.
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min(value, kLimit - 1));
}

double ParseLeadingReal(std::string_view text, size_t* used) {
  if (used != nullptr) *used = 0;
  size_t i = 0;
  while (i < text.size() && platform::IsAsciiSpace(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t mantissa = i;
  while (i < text.size() && platform::IsAsciiDigit(text[i])) ++i;
  size_t digits = i - mantissa;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && platform::IsAsciiDigit(text[i])) ++i;
    digits += i - fraction;
  }
  // Digits on one side of the point are enough: "5." and ".5" are numbers, "." is not.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // `e` looks ahead, and `i` follows only when the exponent has a digit: "2e+" gives 2 with
    // `used` 1.
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && platform::IsAsciiDigit(text[e])) {
      while (e < text.size() && platform::IsAsciiDigit(text[e])) ++e;
      i = e;
    }
  }
  // strtod in the C locale: overflow gives HUGE_VAL (which range checks reject), underflow 0.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // The copy supplies the terminating null that strtod_l needs and a view does not promise.
  const std::string number(text.substr(start, i - start));
  const double value = strtod_l(number.c_str(), nullptr, cLocale);
  if (used != nullptr) *used = i;
  return value;
}

std::string FormatReal(double value) {
  char buffer[64];
  // Six significant digits: 1234567 becomes "1.23457e+06". to_chars writes no terminating null, so
  // the string ends at `result.ptr`.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace tolvan
