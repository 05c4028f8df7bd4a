#include "tolvan/engine_client/option_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/codepage.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatRealG(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

double ParseLeadingReal(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  size_t start = pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const size_t digitsStart = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  bool anyDigit = pos > digitsStart;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const size_t fractionStart = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    anyDigit = anyDigit || pos > fractionStart;
  }
  if (!anyDigit) return 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    size_t exp = pos + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    const size_t expDigits = exp;
    while (exp < text.size() && IsDigit(text[exp])) ++exp;
    if (exp > expDigits) pos = exp;
  }
  std::string_view number = text.substr(start, pos - start);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) return 0;
  return ec == std::errc() && std::isfinite(value) ? value : 0;
}

int32_t ParseLeadingInt(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int64_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    value = std::min<int64_t>(value * 10 + (text[pos++] - '0'), int64_t{1} << 32);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool ScanInt(std::string_view text, size_t& pos, int32_t& value) {
  size_t p = pos;
  while (p < text.size() && IsBlank(text[p])) ++p;
  const size_t start = p;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  if (p == text.size() || !IsDigit(text[p])) return false;
  while (p < text.size() && IsDigit(text[p])) ++p;
  std::string_view number = text.substr(start, p - start);
  if (number.front() == '+') number.remove_prefix(1);
  int32_t parsed = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (ec != std::errc() || end != number.data() + number.size()) return false;
  value = parsed;
  pos = p;
  return true;
}

std::string LineBreaksTo(std::string_view text, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the "\n" follows
    if (text[i] == '\n') {
      out += separator;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ToLineBreaks(std::string_view text, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0) {
      out += '\n';
      i += separator.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

void AppendUtf16Unit(std::string& out, char16_t unit) {
  const auto c = static_cast<uint32_t>(unit);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    out += '?';
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char16_t FirstUtf16Unit(std::string_view text, size_t& length) {
  length = 0;
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    length = 1;
    return b0;
  }
  int n = b0 >= 0xE0 && b0 < 0xF0 ? 3 : (b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0);
  if (n == 0 || text.size() < static_cast<size_t>(n)) return 0;
  uint32_t c = b0 & (n == 2 ? 0x1F : 0x0F);
  for (int i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if ((n == 3 && c < 0x800) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  length = static_cast<size_t>(n);
  return static_cast<char16_t>(c);
}

char Utf16UnitToCp1252(char16_t unit) {
  std::string utf8;
  AppendUtf16Unit(utf8, unit);
  const std::string narrow = platform::Utf8ToCp1252Lossy(utf8);
  return narrow.size() == 1 ? narrow[0] : '?';
}
