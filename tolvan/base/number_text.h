#pragma once
// Numbers at the start of a text, read the way the C run time's strtol and strtod read
// them but independent of the process locale, and reals formatted as "%g".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

// Blanks, an optional sign, then decimal digits up to the first other character; values
// beyond 32 bits saturate. 0 when there are no digits. `used`, when given, receives the
// characters consumed (0 when there was no number).
int32_t ParseLeadingInt(std::string_view text, size_t* used = nullptr);

// The longest leading decimal number (blanks skipped; optional sign, fraction and
// exponent; no hexadecimal, infinities or NaNs). Overflow gives +-HUGE_VAL, a text
// without a number 0.
double ParseLeadingReal(std::string_view text, size_t* used = nullptr);

// "%g" in the C locale.
std::string FormatReal(double value);

}  // namespace tolvan
