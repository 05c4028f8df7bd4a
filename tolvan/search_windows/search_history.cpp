#include "tolvan/search_windows/search_history.h"

#include <sstream>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/search_windows/c_format.h"

namespace {

// Reads up to `delimiter` (consumed), at most `limit` characters. False when `limit`
// characters came without the delimiter, or the end came first and `endEndsField` is false.
bool ReadField(std::istream& in, char delimiter, size_t limit, std::string& field, bool endEndsField) {
  field.clear();
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return endEndsField;
    if (c == delimiter) return true;
    if (field.size() == limit) return false;
    field.push_back(static_cast<char>(c));
  }
}

// A field as the file holds it: Windows-1252, at most 1022 bytes, no line breaks.
std::string FileField(const std::string& utf8) {
  std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  for (char& c : bytes) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (bytes.size() > kMaxHistoryFieldBytes) bytes.resize(kMaxHistoryFieldBytes);
  return bytes;
}

}  // namespace

void ReadHistoryEntries(std::istream& in, History& history) {
  history.clear();
  std::string name;
  std::string title;
  while (in.good()) {
    // A name needs its blank; the last title may end with the file.
    if (!ReadField(in, ' ', kMaxHistoryFileNameLength, name, false)) break;
    if (!ReadField(in, '\n', kMaxHistoryTitleLength, title, true)) break;
    if (!title.empty() && title.back() == '\r') title.pop_back();
    if (history.size() < kMaxHistoryEntries) {
      history.push_back({platform::Cp1252ToUtf8(name), platform::Cp1252ToUtf8(title)});
    }
  }
}

std::string WriteHistoryEntries(const History& history) {
  std::string out;
  for (const HistoryEntry& e : history) {
    out += FileField(e.fileName);
    out += ' ';
    out += FileField(e.title);
    out += "\r\n";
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
