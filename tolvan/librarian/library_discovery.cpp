/*
 * Converts zero-terminated UTF-16 text to UTF-8, joining surrogate pairs.
 */
#include "tolvan/librarian/library_discovery.h"

#include "platform/codepage.h"

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    char32_t cp = *p;
    // Reading p[1] stays in bounds: at worst it is the terminating zero.
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    platform::AppendUtf8(out, cp);
  }
  return out;
}
