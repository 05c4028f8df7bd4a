/*
 * Runs library discovery through GetLibraryInfo and turns its UTF-16 record into UTF-8 entries
 * that own their strings. DiscoverLibrariesWithCorvash has the record filled, copies it through
 * DiscoveredFromLibInfo and then releases it.
 */
#include "tolvan/engine_client/library_discovery.h"

#include "platform/utf16.h"

namespace tolvan {

std::vector<DiscoveredLibrary> DiscoveredFromLibInfo(const LibInfo& info) {
  std::vector<DiscoveredLibrary> entries;
  if (info.count <= 0 || info.entries == nullptr) return entries;
  entries.reserve(static_cast<size_t>(info.count));
  for (int32_t i = 0; i < info.count; ++i) {
    const LibInfoEntry& e = info.entries[i];
    entries.push_back({platform::Utf16ToUtf8(platform::Utf16View(e.name)),
                       platform::Utf16ToUtf8(platform::Utf16View(e.path)), e.status, e.kind});
  }
  return entries;
}

bool DiscoverLibrariesWithCorvash(const std::filesystem::path& libraryFolder, const std::filesystem::path& logFile,
                                  std::vector<DiscoveredLibrary>& entries) {
  const std::u16string folder = platform::Utf8ToUtf16(libraryFolder.string());
  const std::u16string log = platform::Utf8ToUtf16(logFile.string());
  LibInfo info{};
  const int32_t count = GetLibraryInfo(folder.c_str(), logFile.empty() ? nullptr : log.c_str(), &info);
  // Cleared before the count is looked at, so a failed discovery leaves no old entries with the
  // caller.
  entries.clear();
  if (count <= 0) return false;
  // The copy has to come before the release, because the strings are read through the record's
  // entries.
  entries = DiscoveredFromLibInfo(info);
  ReleaseLibraryInfo(&info);
  return true;
}

}  // namespace tolvan
