#pragma once
// INI profiles with the semantics of the Windows profile functions
// (GetPrivateProfileString/Int, WritePrivateProfileString), which every settings
// record and the shared win.ini depend on:
//  - section and key names are compared without case, after trimming; the first match wins;
//  - texts are trimmed, cut to 4095 characters, and lose one pair of surrounding quotes
//    (double or single); a line without "=" names a key that has no value;
//  - integers are an optional sign and digits, read up to the first other character,
//    wrapping modulo 2^32 ("42A" -> 42, "B" -> 0); an empty or missing value gives the default;
//  - files are read as UTF-8 when valid, else as Windows-1252, and written back in the
//    form they were read in (encoding, byte-order mark, line ends), so that a write never
//    changes another key: a UTF-8 file stays UTF-8; a new, ASCII or Windows-1252 file is
//    written as Windows-1252 unless some text cannot be held there or would then read as
//    other UTF-8 text (it is then written as UTF-8, so nothing is lost);
//  - every write is a read-modify-write under an exclusive lock, replacing the file
//    atomically, so programs writing the same profile at once lose nothing. The lock and
//    the batches below know a file by its identity, not by the spelling of its path.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Profile {
 public:
  explicit Profile(std::filesystem::path file);

  const std::filesystem::path& path() const { return path_; }

  // Missing key (or file): `def`. Values are UTF-8.
  std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // A null value deletes the key. New keys go at the end of their section, new sections
  // at the end of the file. Returns false, changing nothing, when the file could not be
  // read or written, or when a name or value would not read back as itself (a line
  // break anywhere, invalid UTF-8, an empty name, "=" in a key, a key starting with "[" or ";").
  bool WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value);
  bool WriteInt(std::string_view section, std::string_view key, int32_t value);
  bool DeleteSection(std::string_view section);

 private:
  std::filesystem::path path_;
};

// GetString on the bytes of a profile read already (a file checked before it was read).
std::string ProfileTextString(std::string_view bytes, std::string_view section, std::string_view key,
                              std::string_view def);

// Groups many writes to one profile into one locked read-modify-write: from construction to
// Commit (or destruction) every Profile of this path in this process reads and writes the
// batch's copy, and the file is replaced once at the end. "This path" is any path to the same
// file: another spelling, a symbolic link to it or a path through a linked folder. Other
// processes wait for the lock meanwhile, so a batch should be short (saving a settings
// group). A batch opened while another of the same file is open does nothing of its own.
class ProfileBatch {
 public:
  explicit ProfileBatch(const std::filesystem::path& file);
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;
  // Writes the changes; false when the file could not be read at the start or written now.
  bool Commit();

 private:
  void* state_ = nullptr;
  bool ok_ = true;
};

// ${XDG_CONFIG_HOME:-$HOME/.config}/win.ini: one file per user, shared by every program.
std::filesystem::path WinIniPath();

// A program's own profile: <program name>.ini in its working folder (Tolvan: tolvan.ini).
std::filesystem::path ProgramProfilePath(const std::filesystem::path& workingFolder,
                                         std::string_view programName);

// Parses a profile integer the way the Windows profile functions do.
int32_t ParseProfileInt(std::string_view text);

}  // namespace platform
