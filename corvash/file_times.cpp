// File times with which Dalvenor tells whether a structure database still matches its
// library: compared and copied to the nanosecond.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "corvash/corvash_links.h"
#include "platform/utf16.h"

namespace {

// An open descriptor of an existing file, closed on scope exit.
class OpenFile {
 public:
  OpenFile(const char16_t* path, int flags) {
    if (path == nullptr) return;
    fd_ = ::open(platform::Utf16ToUtf8(platform::Utf16View(path)).c_str(), flags | O_CLOEXEC);
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

int32_t CmpWriteFileTime(const char16_t* first, const char16_t* second) {
  try {
    const OpenFile a(first, O_RDONLY), b(second, O_RDONLY);
    struct stat sa {}, sb {};
    if (a.fd() < 0 || b.fd() < 0 || fstat(a.fd(), &sa) != 0 || fstat(b.fd(), &sb) != 0) return 0;
    return sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Linux keeps no settable creation time: the access and modification times are copied.
int32_t SetSameFileTime(const char16_t* source, const char16_t* target) {
  try {
    const OpenFile from(source, O_RDONLY), to(target, O_WRONLY);
    struct stat s {};
    if (from.fd() < 0 || to.fd() < 0 || fstat(from.fd(), &s) != 0) return 0;
    const struct timespec times[2] = {s.st_atim, s.st_mtim};
    return futimens(to.fd(), times) == 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
