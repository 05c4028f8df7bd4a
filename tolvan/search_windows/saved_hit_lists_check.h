#pragma once
// The saved hit lists of both search windows checked against the libraries as they are now.
// A hit-list file names its hits by library name and identifier, and a library built again
// or replaced under the same name gives those places to other spectra: a hit read back
// would then show another compound under the old name and scores. So at start-up each
// hit-list file of both histories that holds a hit whose spectrum is no longer the one
// found is deleted whole (DropStaleHits), with the hits still found beside it: they were
// ranked among the spectra gone. Its history entry goes with it, and each list is
// removed, and counted, once.
//
// Reading every saved hit at every start would cost seconds with long histories; the check
// reads only the hits of libraries whose content stamp changed since the last check (or
// that were not there then), and nothing at all when no library changed. The stamps of the
// last check are kept in "LibraryStamps.txt" in the working folder, one line per library:
// the stamp in decimal, one blank, the library's name.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace tolvan {

struct SearchContext;
class HitListServices;

inline constexpr const char* kLibraryStampsFile = "LibraryStamps.txt";

// Library name (lower case, as the library list holds it) to content stamp.
using LibraryStamps = std::map<std::string, int32_t>;

// The stamps of the file; nullopt when there is none or it cannot be read. Lines that are
// not a number, a blank and a name are skipped.
std::optional<LibraryStamps> ReadLibraryStamps(const std::filesystem::path& file);
bool WriteLibraryStamps(const std::filesystem::path& file, const LibraryStamps& stamps);

// Checks the hit-list files that the histories of `workFolder` name against the libraries
// of `context`, deletes those with stale hits and keeps the libraries' stamps for the next
// check. Returns the hits of the lists deleted.
int32_t CheckSavedHitLists(const std::filesystem::path& workFolder, SearchContext& context, HitListServices& services);

// The libraries `libraryNames` lost spectra, or left the list, while the program runs: the
// hit-list files of both histories drop those libraries' hits that are gone, and the stamps
// kept for the next check take those libraries' stamps of now (the others' stay as they
// were checked), so that the next start finds nothing to drop again. Returns the hits dropped.
int32_t DropGoneSavedHits(const std::filesystem::path& workFolder, SearchContext& context, HitListServices& services,
                          const std::set<std::string>& libraryNames);

}  // namespace tolvan
