// The C interface of libulmetra.so: no exception leaves it.

#include <string>

#include "platform/utf16.h"
#include "ulmetra/folder_grant.h"
#include "ulmetra/ulmetra.h"

namespace {

int32_t Finish(const ulmetra::GrantResult& r, int32_t* detail) {
  if (detail != nullptr) *detail = r.detail;
  return r.result;
}

// A path with an unpaired surrogate names no file: converting it would name another one.
bool PairedSurrogates(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

int32_t Grant(const std::string& path, int32_t* detail) {
  try {
    return Finish(ulmetra::GrantFolderToGroup(path, ulmetra::GrantGroupName()), detail);
  } catch (...) {
    return Finish({-1, kUlmetraPathNotCopied}, detail);
  }
}

}  // namespace

ULMETRA_EXPORT int32_t SetPerm(const char16_t* path, int32_t* detail) {
  if (detail != nullptr) *detail = 0;
  if (path == nullptr || *path == u'\0') return Finish({-1, kUlmetraNoPath}, detail);
  const std::u16string_view wide = platform::Utf16View(path);
  if (!PairedSurrogates(wide)) return Finish({-1, kUlmetraPathNotCopied}, detail);
  std::string narrow;
  try {
    narrow = platform::Utf16ToUtf8(wide);
  } catch (...) {
    return Finish({-1, kUlmetraPathNotCopied}, detail);
  }
  return Grant(narrow, detail);
}

// File names are bytes on Linux: the narrow path is used as it is.
ULMETRA_EXPORT int32_t SetPermA(const char* path, int32_t* detail) {
  if (detail != nullptr) *detail = 0;
  if (path == nullptr || *path == '\0') return -1;
  return Grant(path, detail);
}

ULMETRA_EXPORT int32_t GetOsNumbers(int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
