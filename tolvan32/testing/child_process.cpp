/*
 * Runs a program in two steps that share a folder: StartChild spawns it with its output sent to
 * files there, and FinishChild, given the same folder, waits and reads them back.
 */
#include "tolvan32/testing/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/files.h"

extern char** environ;

namespace tolvan32::testing {

pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  std::vector<std::string> all = argv;
  std::vector<char*> pointers;
  // The pointers refer to the strings in `all`, which must stay unchanged until the spawn.
  for (auto& a : all) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ChildRun FinishChild(pid_t pid, const std::filesystem::path& dir) {
  ChildRun r;
  int status = 0;
  // A pid of -1 would make waitpid wait for any child, so a failed start skips it and reports
  // status -1.
  if (pid > 0) ::waitpid(pid, &status, 0);
  r.status = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = platform::ReadWholeFile(dir / "out.txt").value_or("");
  r.err = platform::ReadWholeFile(dir / "err.txt").value_or("");
  return r;
}

}  // namespace tolvan32::testing
