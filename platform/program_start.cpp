#include "platform/program_start.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// What the started side could not do, reported back through the pipe with its errno.
enum StartStep : int { kSecondFork = 1, kEnterFolder, kKeepFile, kRunProgram };

// Only async-signal-safe calls from here on: the fork copied one thread of a process whose
// other threads may hold any lock.
[[noreturn]] void ReportAndExit(int pipe, StartStep step) {
  const int report[2] = {step, errno};
  [[maybe_unused]] const ssize_t written = ::write(pipe, report, sizeof report);
  ::_exit(127);
}

// Marks every descriptor above 2 close-on-exec, in one call where the kernel has it, else
// one by one up to the descriptor limit.
void CloseOnExecAboveStandardStreams() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  struct rlimit limit {};
  const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? std::min<rlim_t>(limit.rlim_cur, 1 << 20)
                          : 1 << 16;
  for (int fd = 3; static_cast<rlim_t>(fd) < last; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void RunProgram(int pipe, char* const* argv, const char* folder, const std::vector<int>& held) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &standard, nullptr);
  if (*folder != '\0' && ::chdir(folder) != 0) ReportAndExit(pipe, kEnterFolder);
  // The program inherits standard input, output and error and the files it was handed, and
  // nothing else of this process: a descriptor some library opened without close-on-exec
  // (or another thread opened while this fork happened) ends at the exec.
  CloseOnExecAboveStandardStreams();
  for (const int fd : held) {
    if (::fcntl(fd, F_SETFD, 0) != 0) ReportAndExit(pipe, kKeepFile);
  }
  ::execv(argv[0], argv);
  ReportAndExit(pipe, kRunProgram);
}

std::string StepText(int step) {
  switch (step) {
    case kSecondFork:
      return "cannot make a process for it";
    case kEnterFolder:
      return "cannot enter the folder it starts in";
    case kKeepFile:
      return "cannot hand it the files its arguments name";
    default:
      return "cannot run it";
  }
}

}  // namespace

bool StartDetachedProgram(const ProgramStart& start, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (start.argv.empty() || start.argv.front().empty()) return fail("no program is named");
  const std::string& program = start.argv.front();
  // Everything the started side needs is made before the fork.
  std::vector<char*> argv;
  for (const std::string& word : start.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string folder = start.folder.string();
  std::vector<int> held;
  for (const OpenedFile& file : start.heldFiles) {
    if (file.IsOpen()) held.push_back(file.Descriptor());
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail("cannot start " + program + ": " + std::strerror(errno));
  // Two forks: the middle process ends at once and is waited for here, so the program is
  // no child of this one (never a zombie of it) and has a session of its own.
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t started = ::fork();
    if (started < 0) ReportAndExit(report[1], kSecondFork);
    if (started == 0) RunProgram(report[1], argv.data(), folder.c_str(), held);
    ::_exit(0);
  }
  const int forkErrno = errno;
  ::close(report[1]);
  if (middle < 0) {
    ::close(report[0]);
    return fail("cannot start " + program + ": " + std::strerror(forkErrno));
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when the program runs (close-on-exec), or carries why not.
  int failure[2] = {0, 0};
  ssize_t got = 0;
  do {
    got = ::read(report[0], failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == 0) return true;
  if (got != static_cast<ssize_t>(sizeof failure)) return fail("cannot start " + program);
  return fail("cannot start " + program + ": " + StepText(failure[0]) + " (" + std::strerror(failure[1]) + ")");
}

}  // namespace platform
