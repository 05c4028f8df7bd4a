#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/codepage.h"
#include "platform/files.h"

namespace platform {
namespace {

constexpr size_t kMaxValueChars = 4095;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

// One line of the file, classified. Line texts are UTF-8 without their line end.
struct Line {
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string text;
  std::string name;       // section or key name, trimmed
  std::string value;      // entry value, trimmed
  bool hasValue = false;  // the entry line holds "="
};

Line MakeEntry(std::string name, std::string value) {
  Line line{Line::kEntry, name + "=" + value, std::move(name), std::move(value), true};
  return line;
}

Line ParseLine(std::string_view raw) {
  Line line;
  line.text = std::string(raw);
  const std::string_view t = Trim(raw);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    // The name runs to the last "]"; a header without one is read as a key, as Windows does.
    if (const size_t close = t.rfind(']'); close != std::string_view::npos) {
      line.kind = Line::kSection;
      line.name = std::string(Trim(t.substr(1, close - 1)));
      return line;
    }
  }
  line.kind = Line::kEntry;
  const size_t eq = t.find('=');
  line.name = std::string(Trim(t.substr(0, eq)));
  if (eq != std::string_view::npos) {
    line.value = std::string(Trim(t.substr(eq + 1)));
    line.hasValue = true;
  }
  return line;
}

std::vector<Line> ParseLines(std::string_view content) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    pos = end + 1;
    lines.push_back(ParseLine(raw));
  }
  return lines;
}

std::string DecodeFile(std::string bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (IsValidUtf8(bytes)) return bytes;
  return Cp1252ToUtf8(bytes);
}

std::string EncodeFile(const std::vector<Line>& lines) {
  std::string utf8;
  for (const Line& line : lines) {
    utf8 += line.text;
    utf8 += "\r\n";
  }
  if (auto narrow = Utf8ToCp1252(utf8)) return *narrow;
  return utf8;  // keeps characters Windows-1252 cannot hold; readers accept UTF-8
}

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

class ProfileLock;
using ProfileLockHandle = ProfileLock;

// Open write batches by profile path: while one is open, reads and writes of that profile
// in this process go to its lines, and the file is written once when the batch ends.
struct BatchState {
  std::unique_ptr<ProfileLockHandle> lock;
  std::filesystem::path target;
  std::vector<Line> lines;
  bool changed = false;
  bool failed = false;
};

std::mutex g_batchMutex;
std::map<std::string, BatchState*> g_batches;

BatchState* FindBatch(const std::filesystem::path& path) {
  std::lock_guard lock(g_batchMutex);
  auto it = g_batches.find(path.string());
  return it == g_batches.end() ? nullptr : it->second;
}

std::vector<Line> LoadLines(const std::filesystem::path& path) {
  if (const BatchState* batch = FindBatch(path)) return batch->lines;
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
  auto bytes = ReadWholeFile(path);
  if (!bytes) return {};
  auto lines = ParseLines(DecodeFile(std::move(*bytes)));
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

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would not read back as themselves are refused rather than
// written, so that no value can add lines, keys or sections to the file.
bool IsStorableSection(std::string_view name) { return !name.empty() && !HasLineBreak(name); }

bool IsStorableKey(std::string_view name) {
  return !name.empty() && !HasLineBreak(name) && name.find('=') == std::string_view::npos &&
         name.front() != '[' && name.front() != ';';
}

// Holds an exclusive lock on a hidden lock file beside the profile for a read-modify-write.
class ProfileLock {
 public:
  explicit ProfileLock(const std::filesystem::path& file) {
    const auto lockPath = file.parent_path() / ("." + file.filename().string() + ".lock");
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The file a write goes to: a profile that is a symbolic link is written through the link.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto target = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : target;
}

// Reads, edits and atomically replaces the file under the lock. `edit` returns false when
// it changes nothing; the file is then left alone (and not created).
// Reads the file's lines while the caller holds its lock; false when it exists but cannot be read.
bool ReadLockedLines(const std::filesystem::path& path, std::vector<Line>& lines) {
  std::error_code ec;
  lines.clear();
  if (!std::filesystem::exists(path, ec)) return true;
  auto bytes = ReadWholeFile(path);
  if (!bytes) return false;  // never replace a file we could not read
  lines = ParseLines(DecodeFile(std::move(*bytes)));
  return true;
}

template <class Edit>
bool ModifyFile(const std::filesystem::path& profile, Edit edit) {
  if (BatchState* batch = FindBatch(profile)) {
    if (batch->failed) return false;
    if (edit(batch->lines)) batch->changed = true;
    return true;
  }
  const auto path = WriteTarget(profile);
  std::error_code ec;
  if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
  ProfileLock lock(path);
  if (!lock.locked()) return false;
  std::vector<Line> lines;
  if (!ReadLockedLines(path, lines)) return false;
  if (!edit(lines)) return true;
  return WriteFileAtomically(path, EncodeFile(lines));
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

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
  const auto lines = LoadLines(path_);
  const Line* entry = FindEntry(lines, section, key);
  // The default loses trailing blanks only, as on Windows.
  std::string_view value = entry != nullptr && entry->hasValue ? std::string_view(entry->value) : TrimRight(def);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return CutToChars(value, kMaxValueChars);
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
    if (HasLineBreak(*value)) return false;
    text = std::string(Trim(*value));
  }
  return ModifyFile(path_, [&](std::vector<Line>& lines) {
    long header = FindSection(lines, sectionName);
    if (header < 0) {
      if (!text) return false;
      if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
      lines.push_back(Line{Line::kSection, "[" + sectionName + "]", sectionName, {}, false});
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
          lines[i] = MakeEntry(lines[i].name, *text);  // keeps the key's spelling in the file
        }
        return true;
      }
      lastEntry = i;
    }
    if (!text) return false;
    lines.insert(lines.begin() + static_cast<long>(lastEntry) + 1, MakeEntry(keyName, *text));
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

ProfileBatch::ProfileBatch(const std::filesystem::path& file) : path_(file) {
  if (FindBatch(file) != nullptr) return;  // an outer batch of the same profile does the writing
  auto state = std::make_unique<BatchState>();
  state->target = WriteTarget(file);
  std::error_code ec;
  if (!state->target.parent_path().empty()) std::filesystem::create_directories(state->target.parent_path(), ec);
  state->lock = std::make_unique<ProfileLock>(state->target);
  state->failed = !state->lock->locked() || !ReadLockedLines(state->target, state->lines);
  std::lock_guard lock(g_batchMutex);
  g_batches[file.string()] = state.get();
  state_ = state.release();
}

ProfileBatch::~ProfileBatch() { Commit(); }

bool ProfileBatch::Commit() {
  if (state_ == nullptr) return ok_;
  std::unique_ptr<BatchState> state(static_cast<BatchState*>(state_));
  state_ = nullptr;
  {
    std::lock_guard lock(g_batchMutex);
    g_batches.erase(path_.string());
  }
  ok_ = !state->failed && (!state->changed || WriteFileAtomically(state->target, EncodeFile(state->lines)));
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
