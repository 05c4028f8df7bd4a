/*
 * Finds the file that a profile path writes to and guards it with a flock on a hidden file beside
 * it. ProfileLock takes the result of WriteTarget, while LockIdentity starts from the raw path and
 * neither creates nor locks anything. The lock file stays after release: removing it could leave
 * one process waiting on the old inode while another locks a new one.
 */
#include "platform/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::profile_lock {
namespace {

// As the kernel's limit on links followed in one path.
constexpr int kMaxLinkHops = 40;

// "a/x.ini" is guarded by "a/.x.ini.lock"; a lock on the profile itself would stay with the old
// inode when a write replaces the file.
std::filesystem::path LockPath(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".lock");
}

bool IsLinkOfUserOrSystem(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

}  // namespace

bool IsForeignLink(const std::filesystem::path& target) {
  struct stat st {};
  return ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::filesystem::path WriteTarget(const std::filesystem::path& profile) {
  std::filesystem::path target = profile;
  std::error_code ec;
  for (int hop = 0; hop < kMaxLinkHops && IsLinkOfUserOrSystem(target); ++hop) {
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    // A relative link counts from its own folder: "a/x.ini" pointing to "../b/y.ini" gives
    // "a/../b/y.ini".
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

std::optional<FileIdentity> LockIdentity(const std::filesystem::path& profile) {
  struct stat st {};
  if (::stat(LockPath(WriteTarget(profile)).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

ProfileLock::ProfileLock(const std::filesystem::path& target) {
  // Never through a link: one of another user's would make the lock file where it points.
  fd_ = ::open(LockPath(target).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
    identity_ = FileIdentity{st.st_dev, st.st_ino};
  } else if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
  }
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform::profile_lock
