#pragma once
// UTF-16 texts at library interfaces that are specified in UTF-16 (char16_t).

#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 sequences become U+FFFD, one per byte.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// A NUL-terminated UTF-16 text (null reads as empty).
std::u16string_view Utf16View(const char16_t* text);

}  // namespace platform
