#pragma once
// Files in a folder that other users may write (a working folder opened to the users'
// group): what is read there as an instruction must show that this user wrote it, and what
// is written or appended there must never reach another file through a name someone else
// put in place. Whole files are written with WriteFileAtomically (platform/files.h): the
// rename replaces a link, never follows it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Who besides the user may have write permission on a control file that is still believed.
enum class OtherWriters {
  kNone,   // a file that names a program to start, or what a started program gets
  kGroup,  // a file that names data to read, in a folder the group may change anyway
};

// A control file (a request or a list that another program or the user wrote): read as
// ReadRegularFile reads it without following a link, and only when it is this user's own,
// that no one outside `others` may write (IsUsersOwnFile; with kGroup the group's write
// permission is allowed, others' never). nullopt with the reason in `error` otherwise.
std::optional<RegularFileRead> ReadOwnControlFile(const std::filesystem::path& file, size_t maxBytes,
                                                  OtherWriters others, std::string* error = nullptr);

// Appends `bytes` to `file` when the name holds a regular file of this user's with no other
// name (a hard link would lead the bytes into a file elsewhere); it is opened without
// following a link, and the checks are made on what was opened. A missing file is created.
// Anything else under that name (a link, a file of another user's or with other names, a
// FIFO) is never written through: the name is given to a new file holding only `bytes`
// (WriteFileAtomically; what a link led to stays as it was, another user's file loses this
// name), and `setAside` gets why. False with the reason in `error` when nothing could be
// written (the user's own file that cannot be written is not replaced).
bool AppendToOwnFile(const std::filesystem::path& file, std::string_view bytes, std::string* setAside = nullptr,
                     std::string* error = nullptr);

}  // namespace platform
