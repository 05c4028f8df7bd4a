#pragma once
// Which subfolders of a library folder hold spectral libraries, of which kind, and
// whether all their files are there. Texts are UTF-8; the test log is Windows-1252 with
// CR LF line ends, ready to be written as it stands.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvash/library_file_tables.h"

namespace corvash {

struct DiscoveredLibrary {
  std::string name;  // the subfolder's name
  std::string path;  // the folder tested (alias target, else library folder/name)
  uint16_t status = 0;  // CorvashLibraryStatus
  LibraryKind kind = kUserLibrary;
};

// The folder named by the first line of an alias file: at most 255 bytes, Windows-1252,
// without trailing blanks, tabs, line ends and separators. nullopt when the file cannot
// be opened; an empty string for an empty first line.
std::optional<std::string> ReadAliasFolder(const std::filesystem::path& aliasFile);

// Tests `folder` against the file table of `kind` and returns the status; the lines for
// the subfolder `name` are appended to `log` when it is given.
uint16_t TestLibraryFolder(const std::string& name, LibraryKind kind, const std::string& folder,
                           std::string* log);

// Usable libraries first (status 0 and 1 alike), then by kind (main, replicate, user),
// then by name without regard to case.
void SortLibraries(std::vector<DiscoveredLibrary>& libraries);

// Every subfolder of `libraryFolder`, tested and sorted; empty when the folder cannot be
// listed. The test log is appended to `log` when it is given. A folder whose name cannot
// be written in Windows-1252 is logged and unnamable; a folder that is a link to the folder
// of a library listed already is logged and no library, so no library is registered twice.
std::vector<DiscoveredLibrary> DiscoverLibraries(const std::filesystem::path& libraryFolder, std::string* log);

}  // namespace corvash
