#pragma once
// Glendar's work: the program links an installer wants, read from the text file named after
// the program ("section|key|value" lines), written into the shared win.ini when they differ
// from what is there, with a log named after the program.

#include <cstdio>
#include <filesystem>

#include "platform/profile.h"

namespace glendar {

// Exit codes.
inline constexpr int kDone = 0;
inline constexpr int kNoInputFile = 1;
inline constexpr int kWriteFailed = 2;
inline constexpr int kWrongName = 4;

// Runs as the program at `programPath` would: its name is "glendar" with no extension or with
// ".exe"; it reads <stem>.txt and appends to <stem>.log beside it (to `console` when the log
// cannot be opened or the name is wrong). Returns one of the exit codes.
int WriteLinks(const std::filesystem::path& programPath, platform::Profile& winIni, std::FILE* console);

}  // namespace glendar
