#pragma once
// What the library list needs of library discovery: one entry per subfolder of the library
// folder, in the order discovery sorted them (usable libraries first; main, replicate, then
// user libraries by name). The list is filled through a LibraryDiscovery function;
// DiscoverLibrariesWithCorvash is the program's, the common library's GetLibraryInfo.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corvash/corvash_library_info.h"

namespace tolvan {

// Discovery's kinds and statuses.
inline constexpr uint16_t kDiscoveredMain = 2;
inline constexpr uint16_t kDiscoveredReplicate = 4;
inline constexpr uint16_t kDiscoveredUser = 8;

inline constexpr uint16_t kDiscoveredWorking = kLibraryComplete;
inline constexpr uint16_t kDiscoveredPartlyWorking = kLibraryPartial;
inline constexpr uint16_t kDiscoveredFailedTest = kLibraryFailed;
inline constexpr uint16_t kDiscoveredNoLibrary = kLibraryNotALibrary;
inline constexpr uint16_t kDiscoveredUnusableName = kLibraryUnnamable;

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

// The entries of a filled LibInfo record, in its order (none for a negative count).
std::vector<DiscoveredLibrary> DiscoveredFromLibInfo(const LibInfo& info);

// Discovery through GetLibraryInfo; the result record is released before returning.
bool DiscoverLibrariesWithCorvash(const std::filesystem::path& libraryFolder, const std::filesystem::path& logFile,
                                  std::vector<DiscoveredLibrary>& entries);

}  // namespace tolvan
