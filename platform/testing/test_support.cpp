/*
 * Gives tests temporary folders, access to the shared spectra, whole-file reads and writes, and
 * forked children that can run as another user. MassbankFile and MissingMassbankText both ask
 * MassbankFolder, so the message names the folder that was searched. WhyAnotherUserCannotReach
 * probes a path from inside a child of RunInChildProcess and decodes its exit status.
 */
#include "platform/testing/test_support.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <thread>
#include <stdexcept>
#include <vector>

#include "platform/files.h"

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's in place, hence a modifiable string that
  // afterwards holds the real path.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolvan-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

std::filesystem::path MassbankFolder() {
  const char* dir = std::getenv("TOLVAN_SHARED_DATA_DIR");
  // A variable set but empty counts as unset.
  const std::filesystem::path base = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(TOLVAN_SHARED_DATA_DIR);
  return base / "massbank";
}

bool EnvironmentIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::string(set) == value;
}

}  // namespace

std::optional<std::filesystem::path> MassbankFile(const std::string& name) {
  const auto file = MassbankFolder() / name;
  if (!std::filesystem::exists(file)) return std::nullopt;
  return file;
}

bool SharedDataRequired() { return EnvironmentIs("CI", "true") || EnvironmentIs("TOLVAN_REQUIRE_DATA", "1"); }

std::string MissingMassbankText(const std::string& files) {
  return "public spectra not found: " + files + " (in " + MassbankFolder().string() +
         "; TOLVAN_SHARED_DATA_DIR names another folder)";
}

void WriteTextFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadTextFile(const std::filesystem::path& file) { return platform::ReadWholeFile(file).value_or("<missing>"); }

bool WaitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::error_code ec;
  while (!std::filesystem::exists(file, ec)) {
    // The deadline is checked only after a failed look, so a zero limit still looks once.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int RunInChildProcess(const std::function<int()>& body, bool unprivileged) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The user id changes last, because without root the process could no longer change its
    // groups.
    if (unprivileged && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kSecondUserId) != 0 || ::setuid(kSecondUserId) != 0)) ::_exit(254);
    // Stays 255 when the body throws. The child leaves by _exit, so exit handlers and stream
    // buffers inherited from the parent do not run or flush twice.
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

std::optional<std::string> WhyAnotherUserCannotReach(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return std::nullopt;
  // The folders from the root down to `folder`; the child reports the first it cannot pass.
  std::vector<std::filesystem::path> chain;
  // For /tmp/a the chain becomes /, /tmp, /tmp/a. The root is its own parent, so without the break
  // the loop would not end.
  for (std::filesystem::path p = std::filesystem::absolute(folder); !p.empty(); p = p.parent_path()) {
    chain.insert(chain.begin(), p);
    if (p == p.root_path()) break;
  }
  const int blocked = RunInChildProcess(
      [&chain] {
        // Reports the index plus one, keeping 0 for a clear way: if /tmp/a is the first closed
        // folder of that chain, the result is 3. The cap of 250 keeps folder numbers below the
        // statuses 254 and 255.
        for (size_t i = 0; i < chain.size() && i < 250; ++i)
          if (::access(chain[i].c_str(), X_OK) != 0) return static_cast<int>(i) + 1;
        return 0;
      },
      true);
  if (blocked == 0) return std::nullopt;
  // A failed switch gives 254, beyond the end of a three-folder chain, so it is not taken for a
  // folder number.
  if (blocked < 0 || blocked > static_cast<int>(chain.size())) return "the unprivileged user could not be started";
  return "the user nobody cannot pass through " + chain[static_cast<size_t>(blocked - 1)].string() +
         " (run the tests from a folder others may enter)";
}

}  // namespace testing_support
