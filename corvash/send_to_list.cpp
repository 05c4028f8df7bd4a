#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "corvash/corvash_links.h"
#include "corvash/library_strings.h"
#include "platform/files.h"
#include "platform/shared_folder.h"
#include "platform/utf16.h"

namespace {

// Lines are read in pieces of at most this many bytes, the line break included, so a
// longer line goes on as the next piece.
constexpr size_t kLinePieceBytes = 1023;
constexpr size_t kMaxFieldBytes = kSendToFieldSize - 1;
// Three lines fill the list; a larger file is no send-to list.
constexpr size_t kMaxSendToFileBytes = 1 << 20;

// The next piece of `text` from `pos`: through the line break, or kLinePieceBytes bytes.
std::string_view NextPiece(std::string_view text, size_t& pos) {
  const size_t end = text.find('\n', pos);
  size_t length = (end == std::string_view::npos ? text.size() : end + 1) - pos;
  if (length > kLinePieceBytes) length = kLinePieceBytes;
  const std::string_view piece = text.substr(pos, length);
  pos += length;
  return piece;
}

// The next double-quoted field of `line` from `pos`; nullopt when there is none, or when it
// is empty or too long for its slot.
std::optional<std::string_view> NextField(std::string_view line, size_t& pos) {
  const size_t open = line.find('"', pos);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  pos = close + 1;
  const std::string_view field = line.substr(open + 1, close - open - 1);
  if (field.empty() || field.size() > kMaxFieldBytes) return std::nullopt;
  return field;
}

void Store(char* slot, std::string_view field) {
  std::memcpy(slot, field.data(), field.size());
  slot[field.size()] = '\0';
}

}  // namespace

int32_t GetSendToStrings(const char16_t* folder, char* table) {
  try {
    if (folder == nullptr || table == nullptr) return 0;
    const std::string folderPath = platform::Utf16ToUtf8(platform::Utf16View(folder));
    const std::u16string_view fileName = corvash::LibraryString(corvash::kIdsAutoImportFile);
    const auto file = platform::FindFileNoCase(folderPath, platform::Utf16ToUtf8(fileName));
    if (!file) return 0;
    // Its programs run as this user with the arguments it gives: only a list that no one
    // else could have written is offered.
    std::string why;
    const auto read = platform::ReadOwnControlFile(*file, kMaxSendToFileBytes, platform::OtherWriters::kNone, &why);
    if (!read) {
      std::fprintf(stderr, "Send To: the list is not offered: %s\n", why.c_str());
      return 0;
    }
    const std::string* const text = &read->bytes;

    int32_t good = 0;
    size_t pos = 0;
    while (good < kSendToEntries && pos < text->size()) {
      const std::string_view line = NextPiece(*text, pos);
      char* const slots[3] = {table + good * kSendToFieldSize,
                              table + (kSendToEntries + good) * kSendToFieldSize,
                              table + (2 * kSendToEntries + good) * kSendToFieldSize};
      size_t at = 0;
      bool complete = true;
      for (int f = 0; f < 3 && complete; ++f) {
        const std::optional<std::string_view> field = NextField(line, at);
        if (!field || (f == 2 && field->find("%1") == std::string_view::npos)) {
          complete = false;
        } else {
          Store(slots[f], *field);
        }
      }
      if (!complete) break;
      ++good;
    }
    return good;
  } catch (...) {
    return 0;
  }
}
