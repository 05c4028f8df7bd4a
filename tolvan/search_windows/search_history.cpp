#include "tolvan/search_windows/search_history.h"

#include <sstream>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/base/app_code_page_text.h"
#include "tolvan/search_windows/c_format.h"

namespace tolvan {

namespace {

enum class FieldEnd { kDelimiter, kEndOfFile, kFailed };

// Reads up to `delimiter` (consumed), at most `limit` characters. kFailed when `limit`
// characters came without the delimiter, or the end came before any character when
// `endEndsField` is false.
FieldEnd ReadField(std::istream& in, char delimiter, size_t limit, std::string& field, bool endEndsField) {
  field.clear();
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return endEndsField ? FieldEnd::kEndOfFile : FieldEnd::kFailed;
    if (c == delimiter) return FieldEnd::kDelimiter;
    if (field.size() == limit) return FieldEnd::kFailed;
    field.push_back(static_cast<char>(c));
  }
}

// A name as the file holds it: Windows-1252, short enough for the reader, which stops the
// whole file at a longer one. Line ends stay: the reader takes them as part of the name.
std::string FileName(const std::string& utf8) {
  std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  if (bytes.size() > kMaxHistoryFileNameLength) bytes.resize(kMaxHistoryFileNameLength);
  return bytes;
}

// A title without line feeds, which would end its line (a CR LF pair becomes one blank). A
// carriage return alone stays: it reads back as itself.
std::string OneLineTitle(const std::string& utf8) {
  std::string line;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    line.push_back(utf8[i] == '\n' ? ' ' : utf8[i]);
  }
  return line;
}

// Writes one entry's title (in the configured code page, AppCodePageBytes) and line end so
// that the reader gives the title back: a line that is not the last ends with a line feed;
// the reader drops one carriage return before the end, so a title ending in one gets
// another; and the title with that carriage return stays within the reader's limit.
void AppendTitleLine(std::string& out, const std::string& title, std::string lineEnd, bool last) {
  if (!last && lineEnd.find('\n') == std::string::npos) lineEnd = "\r\n";
  std::string bytes = AppCodePageBytes(title, kMaxHistoryTitleLength);
  for (;;) {
    const bool carriageReturn = !lineEnd.empty() && lineEnd.front() == '\r';
    if (!carriageReturn && !bytes.empty() && bytes.back() == '\r') {
      lineEnd.insert(0, 1, '\r');
      continue;
    }
    const size_t limit = carriageReturn ? kMaxHistoryFieldBytes : kMaxHistoryTitleLength;
    if (bytes.size() <= limit) break;
    bytes = AppCodePageBytes(title, limit);
  }
  out += bytes;
  out += lineEnd;
}

}  // namespace

void ReadHistoryEntries(std::istream& in, History& history) {
  history.clear();
  std::string name;
  std::string title;
  while (in.good()) {
    // A name needs its blank; the last title may end with the file.
    if (ReadField(in, ' ', kMaxHistoryFileNameLength, name, false) != FieldEnd::kDelimiter) break;
    const FieldEnd titleEnd = ReadField(in, '\n', kMaxHistoryTitleLength, title, true);
    if (titleEnd == FieldEnd::kFailed) break;
    std::string lineEnd = titleEnd == FieldEnd::kDelimiter ? "\n" : "";
    if (!title.empty() && title.back() == '\r') {
      title.pop_back();
      lineEnd.insert(0, 1, '\r');
    }
    if (history.size() < kMaxHistoryEntries) {
      history.push_back({platform::Cp1252ToUtf8(name), AppCodePageText(title), lineEnd});
    }
  }
}

std::string WriteHistoryEntries(const History& history) {
  std::string out;
  for (size_t i = 0; i < history.size(); ++i) {
    const HistoryEntry& e = history[i];
    out += FileName(e.fileName);
    out += ' ';
    AppendTitleLine(out, OneLineTitle(e.title), e.lineEnd, i + 1 == history.size());
  }
  return out;
}

void DropMissingHistoryFiles(History& history, const std::filesystem::path& folder) {
  std::erase_if(history, [&](const HistoryEntry& e) {
    std::error_code error;
    const bool exists = std::filesystem::exists(folder / e.fileName, error);
    return error || !exists;
  });
}

void ReadHistoryFile(History& history, const std::filesystem::path& folder, const std::string& fileName) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(folder / fileName);
  if (!bytes) return;
  std::istringstream in(*bytes);
  ReadHistoryEntries(in, history);
  DropMissingHistoryFiles(history, folder);
}

std::optional<std::vector<std::string>> HitListFilesInHistories(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const char* fileName : {kLibraryHistoryFile, kOtherHistoryFile}) {
    const std::filesystem::path file = folder / fileName;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
      if (error) return std::nullopt;
      continue;
    }
    const std::optional<std::string> bytes = platform::ReadWholeFile(file);
    if (!bytes) return std::nullopt;
    std::istringstream in(*bytes);
    History history;
    ReadHistoryEntries(in, history);
    for (const HistoryEntry& entry : history) names.push_back(entry.fileName);
  }
  return names;
}

bool WriteHistoryFile(const History& history, const std::filesystem::path& folder, const std::string& fileName) {
  return platform::WriteFileAtomically(folder / fileName, WriteHistoryEntries(history));
}

void AddHistoryEntry(History& history, const std::string& fileName, const std::string& title) {
  history.insert(history.begin(), {fileName, title});
  if (history.size() > kMaxHistoryEntries) history.pop_back();
}

std::vector<std::string> FormatHistoryItems(const History& history,
                                            const std::function<std::string(const std::string&)>& convertName) {
  std::vector<std::string> items;
  for (size_t i = 0; i < history.size(); ++i) {
    const std::string title = convertName ? convertName(history[i].title) : history[i].title;
    items.push_back(CFormat("%d. %s", static_cast<int>(i + 1), title.c_str()));
  }
  return items;
}

SearchHistory::SearchHistory(std::filesystem::path folder, std::string fileName)
    : folder_(std::move(folder)), fileName_(std::move(fileName)) {}

void SearchHistory::Load() { ReadHistoryFile(entries_, folder_, fileName_); }

bool SearchHistory::Add(const std::string& fileName, const std::string& title) {
  AddHistoryEntry(entries_, fileName, title);
  return Save();
}

bool SearchHistory::AddEntries(const History& oldestFirst) {
  for (const HistoryEntry& entry : oldestFirst) AddHistoryEntry(entries_, entry.fileName, entry.title);
  return Save();
}

bool SearchHistory::Clear() {
  entries_.clear();
  return Save();
}

bool SearchHistory::Save() const { return WriteHistoryFile(entries_, folder_, fileName_); }

}  // namespace tolvan
