/*
 * Copies configuration files over the profile and keeps the list of recently used ones. Both parts
 * rest on SameFilePath: it stops the profile from being copied onto itself, and it keeps one file
 * from taking two places in the list under different spellings. RecentConfigurations changes its
 * list in memory, and the changes reach the profile when Save is called.
 */
#include "tolvan/shell/configurations.h"

#include <algorithm>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"

namespace tolvan {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramSection = "MAIN";
constexpr const char* kProgramKey = "Program";
constexpr const char* kProgramName = "Tolvan";

// Resolves links in the part of the path that exists. If that fails, the path is made absolute and
// tidied as text, so there is still a name to compare.
fs::path Normalised(const fs::path& path) {
  std::error_code error;
  fs::path normal = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal() : normal;
}

std::string FileKey(size_t index) { return "File" + std::to_string(index + 1); }

}  // namespace

bool SameFilePath(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // fs::equivalent gives false on an error, such as a missing file, so such paths are compared by
  // their normalised names.
  if (fs::equivalent(a, b, error)) return true;
  return Normalised(a) == Normalised(b);
}

bool IsConfigurationFile(const fs::path& path) {
  const std::string program = platform::Profile(path).GetString(kProgramSection, kProgramKey, "");
  return platform::EqualNoCase(program, kProgramName);
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(from);
  return bytes && platform::WriteFileAtomically(to, *bytes);
}

ConfigurationCopy CopyConfigurationToProfile(const fs::path& source, const fs::path& profile) {
  if (SameFilePath(source, profile)) return ConfigurationCopy::kSameFile;
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return ConfigurationCopy::kMissing;
  if (!IsConfigurationFile(source)) return ConfigurationCopy::kNotConfiguration;
  return CopyFileAtomically(source, profile) ? ConfigurationCopy::kCopied : ConfigurationCopy::kCopyFailed;
}

void RecentConfigurations::Load(const platform::Profile& profile) {
  entries_.clear();
  // A gap closes up: with File1 and File3 set, the entries are saved as File1 and File2 the next
  // time.
  for (size_t i = 0; i < kRecentConfigurationCount; ++i) {
    std::string path = profile.GetString(kRecentConfigurationSection, FileKey(i), "");
    if (!path.empty()) entries_.push_back(std::move(path));
  }
}

bool RecentConfigurations::Save(platform::Profile& profile) const {
  bool ok = true;
  for (size_t i = 0; i < kRecentConfigurationCount; ++i) {
    const std::optional<std::string_view> value =
        i < entries_.size() ? std::optional<std::string_view>(entries_[i]) : std::nullopt;
    // The write stands before `&& ok`, so one failed key does not keep the others from being
    // written.
    ok = profile.WriteString(kRecentConfigurationSection, FileKey(i), value) && ok;
  }
  return ok;
}

void RecentConfigurations::Add(const fs::path& path) {
  // Erasing first means that adding a listed file moves it to the front. With six other entries
  // the list grows to seven, and the last is cut.
  std::erase_if(entries_, [&path](const std::string& entry) { return SameFilePath(entry, path); });
  entries_.insert(entries_.begin(), Normalised(path).string());
  if (entries_.size() > kRecentConfigurationCount) entries_.resize(kRecentConfigurationCount);
}

void RecentConfigurations::Remove(const fs::path& path) {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&path](const std::string& entry) { return SameFilePath(entry, path); });
  if (it != entries_.end()) entries_.erase(it);
}

}  // namespace tolvan
