#pragma once
// Helpers for tests: temporary folders and the public reference spectra beside the repository.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// ../shared/data/massbank (or $TOLVAN_SHARED_DATA_DIR/massbank); nullopt when the file
// named is not there, so that tests can skip with a clear message.
std::optional<std::filesystem::path> MassbankFile(const std::string& name);

// True where a test must not pass without the public spectra: under CI=true (a checked build
// that cannot find them has not run its real-data tests) or with TOLVAN_REQUIRE_DATA=1.
bool SharedDataRequired();

// "public spectra not found: <files> (in <the folder MassbankFile looks in>)".
std::string MissingMassbankText(const std::string& files);

// A copy of `value`: fields of the packed file records are compared through it, since a
// reference to one may be misaligned.
template <typename T>
T V(T value) {
  return value;
}

void WriteTextFile(const std::filesystem::path& file, const std::string& bytes);
// The bytes of `file`, or "<missing>" (which no expected content equals) when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

// Waits until `file` exists (a program started detached writes it), at most `limit`;
// whether it came. Writers that others read whole write it under another name and rename it.
bool WaitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit);

// Runs `body` in a forked child process and returns its result (0..255), or -1 when the
// child did not end normally. With `unprivileged`, a child running as root first switches
// to the user and group "nobody" (65534), so that file permissions apply to it; folders
// the child needs must be open to others.
int RunInChildProcess(const std::function<int()>& body, bool unprivileged = false);

// The second user of two-user tests: "nobody", whom RunInChildProcess switches to and whose
// files a test running as root can make. nullopt when it can be used, else why not (the
// test does not run as root, or the machine has no such user; tests create no users).
inline constexpr unsigned kSecondUserId = 65534;
std::optional<std::string> SecondUserMissing();

// Why such an unprivileged child cannot reach `folder` (a folder on its way, such as a
// temporary folder of mode 0700, does not let others pass through), for a test to skip
// with; nullopt when it can, and always when the tests do not run as root (the child then
// stays the same user).
std::optional<std::string> WhyAnotherUserCannotReach(const std::filesystem::path& folder);

}  // namespace testing_support

// Skips the current test when there is no second user to run it with.
#define REQUIRE_SECOND_USER()                                                               \
  if (const auto second_user_missing = ::testing_support::SecondUserMissing()) GTEST_SKIP() << *second_user_missing

// Ends the current test because MassBank files it needs (named in `files`) are missing: a
// failure naming them where SharedDataRequired(), else a skip with the same text. A plain
// statement (no if/else inside), so it can follow an unbraced `if`.
#define SKIP_OR_FAIL_WITHOUT_DATA(files)                                                    \
  return GTEST_MESSAGE_(::testing_support::MissingMassbankText(files).c_str(),             \
                        ::testing_support::SharedDataRequired() ? ::testing::TestPartResult::kFatalFailure \
                                                                : ::testing::TestPartResult::kSkip)

// Declares `var`, the path of a MassBank file, or ends the test as SKIP_OR_FAIL_WITHOUT_DATA.
#define REQUIRE_MASSBANK_FILE(var, name)                                                   \
  const auto var##_opt = ::testing_support::MassbankFile(name);                           \
  if (!var##_opt) SKIP_OR_FAIL_WITHOUT_DATA(name);                                         \
  const std::filesystem::path var = *var##_opt
