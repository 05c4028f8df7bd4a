#pragma once
// File services: case-insensitive lookup of files that other programs write, whole-file
// reads, atomic replacement, and the working-folder rule.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The entry of `folder` whose name equals `name` without regard to case (EqualNoCase in
// platform/codepage.h); an exact match wins over other spellings. nullopt when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// The whole file, or nullopt when it cannot be read (error text in `error` when given).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error = nullptr);

// Writes `bytes` to a temporary file in the same folder, flushes it and renames it over
// `file`, so readers see the old or the new contents, never a part. False on failure
// (the old file is then untouched).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error = nullptr);

// The working folder: $TOLVAN_WORKING_DIR when set to an existing folder (writable or
// not: the caller tests that), else `programFolder` when writable, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan (created when missing).
std::filesystem::path ResolveWorkingFolder(const std::filesystem::path& programFolder);

// The folder of the running executable.
std::filesystem::path ProgramFolder();

}  // namespace platform
