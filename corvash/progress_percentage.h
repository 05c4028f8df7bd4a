#pragma once
// The percentage a progress window shows for a position in its range.

#include <cstdint>
#include <string>

namespace corvash {

// (position - minimum) * 100 / (maximum - minimum), truncated toward zero and computed
// wide enough for any 32-bit range; 0 for an empty range (minimum equal to maximum).
// Shown as it is at 100, else modulo 100 with the sign kept: 250 of 0..200 shows 25%,
// -20 of 0..200 shows -10%.
inline int32_t ProgressPercentage(int32_t position, int32_t minimum, int32_t maximum) {
  if (maximum == minimum) return 0;
  const int64_t p = (int64_t{position} - minimum) * 100 / (int64_t{maximum} - minimum);
  return static_cast<int32_t>(p == 100 ? p : p % 100);
}

inline std::string ProgressPercentageText(int32_t position, int32_t minimum, int32_t maximum) {
  return std::to_string(ProgressPercentage(position, minimum, maximum)) + "%";
}

}  // namespace corvash
