#include "ulmetra/folder_grant.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ulmetra/ulmetra.h"

namespace ulmetra {
namespace {

int32_t ErrorResult(int error) {
  if (error <= 0) return error;
  return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

GrantResult Failure(int32_t detail, int error) { return {ErrorResult(error), detail}; }

// An object of the tree, opened without following a symbolic link; the ACL calls reach it
// through its /proc path, which names exactly this object.
class OpenObject {
 public:
  OpenObject(int dirFd, const char* name) {
    fd_ = openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0 && fstat(fd_, &stat_) != 0) Close();
  }
  ~OpenObject() { Close(); }
  OpenObject(const OpenObject&) = delete;
  OpenObject& operator=(const OpenObject&) = delete;

  bool ok() const { return fd_ >= 0; }
  const struct stat& stat() const { return stat_; }
  bool IsFolder() const { return S_ISDIR(stat_.st_mode); }
  std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  struct stat stat_ {};
};

class Acl {
 public:
  explicit Acl(acl_t acl) : acl_(acl) {}
  ~Acl() {
    if (acl_ != nullptr) acl_free(acl_);
  }
  Acl(const Acl&) = delete;
  Acl& operator=(const Acl&) = delete;
  acl_t& get() { return acl_; }
  explicit operator bool() const { return acl_ != nullptr; }

 private:
  acl_t acl_;
};

// Read, write, and execute when `execute`.
bool HasPerms(acl_entry_t entry, bool execute) {
  acl_permset_t perms;
  if (acl_get_permset(entry, &perms) != 0) return false;
  return acl_get_perm(perms, ACL_READ) == 1 && acl_get_perm(perms, ACL_WRITE) == 1 &&
         (!execute || acl_get_perm(perms, ACL_EXECUTE) == 1);
}

acl_entry_t FindEntry(acl_t acl, acl_tag_t tag, gid_t group) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t t;
    if (acl_get_tag_type(entry, &t) != 0 || t != tag) continue;
    if (tag != ACL_GROUP) return entry;
    auto* qualifier = static_cast<gid_t*>(acl_get_qualifier(entry));
    const bool match = qualifier != nullptr && *qualifier == group;
    acl_free(qualifier);
    if (match) return entry;
  }
  return nullptr;
}

// The group's entry and the mask both allow what the grant gives.
bool Granted(acl_t acl, gid_t group, bool execute) {
  const acl_entry_t entry = FindEntry(acl, ACL_GROUP, group);
  const acl_entry_t mask = FindEntry(acl, ACL_MASK, 0);
  return entry != nullptr && mask != nullptr && HasPerms(entry, execute) && HasPerms(mask, execute);
}

// Adds the group's rights to the ACL (keeping what the entry gave before) and widens the mask
// to every group-class entry, as a mask that hides the grant would deny it.
bool AddGrant(acl_t& acl, gid_t group, bool execute) {
  acl_entry_t entry = FindEntry(acl, ACL_GROUP, group);
  if (entry == nullptr) {
    if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, ACL_GROUP) != 0 ||
        acl_set_qualifier(entry, &group) != 0)
      return false;
  }
  acl_permset_t perms;
  if (acl_get_permset(entry, &perms) != 0 || acl_add_perm(perms, ACL_READ) != 0 || acl_add_perm(perms, ACL_WRITE) != 0 ||
      (execute && acl_add_perm(perms, ACL_EXECUTE) != 0) || acl_set_permset(entry, perms) != 0)
    return false;
  return acl_calc_mask(&acl) == 0;
}

// Whether the object already carries the grant; -1 with errno when its ACL cannot be read.
int HasGrant(const OpenObject& object, gid_t group) {
  const bool execute = object.IsFolder() || (object.stat().st_mode & 0111) != 0;
  Acl access(acl_get_file(object.ProcPath().c_str(), ACL_TYPE_ACCESS));
  if (!access) return -1;
  if (!Granted(access.get(), group, execute)) return 0;
  if (!object.IsFolder()) return 1;
  Acl defaults(acl_get_file(object.ProcPath().c_str(), ACL_TYPE_DEFAULT));
  if (!defaults) return -1;
  return Granted(defaults.get(), group, true) ? 1 : 0;
}

// Grants on one object; false with errno set.
bool GrantObject(const OpenObject& object, gid_t group) {
  const std::string path = object.ProcPath();
  const bool execute = object.IsFolder() || (object.stat().st_mode & 0111) != 0;
  Acl access(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!access) return false;
  if (!Granted(access.get(), group, execute)) {
    if (!AddGrant(access.get(), group, execute) || acl_set_file(path.c_str(), ACL_TYPE_ACCESS, access.get()) != 0)
      return false;
  }
  if (!object.IsFolder()) return true;
  Acl defaults(acl_get_file(path.c_str(), ACL_TYPE_DEFAULT));
  if (!defaults) return false;
  if (Granted(defaults.get(), group, true)) return true;
  if (acl_entries(defaults.get()) == 0) {
    // Default entries start from the folder's own owner, group and other rights.
    acl_t copy = acl_dup(access.get());
    if (copy == nullptr) return false;
    acl_free(defaults.get());
    defaults.get() = copy;
  }
  return AddGrant(defaults.get(), group, true) && acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, defaults.get()) == 0;
}

// Grants on everything below an open folder, depth first; symbolic links, other file systems
// and objects that are neither folders nor regular files are left alone. False with errno.
bool GrantBelow(int folderFd, dev_t device, gid_t group) {
  const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return false;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return false;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int readError = errno;
  const int fd = dirfd(dir);
  bool ok = readError == 0;
  for (const std::string& name : names) {
    if (!ok) break;
    const OpenObject child(fd, name.c_str());
    if (!child.ok()) {
      ok = errno == ENOENT;  // removed meanwhile
      continue;
    }
    if (child.stat().st_dev != device || !(S_ISREG(child.stat().st_mode) || child.IsFolder())) continue;
    if (!GrantObject(child, group)) {
      ok = false;
      break;
    }
    if (!child.IsFolder()) continue;
    const int childFd = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (childFd < 0) {
      ok = false;
      break;
    }
    struct stat again {};
    // The folder must still be the object granted above.
    ok = fstat(childFd, &again) == 0 && again.st_ino == child.stat().st_ino && again.st_dev == device &&
         GrantBelow(childFd, device, group);
    const int saved = errno;
    ::close(childFd);
    errno = saved;
  }
  const int saved = errno;
  closedir(dir);
  errno = ok ? 0 : (readError != 0 ? readError : saved);
  return ok;
}

// "/" or the top of a mounted file system: its parent lies on another device, or is itself.
bool IsRootFolder(const std::string& path, const struct stat& self) {
  struct stat parent {};
  if (stat((path + "/..").c_str(), &parent) != 0) return false;
  return parent.st_dev != self.st_dev || parent.st_ino == self.st_ino;
}

}  // namespace

std::string GrantGroupName() {
  const char* name = std::getenv("ULMETRA_GROUP");
  return name != nullptr && *name != '\0' ? name : "users";
}

GrantResult GrantFolderToGroup(const std::string& path, const std::string& groupName) {
  if (path.empty()) return {-1, kUlmetraNoPath};
  const OpenObject top(AT_FDCWD, path.c_str());
  if (!top.ok()) return Failure(kUlmetraCannotRead, errno);
  if (S_ISLNK(top.stat().st_mode)) return Failure(kUlmetraCannotRead, ELOOP);

  Acl probe(acl_get_file(top.ProcPath().c_str(), ACL_TYPE_ACCESS));
  if (!probe && (errno == ENOTSUP || errno == EOPNOTSUPP)) return {0, kUlmetraNothingToDo};
  if (top.IsFolder() && IsRootFolder(path, top.stat())) return {-1, kUlmetraRootFolder};

  std::vector<char> buffer(16384);
  group entry {};
  group* found = nullptr;
  const int lookup = getgrnam_r(groupName.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr) return Failure(kUlmetraNoGroup, lookup != 0 ? lookup : ENOENT);
  if (!probe) return Failure(kUlmetraCannotRead, errno);

  const int granted = HasGrant(top, found->gr_gid);
  if (granted < 0) return Failure(kUlmetraCannotRead, errno);
  if (granted == 1) return {0, kUlmetraNothingToDo};
  if (!GrantObject(top, found->gr_gid)) return Failure(kUlmetraCannotWrite, errno);
  if (top.IsFolder()) {
    const int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return Failure(kUlmetraCannotWrite, errno);
    const bool ok = GrantBelow(folderFd, top.stat().st_dev, found->gr_gid);
    const int error = errno;
    ::close(folderFd);
    if (!ok) return Failure(kUlmetraCannotWrite, error);
  }
  return {0, kUlmetraChanged};
}

}  // namespace ulmetra
