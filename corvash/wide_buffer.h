#pragma once
// Copies a library answer into a caller's UTF-16 buffer.

#include <cstdint>
#include <string_view>

namespace corvash::detail {

// Writes `text` and a terminator when all of it fits; otherwise an empty text (when the
// buffer has room for one) and 0. Returns the number of characters written.
inline int32_t CopyToCaller(std::u16string_view text, char16_t* out, int32_t outSize) {
  if (out == nullptr || outSize <= 0) return 0;
  if (text.size() >= static_cast<size_t>(outSize)) {
    out[0] = u'\0';
    return 0;
  }
  for (size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  out[text.size()] = u'\0';
  return static_cast<int32_t>(text.size());
}

}  // namespace corvash::detail
