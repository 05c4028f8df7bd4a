#include "platform/profile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile_lines.h"
#include "platform/profile_lock.h"

namespace platform {
namespace {

constexpr size_t kMaxValueChars = 4095;
constexpr size_t kMaxProfileBytes = size_t{64} << 20;

// The bytes of the profile `target` (a WriteTarget: the user's own links are already
// followed), opened without following a link, so that a link another user puts in its
// place after the look is not read through; nullopt when it cannot be read.
std::optional<std::string> ReadTargetBytes(const std::filesystem::path& target) {
  std::optional<RegularFileRead> read = ReadRegularFile(target, kMaxProfileBytes, false);
  if (!read) return std::nullopt;
  return std::move(read->bytes);
}

using profile_lines::Line;
using profile_lines::MakeEntry;
using profile_lines::ProfileText;
using profile_lines::Trim;
using profile_lines::TrimRight;

// Parsed files, reused while the file's identity, size and times stay the same. A file
// changed within the last two seconds is not cached: a later change within the same
// clock tick could leave all of these unchanged.
struct CachedFile {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  timespec ctime{};
  std::vector<Line> lines;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::mutex g_cacheMutex;
std::map<std::string, CachedFile> g_cache;

using profile_lock::FileIdentity;
using profile_lock::ProfileLock;
using profile_lock::WriteTarget;

// Open write batches by the identity of the profile's lock: while one is open, reads and
// writes of that file in this process, under any spelling of its path, go to its lines,
// and the file is written once when the batch ends.
struct BatchState {
  std::unique_ptr<ProfileLock> lock;
  std::filesystem::path target;
  ProfileText text;
  bool changed = false;
  bool failed = false;
};

std::mutex g_batchMutex;
std::map<FileIdentity, BatchState*> g_batches;

BatchState* FindBatch(const std::filesystem::path& path) {
  std::lock_guard lock(g_batchMutex);
  if (g_batches.empty()) return nullptr;  // the common case costs no look-up on disk
  const std::optional<FileIdentity> identity = profile_lock::LockIdentity(path);
  if (!identity) return nullptr;
  auto it = g_batches.find(*identity);
  return it == g_batches.end() ? nullptr : it->second;
}

std::vector<Line> LoadLines(const std::filesystem::path& path) {
  if (const BatchState* batch = FindBatch(path)) return batch->text.lines;
  const std::filesystem::path target = WriteTarget(path);
  if (profile_lock::IsForeignLink(target)) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  std::lock_guard lock(g_cacheMutex);
  const std::string key = path.string();
  if (auto it = g_cache.find(key); it != g_cache.end()) {
    const CachedFile& cached = it->second;
    if (cached.size == st.st_size && cached.dev == st.st_dev && cached.ino == st.st_ino &&
        SameTime(cached.mtime, st.st_mtim) && SameTime(cached.ctime, st.st_ctim)) {
      return cached.lines;
    }
    g_cache.erase(it);
  }
  auto bytes = ReadTargetBytes(target);
  if (!bytes) return {};
  auto lines = profile_lines::ReadProfileText(*bytes).lines;
  if (st.st_ctim.tv_sec + 2 < std::time(nullptr)) {
    g_cache[key] = CachedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, lines};
  }
  return lines;
}

// Index of the first section header named `section`, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::kSection && EqualNoCase(lines[i].name, section)) return static_cast<long>(i);
  }
  return -1;
}

// One past the last line that belongs to the section starting at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::kSection) ++i;
  return i;
}

const Line* FindEntry(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  const long header = FindSection(lines, Trim(section));
  if (header < 0) return nullptr;
  const size_t end = SectionEnd(lines, static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (lines[i].kind == Line::kEntry && EqualNoCase(lines[i].name, Trim(key))) return &lines[i];
  }
  return nullptr;
}

std::string CutToChars(std::string_view utf8, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) return std::string(utf8.substr(0, i));
      ++chars;
    }
  }
  return std::string(utf8);
}

// The line end for a line inserted at `index`: that of the line before it, so that a file
// with line feeds alone keeps them; CR LF at the start, or after a last line without one.
std::string NewLineEnd(const std::vector<Line>& lines, size_t index) {
  if (index == 0 || lines[index - 1].end.find('\n') == std::string::npos) return "\r\n";
  return lines[index - 1].end;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would not read back as themselves are refused rather than
// written, so that no value can add lines, keys or sections to the file, and no invalid
// UTF-8 can turn the whole file into Windows-1252 text when it is read again.
bool IsStorableText(std::string_view text) { return !HasLineBreak(text) && IsValidUtf8(text); }

bool IsStorableSection(std::string_view name) { return !name.empty() && IsStorableText(name); }

bool IsStorableKey(std::string_view name) {
  return !name.empty() && IsStorableText(name) && name.find('=') == std::string_view::npos &&
         name.front() != '[' && name.front() != ';';
}

// Reads the file while the caller holds its lock; false when it exists but cannot be read.
bool ReadLockedText(const std::filesystem::path& path, ProfileText& text) {
  std::error_code ec;
  text = ProfileText{};
  if (profile_lock::IsForeignLink(path) || !std::filesystem::exists(path, ec)) return true;
  auto bytes = ReadTargetBytes(path);
  if (!bytes) return false;  // never replace a file we could not read
  text = profile_lines::ReadProfileText(*bytes);
  return true;
}

// Reads, edits and atomically replaces the file under the lock. `edit` returns false when
// it changes nothing; the file is then left alone (and not created).
template <class Edit>
bool ModifyFile(const std::filesystem::path& profile, Edit edit) {
  if (BatchState* batch = FindBatch(profile)) {
    if (batch->failed) return false;
    if (edit(batch->text.lines)) batch->changed = true;
    return true;
  }
  const auto path = WriteTarget(profile);
  std::error_code ec;
  if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
  ProfileLock lock(path);
  if (!lock.locked()) return false;
  ProfileText text;
  if (!ReadLockedText(path, text)) return false;
  if (!edit(text.lines)) return true;
  return WriteFileAtomically(path, profile_lines::WriteProfileText(text));
}

}  // namespace

int32_t ParseProfileInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

Profile::Profile(std::filesystem::path file) : path_(std::move(file)) {}

namespace {

std::string StringOf(const std::vector<Line>& lines, std::string_view section, std::string_view key,
                     std::string_view def) {
  const Line* entry = FindEntry(lines, section, key);
  // The default loses trailing blanks only, as on Windows.
  std::string_view value = entry != nullptr && entry->hasValue ? std::string_view(entry->value) : TrimRight(def);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CutToChars(value, kMaxValueChars);
}

}  // namespace

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
  return StringOf(LoadLines(path_), section, key, def);
}

std::string ProfileTextString(std::string_view bytes, std::string_view section, std::string_view key,
                              std::string_view def) {
  return StringOf(profile_lines::ReadProfileText(bytes).lines, section, key, def);
}

int32_t Profile::GetInt(std::string_view section, std::string_view key, int32_t def) const {
  // As on Windows, the integer is read from the text value, quotes removed.
  const std::string text = GetString(section, key, "");
  if (text.empty()) return def;
  return ParseProfileInt(text);
}

bool Profile::HasKey(std::string_view section, std::string_view key) const {
  return FindEntry(LoadLines(path_), section, key) != nullptr;
}


std::vector<std::string> Profile::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : LoadLines(path_)) {
    if (line.kind == Line::kSection) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> Profile::KeyNames(std::string_view section) const {
  const auto lines = LoadLines(path_);
  std::vector<std::string> names;
  const long header = FindSection(lines, Trim(section));
  if (header < 0) return names;
  const size_t end = SectionEnd(lines, static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (lines[i].kind == Line::kEntry) names.push_back(lines[i].name);
  }
  return names;
}

bool Profile::WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
  const std::string sectionName(Trim(section));
  const std::string keyName(Trim(key));
  if (!IsStorableSection(sectionName) || !IsStorableKey(keyName)) return false;
  std::optional<std::string> text;
  if (value) {
    if (!IsStorableText(*value)) return false;
    text = std::string(Trim(*value));
  }
  return ModifyFile(path_, [&](std::vector<Line>& lines) {
    long header = FindSection(lines, sectionName);
    if (header < 0) {
      if (!text) return false;
      const std::string end = NewLineEnd(lines, lines.size());
      if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{.end = end});
      lines.push_back(Line{Line::kSection, "[" + sectionName + "]", sectionName, {}, false, end});
      header = static_cast<long>(lines.size()) - 1;
    }
    const size_t end = SectionEnd(lines, static_cast<size_t>(header));
    size_t lastEntry = static_cast<size_t>(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      if (lines[i].kind != Line::kEntry) continue;
      if (EqualNoCase(lines[i].name, keyName)) {
        if (!text) {
          lines.erase(lines.begin() + static_cast<long>(i));
        } else {
          Line entry = MakeEntry(lines[i].name, *text);  // keeps the key's spelling in the file
          entry.end = lines[i].end;
          lines[i] = std::move(entry);
        }
        return true;
      }
      lastEntry = i;
    }
    if (!text) return false;
    Line entry = MakeEntry(keyName, *text);
    entry.end = NewLineEnd(lines, lastEntry + 1);
    lines.insert(lines.begin() + static_cast<long>(lastEntry) + 1, std::move(entry));
    return true;
  });
}

bool Profile::WriteInt(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool Profile::DeleteSection(std::string_view section) {
  const std::string sectionName(Trim(section));
  return ModifyFile(path_, [&](std::vector<Line>& lines) {
    const long header = FindSection(lines, sectionName);
    if (header < 0) return false;
    const size_t end = SectionEnd(lines, static_cast<size_t>(header));
    lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(end));
    return true;
  });
}

ProfileBatch::ProfileBatch(const std::filesystem::path& file) {
  if (FindBatch(file) != nullptr) return;  // an outer batch of the same profile does the writing
  auto state = std::make_unique<BatchState>();
  state->target = WriteTarget(file);
  std::error_code ec;
  if (!state->target.parent_path().empty()) std::filesystem::create_directories(state->target.parent_path(), ec);
  state->lock = std::make_unique<ProfileLock>(state->target);
  if (!state->lock->locked()) {
    // Without a lock there is no identity to find the batch by: writes then fail on their
    // own, as this batch would.
    ok_ = false;
    return;
  }
  state->failed = !ReadLockedText(state->target, state->text);
  std::lock_guard lock(g_batchMutex);
  g_batches[state->lock->identity()] = state.get();
  state_ = state.release();
}

ProfileBatch::~ProfileBatch() { Commit(); }

bool ProfileBatch::Commit() {
  if (state_ == nullptr) return ok_;
  std::unique_ptr<BatchState> state(static_cast<BatchState*>(state_));
  state_ = nullptr;
  {
    std::lock_guard lock(g_batchMutex);
    g_batches.erase(state->lock->identity());
  }
  ok_ = !state->failed &&
        (!state->changed || WriteFileAtomically(state->target, profile_lines::WriteProfileText(state->text)));
  return ok_;
}

std::filesystem::path WinIniPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / "win.ini";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".config" / "win.ini";
}

std::filesystem::path ProgramProfilePath(const std::filesystem::path& workingFolder, std::string_view programName) {
  std::string file(programName);
  for (char& c : file) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return workingFolder / (file + ".ini");
}

}  // namespace platform
