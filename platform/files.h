#pragma once
// File services: case-insensitive lookup of files that other programs write, whole-file
// reads, bounded reads of request files that never block, atomic replacement, the
// working-folder rule and the check that a folder is the user's alone.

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

// A small file that another program hands over (a request file): read only when it is a
// regular file of at most `maxBytes` bytes. It is opened without blocking, so a FIFO or a
// device in its place is refused at once instead of stopping the caller in open() or
// growing without bound. With `followLinks` false a symbolic link is refused too.
struct RegularFileRead {
  std::string bytes;
  unsigned owner = 0;          // user id of the file's owner
  unsigned long long device = 0;  // with `inode`, which file was read
  unsigned long long inode = 0;
};
std::optional<RegularFileRead> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, bool followLinks,
                                               std::string* error = nullptr);

// Whether `folder` belongs to this user and no one else may write in it (neither group
// nor others have write permission), so the files found in it were written by this user.
// False with the reason in `error` otherwise.
bool IsPrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// Writes `bytes` to a temporary file in the same folder, flushes it and renames it over
// `file`, so readers see the old or the new contents, never a part. False on failure
// (the old file is then untouched).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error = nullptr);

// The working folder: $TOLVAN_WORKING_DIR when set to an existing folder (writable or
// not: the caller tests that), else `programFolder` when it already holds "tolvan.ini" (a
// portable install), else ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan (created when
// missing), so a program started directly finds the same folder as the run command.
std::filesystem::path ResolveWorkingFolder(const std::filesystem::path& programFolder);

// The folder of the running executable.
std::filesystem::path ProgramFolder();

}  // namespace platform
