#pragma once
// What the library list needs of library discovery: one entry per subfolder of the library
// folder, in the order discovery sorted them (usable libraries first; main, replicate, then
// user libraries by name). The list is filled through a LibraryDiscovery function, so that
// it does not depend on how discovery is reached; DiscoveredFromLibInfo turns the common
// library's LibInfo result into entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Discovery's kinds and statuses.
inline constexpr uint16_t kDiscoveredMain = 2;
inline constexpr uint16_t kDiscoveredReplicate = 4;
inline constexpr uint16_t kDiscoveredUser = 8;

inline constexpr uint16_t kDiscoveredWorking = 0;
inline constexpr uint16_t kDiscoveredPartlyWorking = 1;
inline constexpr uint16_t kDiscoveredFailedTest = 16;
inline constexpr uint16_t kDiscoveredNoLibrary = 32;
inline constexpr uint16_t kDiscoveredUnusableName = 64;

struct DiscoveredLibrary {
  std::string name;  // subfolder name (UTF-8)
  std::string path;  // the folder tested (alias target or library folder / name)
  uint16_t status = 0;
  uint16_t kind = 0;
};

// Lists the libraries of `libraryFolder`, writing the test log to `logFile`. False when the
// folder cannot be listed or holds no subfolder.
using LibraryDiscovery = std::function<bool(const std::filesystem::path& libraryFolder,
                                            const std::filesystem::path& logFile,
                                            std::vector<DiscoveredLibrary>& entries)>;

// UTF-16 text (null pointer: empty) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

// The entries of a filled LibInfo record (count, entries; each entry's UTF-16 name and path,
// status and kind), in its order. A negative count or null entries give none.
template <class LibInfoRecord>
std::vector<DiscoveredLibrary> DiscoveredFromLibInfo(const LibInfoRecord& info) {
  std::vector<DiscoveredLibrary> entries;
  if (info.count <= 0 || info.entries == nullptr) return entries;
  entries.reserve(static_cast<size_t>(info.count));
  for (int32_t i = 0; i < info.count; ++i) {
    const auto& e = info.entries[i];
    entries.push_back({Utf16ToUtf8(e.name), Utf16ToUtf8(e.path), static_cast<uint16_t>(e.status),
                       static_cast<uint16_t>(e.kind)});
  }
  return entries;
}
