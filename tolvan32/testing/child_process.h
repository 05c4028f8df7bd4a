#pragma once
// A program run as a child process by a test, its standard output and error going to files.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan32::testing {

struct ChildRun {
  int status = -1;  // exit status, or -1 when killed
  std::string out, err;
};

// Starts `argv` (the program first), its output going to out.txt and err.txt in `dir`; -1
// when it cannot start.
pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& dir);
// Waits for the child and reads what it wrote.
ChildRun FinishChild(pid_t pid, const std::filesystem::path& dir);

}  // namespace tolvan32::testing
