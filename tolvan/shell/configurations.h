#pragma once
// Saved configurations: a configuration is a copy of the profile under a name the user
// picks; restoring one copies it back over the profile. A file is a configuration when its
// "MAIN" section says "Program=Tolvan" (in any case). Copies go through a temporary file in
// the target's folder and a rename, so a failed copy leaves the old file as it was. The last
// six configurations used are kept in the profile, newest first.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace tolvan {

inline constexpr size_t kRecentConfigurationCount = 6;
inline constexpr const char* kRecentConfigurationSection = "Recent File List";

// Whether two paths name the same file (also when neither exists yet).
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` holds a configuration.
bool IsConfigurationFile(const std::filesystem::path& path);

// Replaces `to` by a copy of `from`; false (and `to` untouched) when `from` cannot be read
// or `to` cannot be replaced.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

enum class ConfigurationCopy {
  kCopied,
  kSameFile,          // the source is the profile itself: nothing to copy
  kMissing,           // message 4051
  kNotConfiguration,  // message 4050 with the path
  kCopyFailed,        // message 4051
};

// The first step of restoring a configuration: `source` replaces the profile.
ConfigurationCopy CopyConfigurationToProfile(const std::filesystem::path& source,
                                             const std::filesystem::path& profile);

// The recent-configurations list ("File1".."File6" of its section).
class RecentConfigurations {
 public:
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;
  // Puts the path first; an entry of the same file goes, the oldest beyond six too.
  void Add(const std::filesystem::path& path);
  // Removes the first entry naming the same file as `path`.
  void Remove(const std::filesystem::path& path);
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace tolvan
