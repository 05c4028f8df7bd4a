/*
 * Finds a form of a file path that the engine can take: the path itself when it converts,
 * otherwise a symbolic link whose name comes from a hash of the path. A repeated call for the same
 * path text arrives at the same link and keeps it or aims it again. The common name prefix lets
 * the clean-up pick these links out of the folder.
 */
#include "tolvan/engine_client/engine_readable_path.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/ascii.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_request_fields.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxLinkExtension = 8;  // ".msp", ".jdx", ".sdf", ...
constexpr std::string_view kLinkPrefix = "ImportLink-";

// FNV-1a over the path's bytes: the same path gives the same link in every run.
uint64_t PathHash(const std::string& path) {
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string LinkExtension(const fs::path& file) {
  const std::string extension = file.extension().string();
  // The limit counts the dot. An extension that fails here or below is dropped whole, never cut,
  // so the link then has none.
  if (extension.size() > kMaxLinkExtension) return {};
  for (const char c : extension) {
    if (!platform::IsAsciiAlnum(c) && c != '.') return {};
  }
  return extension;
}

// Makes `link` name `target`, leaving a link that already does as it is.
bool AimLink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target && !error) return true;
  // Removes the link itself, not the file it names; creating a link fails while its name is taken.
  fs::remove(link, error);
  error.clear();
  fs::create_symlink(target, link, error);
  return !error;
}

}  // namespace

std::optional<std::string> EngineReadablePath(const std::string& path, const fs::path& linkFolder) {
  if (EnginePath(path, kEnginePathMax)) return path;
  std::error_code error;
  // A relative target would be looked up from the link's own folder, so it is made absolute first.
  const fs::path target = fs::absolute(fs::path(path), error);
  char name[32];
  std::snprintf(name, sizeof name, "%s%016llx", kLinkPrefix.data(), static_cast<unsigned long long>(PathHash(path)));
  const fs::path link = linkFolder / (name + LinkExtension(target));
  if (!error && EnginePath(link.string(), kEnginePathMax) && AimLink(link, target)) return link.string();
  ShowMessage(kMsgPathNotForEngine, path);
  return std::nullopt;
}

void RemoveEngineReadableLinks(const fs::path& linkFolder) {
  std::error_code error;
  for (fs::directory_iterator it(linkFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // Both tests must hold: an ordinary file that happens to bear the prefix stays.
    if (it->path().filename().string().starts_with(kLinkPrefix) && it->is_symlink(ignored)) fs::remove(it->path(), ignored);
  }
}

}  // namespace tolvan
