#pragma once
// Which file a profile path writes to, and the exclusive lock that guards its
// read-modify-write (internal to platform/profile). The lock is a hidden file beside the
// written file; its identity (device and inode) names the profile inside a process, so
// every spelling of one file ("a/./x.ini", "a/b/../x.ini", a symbolic link to it, a path
// through a linked folder) meets the same lock and the same open batch.

#include <sys/types.h>

#include <compare>
#include <filesystem>
#include <optional>

namespace platform::profile_lock {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The file that writes to `profile` replace: a profile that is a symbolic link (or a chain
// of them) is written through to the file it names, also when that file does not exist yet.
// Only links of this user's or the superuser's are followed: the profile may lie in a folder
// others may write, where a link of theirs would lead its writes into any file of the
// user's. Such a link is the target itself, read as no profile and replaced when written.
std::filesystem::path WriteTarget(const std::filesystem::path& profile);
// Whether `target`, a WriteTarget, is such a link of another user's.
bool IsForeignLink(const std::filesystem::path& target);

// The identity of the lock of `profile`, or nullopt when its lock file does not exist (then
// no lock on it is held). Makes nothing.
std::optional<FileIdentity> LockIdentity(const std::filesystem::path& profile);

// Holds the exclusive lock of a profile for a read-modify-write, waiting for other holders.
// flock locks belong to an open file, so a second lock of the same file in this process
// waits for the first: callers look for an open batch by LockIdentity before they lock.
class ProfileLock {
 public:
  // `target` is the WriteTarget of the profile; the lock file is made when missing.
  explicit ProfileLock(const std::filesystem::path& target);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  // Valid when locked().
  FileIdentity identity() const { return identity_; }

 private:
  int fd_ = -1;
  FileIdentity identity_;
};

}  // namespace platform::profile_lock
