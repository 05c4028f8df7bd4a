/*
 * Follows a chain of settings to one folder: a link in win.ini leads to a folder, and the
 * tolvan.ini there names the library folder. Each miss leaves an empty string, which sends control
 * to the next choice.
 */
#include "dalvenor/library_folder.h"

#include "platform/files.h"
#include "platform/profile.h"

namespace dalvenor {
namespace {

constexpr const char* kLinkSection = "TOLVAN";
constexpr const char* kWorkingFolderKey = "WorkDir32";
constexpr const char* kProgramFolderKey = "Path32";
constexpr const char* kTolvanSettings = "tolvan.ini";

}  // namespace

std::string LibraryFolderFromProfile(const std::filesystem::path& winIni, const std::filesystem::path& programFolder) {
  const platform::Profile links(winIni);
  std::string tolvanFolder = links.GetString(kLinkSection, kWorkingFolderKey, "");
  // Path32 counts only when WorkDir32 is empty; a working folder without tolvan.ini does not lead
  // back here.
  if (tolvanFolder.empty()) tolvanFolder = links.GetString(kLinkSection, kProgramFolderKey, "");
  std::string folder;
  if (!tolvanFolder.empty()) {
    // Other programs may have written the settings file's name in another case.
    if (const auto settings = platform::FindFileNoCase(tolvanFolder, kTolvanSettings))
      folder = platform::Profile(*settings).GetString("MAIN", "Library Directory", "");
  }
  if (folder.empty()) folder = programFolder.string();
  return folder;
}

}  // namespace dalvenor
