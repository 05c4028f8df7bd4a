/*
 * Chooses between Windows-1252 and marked UTF-8 when a text is written, and tells the two apart
 * again by the mark and the validity of what follows it.
 */
#include "tolvan/base/app_code_page_text.h"

#include <optional>

#include "platform/codepage.h"

namespace tolvan {

namespace {

constexpr std::string_view kUtf8TextMark = "\xEF\xBB\xBF";

}  // namespace

std::string AppCodePageBytes(std::string_view utf8, size_t maxBytes) {
  // A text that would read as marked in Windows-1252 is marked too, so that it reads back.
  if (const std::optional<std::string> narrow = platform::Utf8ToCp1252(utf8);
      narrow && !std::string_view(*narrow).starts_with(kUtf8TextMark)) {
    return narrow->substr(0, maxBytes);
  }
  return MarkedUtf8Bytes(utf8, maxBytes);
}

std::string MarkedUtf8Bytes(std::string_view utf8, size_t maxBytes) {
  if (!platform::IsValidUtf8(utf8)) return platform::Utf8ToCp1252Lossy(utf8).substr(0, maxBytes);
  // The mark counts towards the limit: of 4095 bytes, 4092 are left for the text. A maxBytes below
  // 3 would wrap round to a huge size.
  return std::string(kUtf8TextMark) + std::string(platform::CutUtf8(utf8, maxBytes - kUtf8TextMark.size()));
}

bool IsMarkedUtf8(std::string_view bytes) {
  return bytes.starts_with(kUtf8TextMark) && platform::IsValidUtf8(bytes.substr(kUtf8TextMark.size()));
}

std::string AppCodePageText(std::string_view bytes) {
  if (IsMarkedUtf8(bytes)) return std::string(bytes.substr(kUtf8TextMark.size()));
  return platform::Cp1252ToUtf8(bytes);
}

}  // namespace tolvan
