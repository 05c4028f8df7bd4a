#pragma once
// UTF-16 texts of the library's interface as QString.

#include <QString>

#include "platform/utf16.h"

namespace corvash {

// A NUL-terminated UTF-16 text; null reads as empty.
inline QString QStringFromUtf16(const char16_t* text) {
  const auto view = platform::Utf16View(text);
  return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

}  // namespace corvash
