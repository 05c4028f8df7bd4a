#pragma once
// Starting another program on the user's behalf, detached from this one (it outlives it and
// is never waited for), with the descriptors of the files its arguments name as
// "/proc/self/fd/N" (ArgumentFilesOfUserOrSystem, platform/files.h). Those descriptors stay
// closed-on-exec here, so no other program this process starts meanwhile, from any thread,
// inherits them: only the program they were judged for gets them, in its own copy of the
// descriptor table, and the caller closes its own once the start is over. Of this process's
// other descriptors the program gets standard input, output and error alone.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

struct ProgramStart {
  std::vector<std::string> argv;      // the program file (a path, not looked up in $PATH) first
  std::filesystem::path folder;       // where it starts; empty: this process's current folder
  std::vector<OpenedFile> heldFiles;  // inherited by this program alone
};

// Starts `start` in a session of its own, with this process's environment and the signal
// mask and SIGPIPE action a fresh program expects. True once the program runs; false with
// the reason in `error` when it could not be started (no such program, a folder it cannot
// enter), and then nothing runs.
bool StartDetachedProgram(const ProgramStart& start, std::string* error = nullptr);

}  // namespace platform
