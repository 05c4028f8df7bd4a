#pragma once
// Reading a decimal number from text, with std::from_chars's result to the bit.

#include <charconv>
#include <cstdint>

namespace formats {

namespace decimal_detail {
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr uint64_t kLargestExactInteger = uint64_t{1} << 53;
}  // namespace decimal_detail

// The number at `first` as std::from_chars (general format) reads it: same value, same end,
// same errors. Spectrum files are mostly plain decimals ("133.0648", "-12", "0.5"): those
// of at most 19 digits whose digits fit a double exactly are one exact integer divided by
// an exact power of ten, which the division rounds correctly; everything else (exponents,
// long digit strings, "inf") goes to std::from_chars.
inline std::from_chars_result ReadDecimal(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  while (p < last && static_cast<unsigned char>(*p - '0') < 10) {
    digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    ++count;
  }
  if (p < last && *p == '.') {
    ++p;
    while (p < last && static_cast<unsigned char>(*p - '0') < 10) {
      digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
      ++count;
      ++fraction;
    }
  }
  const bool exponent = p < last && (*p == 'e' || *p == 'E');
  if (count == 0 || count > 19 || exponent || fraction > 22 || digits > decimal_detail::kLargestExactInteger)
    return std::from_chars(first, last, value);
  const double magnitude = static_cast<double>(digits) / decimal_detail::kPowersOfTen[fraction];
  value = negative ? -magnitude : magnitude;
  return {p, std::errc()};
}

}  // namespace formats
