/*
 * Formats printf arguments into a string of exactly the needed size, and reals with '.' as the
 * decimal point.
 */
#include "tolvan/search_windows/c_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tolvan {

std::string CFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Each vsnprintf uses up its va_list, so measuring needs its own copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra byte for the terminating null, cut off again below. Errors and empty results give
    // an empty string.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

std::string FormatRealC(const char* format, double value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::string text = CFormat(format, value);
#pragma GCC diagnostic pop
  const char* point = std::localeconv()->decimal_point;
  if (point != nullptr && std::strcmp(point, ".") != 0 && *point != '\0') {
    // With a comma locale, "3,14" becomes "3.14".
    const size_t at = text.find(point);
    if (at != std::string::npos) text = text.substr(0, at) + '.' + text.substr(at + std::strlen(point));
  }
  return text;
}

}  // namespace tolvan
