/*
 * Converts CAS numbers between one integer and hyphenated text and tests the check digit. Parsing
 * checks only form and range, so a caller that needs a valid number passes the result on to the
 * check.
 */
#include "common/chem/cas_number.h"

#include "platform/ascii.h"

namespace chem {
namespace {

using platform::IsAsciiSpace;

}  // namespace

std::string CasToText(int32_t cas) {
  if (cas < 0) return {};
  std::string text = std::to_string(cas / 1000);
  text += '-';
  text += static_cast<char>('0' + cas % 1000 / 100);
  text += static_cast<char>('0' + cas % 100 / 10);
  text += '-';
  text += static_cast<char>('0' + cas % 10);
  return text;
}

int32_t TextToCas(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  if (text.front() == '-') return -1;
  int64_t value = 0;
  for (char c : text) {
    // Hyphens after the first character are skipped wherever they stand, so their places are not
    // checked.
    if (c == '-') continue;
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text.
    if (value > INT32_MAX) return -1;  // long digit runs are not CAS numbers
  }
  return static_cast<int32_t>(value);
}

bool IsCasCorrect(int32_t cas) {
  if (cas < 0) return false;
  if (cas == 0) return true;
  const int32_t checkDigit = cas % 10;
  int32_t rest = cas / 10;
  int64_t sum = 0;
  // For 7732-18-5: 8*1 + 1*2 + 2*3 + 3*4 + 7*5 + 7*6 = 105, and 105 % 10 is the check digit 5.
  for (int32_t weight = 1; rest > 0; ++weight, rest /= 10) sum += static_cast<int64_t>(weight) * (rest % 10);
  return sum % 10 == checkDigit;
}

}  // namespace chem
