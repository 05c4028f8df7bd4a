// CAS registry numbers as text and back, and their check digit.

#include <string>

#include "corvash/corvash.h"
#include "corvash/wide_buffer.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string DecimalText(int32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  return digits;
}

}  // namespace

extern "C" {

CORVASH_API int32_t Cas2Str(int32_t cas, char16_t* out, int32_t outSize) {
  try {
    if (cas < 0) return corvash::detail::CopyToCaller(u"", out, outSize);
    std::u16string text = DecimalText(cas / 1000);
    text += u'-';
    text += static_cast<char16_t>(u'0' + cas % 1000 / 100);
    text += static_cast<char16_t>(u'0' + cas % 100 / 10);
    text += u'-';
    text += static_cast<char16_t>(u'0' + cas % 10);
    return corvash::detail::CopyToCaller(text, out, outSize);
  } catch (...) {
    return corvash::detail::CopyToCaller(u"", out, outSize);
  }
}

CORVASH_API int32_t Str2Cas(const char16_t* text) {
  if (text == nullptr) return 0;
  std::u16string_view view(text);
  while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
  while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
  if (view.empty()) return 0;
  if (view.front() == u'-') return -1;
  int64_t value = 0;
  for (char16_t c : view) {
    if (c == u'-') continue;
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) return -1;  // long digit runs are not CAS numbers
  }
  return static_cast<int32_t>(value);
}

CORVASH_API int32_t bIsCasCorrect(int32_t cas) {
  if (cas < 0) return 0;
  if (cas == 0) return 1;
  const int32_t checkDigit = cas % 10;
  int32_t rest = cas / 10;
  int64_t sum = 0;
  for (int32_t weight = 1; rest > 0; ++weight, rest /= 10) sum += static_cast<int64_t>(weight) * (rest % 10);
  return sum % 10 == checkDigit ? 1 : 0;
}

}  // extern "C"
