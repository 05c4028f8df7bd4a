#pragma once
// Where Dalvenor looks for libraries when the command line names no folder: the library
// folder Tolvan uses, found through the program links in win.ini and Tolvan's own
// settings file, else the program's own folder.

#include <filesystem>
#include <string>

namespace dalvenor {

// `winIni` is the shared win.ini; `programFolder` the folder of the running program.
std::string LibraryFolderFromProfile(const std::filesystem::path& winIni, const std::filesystem::path& programFolder);

}  // namespace dalvenor
