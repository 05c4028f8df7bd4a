#include "platform/shared_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void SetSharedFolderError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Why the file opened as `fd` is not one to append to; empty when it is.
std::string WhyNotAppendable(int fd, const std::filesystem::path& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "cannot examine " + file.string() + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return file.string() + " is not a regular file";
  if (st.st_uid != ::geteuid()) return file.string() + " belongs to another user";
  if (st.st_nlink != 1) return file.string() + " has other names (hard links) that may lead elsewhere";
  return {};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<RegularFileRead> ReadOwnControlFile(const std::filesystem::path& file, size_t maxBytes,
                                                  OtherWriters others, std::string* error) {
  std::optional<RegularFileRead> read = ReadRegularFile(file, maxBytes, false, error);
  if (!read) return read;
  if (read->links != 1) {
    // Another name of one of the user's files, which the user never wrote as a request.
    SetSharedFolderError(error, file.string() + " has other names (hard links)");
    return std::nullopt;
  }
  const bool groupWriteOnly = (read->mode & S_IWGRP) != 0 && (read->mode & S_IWOTH) == 0;
  if (others == OtherWriters::kGroup && groupWriteOnly && read->owner == ::geteuid()) return read;
  if (!IsUsersOwnFile(*read, file, error)) read.reset();
  return read;
}

bool AppendToOwnFile(const std::filesystem::path& file, std::string_view bytes, std::string* setAside,
                     std::string* error) {
  if (setAside != nullptr) setAside->clear();
  // A missing file is made with O_EXCL, which never follows a link and fails when someone
  // made the name first: then the name is opened as it now is, so two writers that start
  // the file at once both keep their bytes.
  constexpr int kAppend = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd = ::open(file.c_str(), kAppend);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::open(file.c_str(), kAppend | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  std::string why;
  if (fd >= 0) {
    why = WhyNotAppendable(fd, file);
    if (why.empty()) {
      const bool written = WriteAll(fd, bytes);
      const int savedErrno = errno;
      const bool closed = ::close(fd) == 0;
      if (written && closed) return true;
      SetSharedFolderError(error, "cannot append to " + file.string() + ": " + std::strerror(written ? errno : savedErrno));
      return false;
    }
    ::close(fd);
  } else if (errno == ELOOP) {
    why = file.string() + " is a symbolic link";
  } else if (errno == ENXIO) {
    why = file.string() + " is not a regular file";
  } else {
    const int openErrno = errno;
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      // The user's own file that may not be written stays as the user made it.
      SetSharedFolderError(error, "cannot append to " + file.string() + ": " + std::strerror(openErrno));
      return false;
    }
    why = file.string() + " cannot be opened (" + std::strerror(openErrno) + ") and is not the user's own file";
  }
  if (!WriteFileAtomically(file, bytes, error)) return false;
  if (setAside != nullptr && !why.empty()) *setAside = why + "; a new file was started in its place";
  return true;
}

}  // namespace platform
