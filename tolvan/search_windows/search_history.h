#pragma once
// The history of a search window: the hit-list files it wrote, newest first, with their
// titles; kept in a text file of the working folder ("Library.his", "Other.his"), one line
// per entry: the file name in Windows-1252, one blank, the title in the configured code page
// (Windows-1252, or UTF-8 after its mark for a title Windows-1252 cannot hold, as
// app_code_page_text.h says), CR LF.
//
// A file is written back as it was read: every entry the reader gives is written in the
// bytes it was read from (line ends included), so saving never changes an entry. The
// reader takes the name up to the first blank, line ends included, and the title up to
// the line feed, less one carriage return before it.
//
// The file decides which hit-list files survive a restart (start-up deletes the others),
// so SearchHistory rewrites it, atomically, after every change.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace tolvan {

inline constexpr const char* kLibraryHistoryFile = "Library.his";
inline constexpr const char* kOtherHistoryFile = "Other.his";
inline constexpr size_t kMaxHistoryEntries = 100;
inline constexpr size_t kMaxHistoryFileNameLength = 259;
inline constexpr size_t kMaxHistoryTitleLength = 1023;
// New entries are written with CR LF, which leaves 1022 bytes of a line for the title.
inline constexpr size_t kMaxHistoryFieldBytes = kMaxHistoryTitleLength - 1;

struct HistoryEntry {
  std::string fileName;  // a hit-list file in the working folder; never holds a blank
  std::string title;     // may hold blanks, may be empty
  // How the entry's line ended in the file it was read from ("\r\n", "\n", or at the end
  // of the file "" or "\r"), so that it is written back the same way.
  std::string lineEnd = "\r\n";
  // Entries are the same when their name and title are: the line end is only their form.
  bool operator==(const HistoryEntry& other) const {
    return fileName == other.fileName && title == other.title;
  }
};

using History = std::vector<HistoryEntry>;

// Parses history lines (CR LF or LF); stops at a name or title that is too long, keeping
// the entries before it, and keeps only the first 100 entries.
void ReadHistoryEntries(std::istream& in, History& history);
// The lines of a history file as bytes: what ReadHistoryEntries gave is written back byte
// for byte. Other texts are made to read back: a line feed in a title becomes a blank
// (CR LF as one), a name is cut to 259 bytes and a title to what fits its line.
std::string WriteHistoryEntries(const History& history);
// Removes the entries whose hit-list file is missing from `folder`.
void DropMissingHistoryFiles(History& history, const std::filesystem::path& folder);
// Reads `folder`/`fileName` and drops the entries whose files are gone; a missing or
// unreadable file leaves the history as it was.
void ReadHistoryFile(History& history, const std::filesystem::path& folder, const std::string& fileName);
// Replaces `folder`/`fileName` atomically; false when it cannot be written.
bool WriteHistoryFile(const History& history, const std::filesystem::path& folder, const std::string& fileName);
// The hit-list files that the history files of both search windows in `folder` name (in
// any case), for the clean-up at start-up. nullopt when a history file is there but cannot
// be read: then nobody can say which hit lists are stale.
std::optional<std::vector<std::string>> HitListFilesInHistories(const std::filesystem::path& folder);
// Puts the entry first and drops the oldest beyond 100.
void AddHistoryEntry(History& history, const std::string& fileName, const std::string& title);
// The items of the history box: "%d. %s" with the position from 1 and the converted title.
std::vector<std::string> FormatHistoryItems(const History& history,
                                            const std::function<std::string(const std::string&)>& convertName = {});

// A window's history bound to its file.
class SearchHistory {
 public:
  SearchHistory(std::filesystem::path folder, std::string fileName);

  // Reads the file (entries whose files are gone are dropped).
  void Load();
  // Adds an entry and saves; false when the file could not be rewritten.
  bool Add(const std::string& fileName, const std::string& title);
  // Adds entries, oldest first, and saves once (a run of many searches).
  bool AddEntries(const History& oldestFirst);
  // Empties the history and saves.
  bool Clear();
  bool Save() const;

  const History& entries() const { return entries_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::string fileName_;
  History entries_;
};

}  // namespace tolvan
