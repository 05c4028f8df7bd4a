/*
 * Removes a folder's regular files whose names end in .HLM, in either case, unless the caller's
 * keep list names them. Errors are swallowed and nothing is reported back.
 */
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvash/corvash_links.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

constexpr std::string_view kHitListExtension = ".HLM";

bool IsHitListName(std::string_view name) {
  // Strictly longer, so a bare ".HLM" is no match and the substr start cannot wrap below zero.
  return name.size() > kHitListExtension.size() &&
         platform::EqualNoCase(name.substr(name.size() - kHitListExtension.size()), kHitListExtension);
}

}  // namespace

void DeleteHitListFiles(const char16_t* folder, const char16_t* const* keep, int32_t keepCount) {
  try {
    if (folder == nullptr) return;
    std::vector<std::string> kept;
    // A null keep list or a count of zero spares nothing.
    if (keep != nullptr) {
      for (int32_t i = 0; i < keepCount; ++i) {
        if (keep[i] != nullptr) kept.push_back(platform::Utf16ToUtf8(platform::Utf16View(keep[i])));
      }
    }
    namespace fs = std::filesystem;
    const fs::path path(platform::Utf16ToUtf8(platform::Utf16View(folder)));
    std::error_code ec;
    // The names are listed first, then deleted, so the listing never sees its own changes.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (!IsHitListName(name)) continue;
      bool keepIt = false;
      // Compared with the bare file name, so an entry that includes a folder spares nothing.
      for (const std::string& k : kept) keepIt = keepIt || platform::EqualNoCase(k, name);
      if (!keepIt) doomed.push_back(it->path());
    }
    // A file that cannot be removed does not stop the rest.
    for (const fs::path& file : doomed) fs::remove(file, ec);
  } catch (...) {
  }
}
