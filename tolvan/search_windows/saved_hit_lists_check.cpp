/*
 * Finds out which libraries changed by comparing their content stamps with those kept in the
 * working folder, and has the saved hits of changed libraries checked. The start-up check and the
 * check during a run share one walk over both histories; they differ in the test that names the
 * unchanged libraries and in whether a whole list or single hits are dropped. Each then brings the
 * kept stamps up to date for the next start.
 */
#include "tolvan/search_windows/saved_hit_lists_check.h"

#include <charconv>
#include <sstream>

#include "platform/files.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/search_windows/hit_list_file.h"
#include "tolvan/search_windows/search_history.h"

namespace tolvan {

namespace fs = std::filesystem;

std::optional<LibraryStamps> ReadLibraryStamps(const fs::path& file) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(file);
  if (!bytes) return std::nullopt;
  LibraryStamps stamps;
  std::istringstream lines(*bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first blank separates, so a name may hold blanks itself: "12 my lib" gives stamp 12
    // for "my lib".
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 == line.size()) continue;
    int32_t stamp = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + blank, stamp);
    // The number must fill everything before the blank and fit 32 bits; "12x lib" is skipped. When
    // a name occurs twice, the later line wins.
    if (error != std::errc() || end != line.data() + blank) continue;
    stamps[line.substr(blank + 1)] = stamp;
  }
  return stamps;
}

bool WriteLibraryStamps(const fs::path& file, const LibraryStamps& stamps) {
  std::string text;
  for (const auto& [name, stamp] : stamps) text += std::to_string(stamp) + " " + name + "\r\n";
  return platform::WriteFileAtomically(file, text);
}

namespace {

// The content stamps of the libraries listed now; empty when the engine cannot tell.
LibraryStamps CurrentLibraryStamps(SearchContext& context) {
  LibraryStamps now;
  if (const std::optional<std::vector<int32_t>> stamps = QueryLibraryContentStamps(context)) {
    // Stamps are matched to libraries by position, so the engine's answer must follow the order of
    // the library list.
    for (int i = 0; i < context.libraries.size(); ++i) now[context.libraries.record(i).name] = (*stamps)[i];
  }
  return now;
}

int32_t DropStaleHitsOfHistories(const fs::path& workFolder, HitListServices& services,
                                 const LibraryUnchanged& unchanged, StaleHits policy) {
  int32_t dropped = 0;
  for (const char* historyFile : {kLibraryHistoryFile, kOtherHistoryFile}) {
    History history;
    ReadHistoryFile(history, workFolder, historyFile);
    // The second history is read only after the lists of the first were handled, so a file deleted
    // there is no longer among its entries and is not counted again.
    for (const HistoryEntry& entry : history) dropped += DropStaleHits(workFolder / entry.fileName, services, unchanged, policy);
  }
  return dropped;
}

}  // namespace

int32_t CheckSavedHitLists(const fs::path& workFolder, SearchContext& context, HitListServices& services) {
  const fs::path stampsFile = workFolder / kLibraryStampsFile;
  const std::optional<LibraryStamps> last = ReadLibraryStamps(stampsFile);
  const LibraryStamps now = CurrentLibraryStamps(context);
  // The same libraries with the same contents as at the last check: every hit was confirmed
  // then or found since.
  const bool known = last.has_value() && !now.empty();
  if (known && *last == now) return 0;

  const LibraryUnchanged unchanged = [&](const std::string& name) {
    // Without stamps from both times, no library counts as unchanged.
    if (!known) return false;
    const auto before = last->find(name);
    const auto after = now.find(name);
    return before != last->end() && after != now.end() && before->second == after->second;
  };
  const int32_t dropped = DropStaleHitsOfHistories(workFolder, services, unchanged, StaleHits::kDropTheList);
  // When the engine gave no stamps, the old file stays, and the next start compares with the last
  // stamps known.
  if (!now.empty()) WriteLibraryStamps(stampsFile, now);
  return dropped;
}

int32_t DropGoneSavedHits(const fs::path& workFolder, SearchContext& context, HitListServices& services,
                          const std::set<std::string>& libraryNames) {
  if (libraryNames.empty()) return 0;
  const int32_t dropped = DropStaleHitsOfHistories(
      workFolder, services, [&libraryNames](const std::string& name) { return libraryNames.count(name) == 0; },
      StaleHits::kDropTheHits);
  const fs::path stampsFile = workFolder / kLibraryStampsFile;
  std::optional<LibraryStamps> kept = ReadLibraryStamps(stampsFile);
  const LibraryStamps now = CurrentLibraryStamps(context);
  // With no stamps kept, none are written: a file made here would claim that the other libraries
  // had been checked, too.
  if (!kept || now.empty()) return dropped;
  for (const std::string& name : libraryNames) {
    const auto stamp = now.find(name);
    // Kept {a:1, b:2} with {a:3, b:4} now and only a named becomes {a:3, b:2}, so the next start
    // still sees that b changed.
    if (stamp != now.end()) (*kept)[name] = stamp->second;
    else kept->erase(name);
  }
  WriteLibraryStamps(stampsFile, *kept);
  return dropped;
}

}  // namespace tolvan
