/*
 * Edits number texts, registry numbers and history lists without keeping any state between calls.
 * Decimal texts are rounded and trimmed as characters, not through floating point, so the digits
 * shown are exactly those of the source. TrimNumberBeforeBlank hands its number part to
 * TrimTrailingZeros, so both follow the same rule for zeros and points.
 */
#include "brenzik/document/text_utilities.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/chem/cas_number.h"

namespace brenzik {

std::optional<std::string> RoundNumberText(std::string_view source, int decimals, bool strict) {
  std::string text(source);
  if (strict) {
    if (decimals < 0) return std::nullopt;
    bool point = false;
    for (char c : text) {
      if (c >= '0' && c <= '9') continue;
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      return std::nullopt;
    }
  }
  const size_t dot = text.find('.');
  // From here on the text has a point and at least one character more than it keeps.
  if (text.size() <= 1 || dot == std::string::npos || decimals < 0) return text;
  if (text.size() - dot - 1 <= static_cast<size_t>(decimals)) return text;
  // Only the first dropped digit decides; the cut text always has one because of the length test
  // above.
  const bool up = text[dot + 1 + static_cast<size_t>(decimals)] > '4';
  text.resize(dot + 1 + static_cast<size_t>(decimals));
  if (up) {
    size_t i = text.size();
    bool carry = true;
    // The carry runs leftwards over nines and steps across the point: "9.996" to 2 is cut to
    // "9.99" and becomes "0.00" with the carry left over.
    while (carry && i-- > 0) {
      if (text[i] == '.') continue;
      if (text[i] < '0' || text[i] > '9') break;
      if (text[i] == '9') {
        text[i] = '0';
      } else {
        ++text[i];
        carry = false;
      }
    }
    // A carry out of the first digit adds a place, so "0.00" becomes "10.00".
    if (carry) text.insert(text.begin(), '1');
  }
  // The cut keeps the point, which a whole number must not show.
  if (decimals == 0 && !text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string TrimTrailingZeros(std::string text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  size_t keep = text.find_last_not_of("0 ");
  if (keep == std::string::npos || keep < point) keep = point;
  // For "12.500" the 5 is the last character kept; for "12.000" the search stops at the point,
  // which is dropped too.
  text.resize(keep == point ? point : keep + 1);
  return text;
}

std::string TrimNumberBeforeBlank(const std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  // The search starts at the point, so blanks ahead of the number do not end it.
  const size_t blank = text.find(' ', point);
  if (blank == std::string::npos) return text;
  return TrimTrailingZeros(text.substr(0, blank)) + text.substr(blank);
}

std::string FormatCasNumber(long cas) {
  // The upper bound keeps the narrowing to 32 bits exact where long is wider.
  if (cas <= 0 || cas > INT32_MAX) return "N/A";
  return chem::CasToText(static_cast<int32_t>(cas));
}

bool IsBlankText(std::string_view text) {
  // The cast matters: isalnum is undefined for negative char values, which accented bytes can be.
  // An empty text counts as blank.
  return std::none_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string TrimText(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

size_t PushHistoryItem(std::vector<std::string>& list, const std::string& text, const std::string* alternate) {
  constexpr size_t kMaxHistory = 20;
  // Entries move during the erasure, so neither text nor alternate may refer to an element of the
  // list itself.
  std::erase(list, text);
  if (alternate != nullptr) std::erase(list, *alternate);
  list.insert(list.begin(), text);
  if (list.size() > kMaxHistory) list.resize(kMaxHistory);
  return list.size();
}

}  // namespace brenzik
