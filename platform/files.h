#pragma once
// File services: case-insensitive lookup of files that other programs write, whole-file
// reads, bounded reads of request files that never block, atomic replacement and the
// removal of what killed writers left, the working-folder rule, and the checks that a file,
// a folder chain or a program is the user's alone.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The entry of `folder` whose name equals `name` without regard to case (EqualNoCase in
// platform/codepage.h); an exact match wins over other spellings. nullopt when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// The whole file, or nullopt when it cannot be read (error text in `error` when given).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* error = nullptr);

// Writes `bytes` as the whole of `file` (made when missing, else cut to nothing first), opened
// close-on-exec as every file of the suite is. False with the reason in `error` on failure.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

// A small file that another program hands over (a request file): read only when it is a
// regular file of at most `maxBytes` bytes. It is opened without blocking, so a FIFO or a
// device in its place is refused at once instead of stopping the caller in open() or
// growing without bound. With `followLinks` false a symbolic link is refused too.
struct RegularFileRead {
  std::string bytes;
  unsigned owner = 0;          // user id of the file's owner
  unsigned mode = 0;           // its permission bits (with a POSIX ACL, the group bits are its mask)
  unsigned long long device = 0;  // with `inode`, which file was read
  unsigned long long inode = 0;
  unsigned long long links = 0;   // how many names the file has
};
std::optional<RegularFileRead> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, bool followLinks,
                                               std::string* error = nullptr);

// Whether the file `read` (as ReadRegularFile found it, named `file` in the reason) belongs
// to this user and no one else may write it: neither group nor others have write
// permission (an access list's named entries are bounded by the group bits, its mask).
// Such a file was written by this user, whoever may write in its folder. False with the
// reason in `error` otherwise.
bool IsUsersOwnFile(const RegularFileRead& read, const std::filesystem::path& file, std::string* error = nullptr);

// Whether no other user can change what `folder` holds: the folder and every folder above
// it (links resolved) belong to this user or to the superuser, and none may be written by
// group or others, unless it is sticky (as /tmp), where others cannot rename or remove
// what they do not own. False with the reason in `error` otherwise.
bool IsPrivateFolderChain(const std::filesystem::path& folder, std::string* error = nullptr);

// The program file a command line names: a name holding a '/' as it is (relative to the
// current folder), else the first executable regular file of that name in the folders of
// $PATH, as the program would be started. nullopt when there is none.
std::optional<std::filesystem::path> FindProgramFile(std::string_view name);

// The program file `program` with its links resolved, when it may be started on this
// user's behalf: a regular file of this user or of the superuser that neither group nor
// others may write, in a folder chain no other user can change (IsPrivateFolderChain).
// Otherwise another user could have put code of theirs there: nullopt with the reason in
// `error`. Start the path returned, which is the file that was judged.
std::optional<std::filesystem::path> ProgramOfUserOrSystem(const std::filesystem::path& program,
                                                           std::string* error = nullptr);

// An open file descriptor that closes itself; it moves, never copies.
class OpenedFile {
 public:
  OpenedFile() = default;
  explicit OpenedFile(int fd) : fd_(fd) {}
  OpenedFile(OpenedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // A path that opens this very file again, whatever has become of its name since.
  std::string ReopenPath() const;

 private:
  int fd_ = -1;
};

// Words ready to hand to a program, and the files those of the form "/proc/self/fd/N" name:
// the program must inherit these descriptors (StartDetachedProgram, platform/program_start.h),
// and they stay open until it has started.
struct HandedArguments {
  std::vector<std::string> words;
  std::vector<OpenedFile> heldFiles;
};

// The words of a command line after its program, when they may be handed to it on this
// user's behalf: an interpreter runs the script it is given, so a word that names an
// existing file (a relative one taken from `startFolder`, where the program starts; empty:
// the current folder) must pass ProgramOfUserOrSystem, and one that names an existing folder
// IsPrivateFolderChain. Such a file is opened (without following a link, at its real path)
// and judged on what was opened; its word becomes "/proc/self/fd/N" of that descriptor, so
// the program reads the very file that was judged whatever becomes of its name. A folder's
// word becomes its real path. A word that names nothing may name a file by the time the
// program opens it: unless it is an option (it starts with '-'), it passes only when the
// folder it would lie in (the nearest that exists) may be written by neither group nor
// others, sticky or not, and lies in a chain IsPrivateFolderChain accepts; when the word
// reaches that folder through a link (which a link in a folder others may write lets them
// re-point before the program follows it), it becomes the folder's real path and the rest.
// Other words pass as they are. nullopt with the reason in `error` when a word may not be
// handed.
std::optional<HandedArguments> ArgumentFilesOfUserOrSystem(const std::vector<std::string>& arguments,
                                                          const std::filesystem::path& startFolder,
                                                          std::string* error = nullptr);

// Writes `bytes` to a temporary file in the same folder, flushes it and renames it over
// `file`, so readers see the old or the new contents, never a part; a link in its place is
// replaced, not followed. False on failure (the old file is then untouched).
// With `permissions`, the new file gets exactly those bits instead.
// The temporary file is ".<file>.<pid>.XXXXXX", so that one a killed writer left behind can
// be told from one being written (RemoveStaleTemporaryFiles).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error = nullptr, std::optional<unsigned> permissions = std::nullopt);

// Removes from `folder` the temporary files of WriteFileAtomically that writers killed
// midway left beside the <file> they were to replace: those of this user whose process no
// longer runs and that have not changed for a minute, and the unnumbered ".<file>.XXXXXX"
// of earlier versions after an hour. Files of other users, of running writers and hidden
// files with no <file> beside them stay. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Files written whole go to "<file>.<pid>.<n>.tmp" first and are renamed over `file`: the
// name is unique to the process and the write, so several processes writing one file never
// write into each other's temporary file.
inline constexpr std::string_view kTemporarySuffix = ".tmp";
std::filesystem::path TemporaryFileName(const std::filesystem::path& file);
// True when `candidate` (a file name) is such a temporary file of `fileName` (without
// regard to case, as library files are found).
bool IsTemporaryFileOf(std::string_view candidate, std::string_view fileName);

// The working folder: $TOLVAN_WORKING_DIR when set to an existing folder (writable or
// not: the caller tests that), else `programFolder` when it already holds "tolvan.ini" (a
// portable install), else ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan (created when
// missing), so a program started directly finds the same folder as the run command.
std::filesystem::path ResolveWorkingFolder(const std::filesystem::path& programFolder);

// The folder of the running executable.
std::filesystem::path ProgramFolder();

}  // namespace platform
