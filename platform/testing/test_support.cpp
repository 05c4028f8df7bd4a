#include "platform/testing/test_support.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolvan-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::filesystem::path> MassbankFile(const std::string& name) {
  const char* dir = std::getenv("TOLVAN_SHARED_DATA_DIR");
  const std::filesystem::path base = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(TOLVAN_SHARED_DATA_DIR);
  const auto file = base / "massbank" / name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

void WriteTextFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

int RunInChildProcess(const std::function<int()>& body, bool unprivileged) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unprivileged && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kSecondUserId) != 0 || ::setuid(kSecondUserId) != 0)) ::_exit(254);
    int result = 255;
    try {
      result = body();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> SecondUserMissing() {
  if (::geteuid() != 0) return "a second user needs root to switch to";
  if (::getpwuid(kSecondUserId) == nullptr) return "the machine has no user " + std::to_string(kSecondUserId) + " (nobody)";
  return std::nullopt;
}

}  // namespace testing_support
