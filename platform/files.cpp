#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace platform {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// The profile whose presence makes the program folder the working folder.
constexpr std::string_view kPortableProfile = "tolvan.ini";

}  // namespace

std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  const auto exact = folder / std::string(name);
  if (std::filesystem::exists(exact, ec)) return exact;
  // Of several spellings, the first in byte order, so the answer does not depend on the
  // order in which the folder lists its entries.
  std::optional<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualNoCase(entry, name) && (!found || entry < found->filename().string())) found = it->path();
  }
  return found;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + file.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(error, "cannot read " + file.string() + ": " + std::strerror(errno));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetError(error, "cannot write " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetError(error, "cannot write " + file.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC));
      ::close(fd);
      return false;
    }
    at += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    SetError(error, "cannot write " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

std::optional<RegularFileRead> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, bool followLinks,
                                               std::string* error) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    SetError(error, errno == ELOOP ? file.string() + " is a symbolic link"
                                   : "cannot open " + file.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  std::optional<RegularFileRead> read;
  if (::fstat(fd, &st) != 0) {
    SetError(error, "cannot examine " + file.string() + ": " + std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    SetError(error, file.string() + " is not a regular file");
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    SetError(error, file.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
  } else {
    read.emplace();
    read->owner = st.st_uid;
    read->mode = st.st_mode & 07777;
    read->device = st.st_dev;
    read->inode = st.st_ino;
    read->links = st.st_nlink;
    // Bounded even when the file grows while it is read; room for what fstat found, and
    // more only as the file gives more.
    std::string& bytes = read->bytes;
    bytes.resize(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1);
    size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        if (bytes.size() > maxBytes) break;
        bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        SetError(error, "cannot read " + file.string() + ": " + std::strerror(errno));
        read.reset();
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (read && got > maxBytes) {
      SetError(error, file.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
      read.reset();
    }
    if (read) bytes.resize(got);
  }
  ::close(fd);
  return read;
}

bool IsUsersOwnFile(const RegularFileRead& read, const std::filesystem::path& file, std::string* error) {
  if (read.owner != ::geteuid()) {
    SetError(error, file.string() + " belongs to another user");
    return false;
  }
  if ((read.mode & (S_IWGRP | S_IWOTH)) != 0) {
    SetError(error, file.string() + " may be written by other users");
    return false;
  }
  return true;
}

bool IsPrivateFolderChain(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  // The real folder: a link anywhere in the chain is judged by what it leads to, and the
  // folders above the link's target are the ones that matter.
  const std::filesystem::path real = std::filesystem::canonical(folder, ec);
  if (ec) {
    SetError(error, "cannot examine " + folder.string() + ": " + ec.message());
    return false;
  }
  for (std::filesystem::path at = real;; at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0) {
      SetError(error, "cannot examine " + at.string() + ": " + std::strerror(errno));
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      SetError(error, at.string() + " is not a folder");
      return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
      SetError(error, at.string() + " belongs to another user");
      return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
      SetError(error, at.string() + " may be written by other users");
      return false;
    }
    if (at == at.root_path() || !at.has_relative_path()) return true;
  }
}

std::optional<std::filesystem::path> FindProgramFile(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::error_code ec;
  if (name.find('/') != std::string_view::npos) {
    const auto path = std::filesystem::absolute(std::filesystem::path(std::string(name)), ec);
    if (ec || !std::filesystem::exists(path, ec)) return std::nullopt;
    return path;
  }
  const char* searched = std::getenv("PATH");
  const std::string_view folders = searched != nullptr ? searched : "/usr/local/bin:/usr/bin:/bin";
  for (size_t from = 0; from <= folders.size();) {
    size_t to = folders.find(':', from);
    if (to == std::string_view::npos) to = folders.size();
    // An empty entry is the current folder, as the shell has it.
    const std::string folder(to == from ? std::string_view(".") : folders.substr(from, to - from));
    const auto candidate = std::filesystem::absolute(std::filesystem::path(folder) / std::string(name), ec);
    if (!ec && std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    from = to + 1;
  }
  return std::nullopt;
}

namespace {

// Whether the file `st` describes (named `named` in the reason) may be started or read as
// code on this user's behalf: a regular file of this user's or the superuser's that neither
// group nor others may write.
bool IsFileOfUserOrSystem(const struct stat& st, const std::string& named, std::string* error) {
  if (!S_ISREG(st.st_mode)) {
    SetError(error, named + " is not a regular file");
    return false;
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    SetError(error, named + " belongs to another user");
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    SetError(error, named + " may be written by other users");
    return false;
  }
  return true;
}

// The name under which a file is reported: as given, and its real path when that differs.
std::string NamedWithRealPath(const std::filesystem::path& given, const std::filesystem::path& real) {
  return real == given ? given.string() : given.string() + " (" + real.string() + ")";
}

// The file an argument names, opened at its real path without following a link (and
// without opening a FIFO or device for reading, so nothing blocks) and judged on what was
// opened, so that what the program later reads through the descriptor is that file.
std::optional<OpenedFile> OpenArgumentFile(const std::filesystem::path& named, std::string* error) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(named, ec);
  if (ec) {
    SetError(error, "cannot examine " + named.string() + ": " + ec.message());
    return std::nullopt;
  }
  OpenedFile opened(::open(real.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!opened.IsOpen() || ::fstat(opened.Descriptor(), &st) != 0) {
    SetError(error, "cannot examine " + NamedWithRealPath(named, real) + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (!IsFileOfUserOrSystem(st, NamedWithRealPath(named, real), error)) return std::nullopt;
  if (!IsPrivateFolderChain(real.parent_path(), error)) return std::nullopt;
  return opened;
}

// A file `named` that does not exist yet may be made by whoever may write the folder it
// would lie in, and the program would then open theirs: that folder (the nearest one that
// exists) must be writable by neither group nor others, a sticky bit notwithstanding (it
// keeps others from replacing a file, not from making one first), and lie in a chain no
// other user can change. What was judged is that folder's real path; the path as written
// may reach it through a link that lies in a folder others may write, and the program would
// follow that link again at its start, wherever it then points. So the file is handed over
// as the real folder and the missing rest, which no other user can re-point, whenever the
// two differ; nullopt with the reason in `error` when the file may not be handed over.
std::optional<std::filesystem::path> MissingFileOfUser(const std::filesystem::path& named, std::string* error) {
  std::error_code ec;
  std::filesystem::path folder = named.parent_path();
  std::filesystem::path rest = named.filename();
  while (folder.has_relative_path() && !std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
    rest = folder.filename() / rest;
    folder = folder.parent_path();
  }
  const std::filesystem::path real = std::filesystem::canonical(folder, ec);
  struct stat st {};
  if (ec || ::stat(real.c_str(), &st) != 0) {
    SetError(error, "cannot examine " + folder.string() + ": " + (ec ? ec.message() : std::strerror(errno)));
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    SetError(error, "there is no such file yet, and " + NamedWithRealPath(folder, real) +
                        " may be written by other users, who could put a file of theirs there");
    return std::nullopt;
  }
  if (!IsPrivateFolderChain(real, error)) return std::nullopt;
  return real == folder ? named : real / rest;
}

// A word the program takes as an option, not as a file.
bool IsOptionWord(const std::string& word) { return word.front() == '-'; }

}  // namespace

std::optional<std::filesystem::path> ProgramOfUserOrSystem(const std::filesystem::path& program, std::string* error) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(program, ec);
  struct stat st {};
  if (ec || ::lstat(real.c_str(), &st) != 0) {
    SetError(error, "cannot examine " + program.string() + ": " + (ec ? ec.message() : std::strerror(errno)));
    return std::nullopt;
  }
  if (!IsFileOfUserOrSystem(st, NamedWithRealPath(program, real), error)) return std::nullopt;
  if (!IsPrivateFolderChain(real.parent_path(), error)) return std::nullopt;
  return real;
}

std::optional<HandedArguments> ArgumentFilesOfUserOrSystem(const std::vector<std::string>& arguments,
                                                          const std::filesystem::path& startFolder,
                                                          std::string* error) {
  HandedArguments handed;
  handed.words.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    handed.words.push_back(argument);
    if (argument.empty()) continue;
    std::error_code ec;
    const std::filesystem::path named = std::filesystem::absolute(startFolder / argument, ec);
    const std::filesystem::file_status status = std::filesystem::symlink_status(named, ec);
    std::string why;
    bool allowed = true;
    if (!std::filesystem::exists(status)) {
      if (IsOptionWord(argument)) continue;
      const std::optional<std::filesystem::path> missing = MissingFileOfUser(named, &why);
      allowed = missing.has_value();
      // A word as written stays as it is when it reaches the judged folder without a link:
      // it may be no file name at all (a mode, a text) that the program takes as it is.
      if (allowed && *missing != named) handed.words.back() = missing->string();
    } else if (std::filesystem::is_directory(named, ec)) {
      const std::filesystem::path real = std::filesystem::canonical(named, ec);
      allowed = !ec && IsPrivateFolderChain(real, &why);
      if (ec) why = "cannot examine " + named.string() + ": " + ec.message();
      if (allowed) handed.words.back() = real.string();
    } else if (std::optional<OpenedFile> opened = OpenArgumentFile(named, &why)) {
      handed.words.back() = opened->ReopenPath();
      handed.heldFiles.push_back(std::move(*opened));
    } else {
      allowed = false;
    }
    if (!allowed) {
      SetError(error, "the argument " + argument + " is not handed over: " + why);
      return std::nullopt;
    }
  }
  return handed;
}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::ReopenPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

namespace {

// The process's file-creation mask, read without changing it (umask() can only be read by
// setting it, which would race with files other threads create meanwhile).
mode_t CurrentUmask() {
  if (const std::optional<std::string> status = ReadWholeFile("/proc/self/status")) {
    const size_t at = status->find("\nUmask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8) & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// What mkstemp puts in place of "XXXXXX".
bool IsMkstempSuffix(std::string_view text) {
  if (text.size() != 6) return false;
  return std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

bool IsDecimal(std::string_view text) {
  return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error,
                         std::optional<unsigned> permissions) {
  const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::string tmpl =
      (folder / ("." + file.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX")).string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot create a file in " + folder.string() + ": " + std::strerror(errno));
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Keep the owner, group and permissions of the file being replaced as far as this user
  // may (the group matters in shared folders); new files get 0666 less the umask. A link in
  // its place is no file of ours: the rename replaces it, and its target's attributes are
  // not taken; nor are those of a file another user put there (say, write permission for
  // everyone), unless the superuser writes, who may keep a shared file its owner's.
  struct stat st {};
  const uid_t me = ::geteuid();
  if (ok && permissions) {
    ::fchmod(fd, static_cast<mode_t>(*permissions & 07777));
  } else if (ok && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == me || me == 0)) {
    [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    [[maybe_unused]] const int ownerKept = ::fchown(fd, st.st_uid, static_cast<gid_t>(-1));
    ::fchmod(fd, st.st_mode & 07777);
  } else if (ok) {
    ::fchmod(fd, 0666 & ~CurrentUmask());
  }
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmpl.c_str(), file.c_str()) == 0) {
    // Make the rename itself durable.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }
  SetError(error, "cannot write " + file.string() + ": " + std::strerror(ok ? errno : savedErrno));
  ::unlink(tmpl.c_str());
  return false;
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  using Clock = std::chrono::system_clock;
  const auto now = Clock::now();
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // ".<file>.<pid>.XXXXXX", or ".<file>.XXXXXX" as earlier versions named it.
    if (name.size() < 9 || name.front() != '.' || name[name.size() - 7] != '.') continue;
    if (!IsMkstempSuffix(std::string_view(name).substr(name.size() - 6))) continue;
    const std::string_view stem = std::string_view(name).substr(1, name.size() - 8);
    const size_t dot = stem.rfind('.');
    const bool numbered = dot != std::string_view::npos && dot > 0 && IsDecimal(stem.substr(dot + 1));
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Only beside the file it was to replace: other hidden files of that shape are not ours.
    const std::string_view original = numbered ? stem.substr(0, dot) : stem;
    const bool beside = std::filesystem::exists(std::filesystem::symlink_status(folder / std::string(original), ec));
    ec.clear();
    if (!beside) continue;
    const auto changed = Clock::from_time_t(st.st_mtime);
    bool stale = false;
    if (numbered) {
      const long pid = std::strtol(std::string(stem.substr(dot + 1)).c_str(), nullptr, 10);
      const bool running = pid == ::getpid() ||
                           (pid > 0 && pid <= INT32_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM));
      stale = !running && now - changed > std::chrono::minutes(1);
    } else {
      stale = now - changed > std::chrono::hours(1);
    }
    if (stale && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::filesystem::path TemporaryFileName(const std::filesystem::path& file) {
  static std::atomic<uint64_t> counter{0};
  return file.string() + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + std::string(kTemporarySuffix);
}

bool IsTemporaryFileOf(std::string_view candidate, std::string_view fileName) {
  if (candidate.size() <= fileName.size() + kTemporarySuffix.size() + 1) return false;
  for (size_t i = 0; i < fileName.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(candidate[i])) != std::toupper(static_cast<unsigned char>(fileName[i])))
      return false;
  if (candidate[fileName.size()] != '.' || !candidate.ends_with(kTemporarySuffix)) return false;
  const auto middle = candidate.substr(fileName.size() + 1, candidate.size() - fileName.size() - 1 - kTemporarySuffix.size());
  const size_t dot = middle.find('.');
  auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dot != std::string_view::npos && digits(middle.substr(0, dot)) && digits(middle.substr(dot + 1));
}

std::filesystem::path ResolveWorkingFolder(const std::filesystem::path& programFolder) {
  // A named folder that does not exist is dropped rather than created: a mistyped name
  // must not scatter the program's files into a new folder.
  if (const char* dir = std::getenv("TOLVAN_WORKING_DIR"); dir != nullptr && *dir != '\0') {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return std::filesystem::path(dir);
  }
  if (!programFolder.empty()) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(programFolder / std::string(kPortableProfile), ec)) return programFolder;
  }
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home ? home : ".") / ".local" / "share";
  }
  const auto folder = base / "tolvan";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace platform
