#pragma once
// printf into a std::string, with the format checked by the compiler. Reals go through
// FormatRealC so that the decimal point is '.' whatever locale the program runs in.

#include <string>

namespace tolvan {

[[gnu::format(printf, 1, 2)]] std::string CFormat(const char* format, ...);

// One real formatted by `format` (a single real conversion such as "%4.2f") in the C locale.
std::string FormatRealC(const char* format, double value);

}  // namespace tolvan
