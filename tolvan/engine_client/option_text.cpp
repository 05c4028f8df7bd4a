/*
 * Reads and writes the small values of the option records, leaving decoding and encoding to the
 * platform helpers and adding the rules for what counts as a number and what replaces a character
 * without a valid form.
 */
#include "tolvan/engine_client/option_text.h"

#include <charconv>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

bool ScanInt(std::string_view text, size_t& pos, int32_t& value) {
  size_t p = pos;
  while (p < text.size() && platform::IsAsciiSpace(text[p])) ++p;
  const size_t start = p;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  if (p == text.size() || !platform::IsAsciiDigit(text[p])) return false;
  while (p < text.size() && platform::IsAsciiDigit(text[p])) ++p;
  std::string_view number = text.substr(start, p - start);
  // from_chars takes a minus but not a plus, so the plus is cut off; "  +42;" read from 0 gives 42
  // and leaves `pos` at 5.
  if (number.front() == '+') number.remove_prefix(1);
  int32_t parsed = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // A value such as 2147483648 fails here, with `pos` and `value` still untouched.
  if (ec != std::errc() || end != number.data() + number.size()) return false;
  value = parsed;
  pos = p;
  return true;
}

std::string LineBreaksTo(std::string_view text, std::string_view separator) {
  return record_fields::StoredText(text, separator);
}

std::string ToLineBreaks(std::string_view text, std::string_view separator) {
  return record_fields::LoadedText(text, separator);
}

void AppendUtf16Unit(std::string& out, char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) {
    out += '?';
  } else {
    platform::AppendUtf8(out, unit);
  }
}

char16_t FirstUtf16Unit(std::string_view text, size_t& length) {
  length = 0;
  if (text.empty()) return 0;
  size_t i = 0;
  const long codePoint = platform::DecodeUtf8At(text, i);
  if (codePoint < 0 || codePoint > 0xFFFF) return 0;
  // Only the first character is decoded; for the euro sign `length` is 3. A zero length marks
  // failure.
  length = i;
  return static_cast<char16_t>(codePoint);
}

char Utf16UnitToCp1252(char16_t unit) {
  std::string utf8;
  AppendUtf16Unit(utf8, unit);
  const std::string narrow = platform::Utf8ToCp1252Lossy(utf8);
  return narrow.size() == 1 ? narrow[0] : '?';
}

}  // namespace tolvan
