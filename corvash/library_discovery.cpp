#include "corvash/library_discovery.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "corvash/corvash_library_info.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace corvash {
namespace {

namespace fs = std::filesystem;

// Log lines are written as narrow Windows text: Windows-1252, CR LF.
void AppendLog(std::string* log, std::string_view utf8) {
  if (log == nullptr) return;
  for (char c : platform::Utf8ToCp1252Lossy(utf8)) {
    if (c == '\n') log->push_back('\r');
    log->push_back(c);
  }
}

// The names of the files (anything but folders) in `folder`, listed once so that each
// table file is looked up without another pass over the folder.
class FolderListing {
 public:
  explicit FolderListing(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path("/") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) continue;
      names_.push_back(it->path().filename().string());
      exact_.insert(names_.back());
    }
  }

  // Files that other programs write may come in either case.
  bool Has(std::string_view name) const {
    if (exact_.count(std::string(name)) != 0) return true;
    return std::any_of(names_.begin(), names_.end(),
                       [name](const std::string& entry) { return platform::EqualNoCase(entry, name); });
  }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> exact_;
};

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The folder's name gives the kind a library there is tested as; a folder that holds the
// files of another kind is told why it is none.
std::string OtherKindHeld(LibraryKind tested, const FolderListing& listing) {
  for (const LibraryKind other : {kMainLibrary, kReplicateLibrary, kUserLibrary}) {
    if (other == tested) continue;
    const auto files = LibraryFilesOf(other);
    const auto held = std::count_if(files.begin(), files.end(),
                                    [&listing](const LibraryFile& file) { return listing.Has(file.name); });
    if (held <= kMaxFilesOfNonLibrary) continue;
    if (other == kUserLibrary) {
      return "  it holds a user library, which is taken from any folder not named \"" +
             std::string(kMainLibraryFolder) + "\" or \"" + std::string(kReplicateLibraryFolder) + "\"\n";
    }
    return std::string("  it holds ") + (other == kMainLibrary ? "the main" : "the replicate") +
           " library, which is taken only from a folder named \"" +
           std::string(other == kMainLibrary ? kMainLibraryFolder : kReplicateLibraryFolder) + "\"\n";
  }
  return {};
}

int SortRank(uint16_t status) { return status == kLibraryPartial ? int{kLibraryComplete} : int{status}; }

}  // namespace

std::optional<std::string> ReadAliasFolder(const fs::path& aliasFile) {
  const std::optional<std::string> text = platform::ReadWholeFile(aliasFile);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  constexpr size_t kMaxLineBytes = 255;
  std::string line;
  char c = 0;
  while (line.size() < kMaxLineBytes && in.get(c)) {
    if (c == '\0') break;
    line.push_back(c);
    if (c == '\n') break;
  }
  // A trailing '/' is dropped like a trailing backslash, so the path never ends in a separator.
  const auto end = line.find_last_not_of(" \t\r\n\\/");
  line.erase(end == std::string::npos ? 0 : end + 1);
  return platform::Cp1252ToUtf8(line);
}

uint16_t TestLibraryFolder(const std::string& name, LibraryKind kind, const std::string& folder, std::string* log) {
  if (!platform::IsRepresentableInCp1252(name)) {
    // Shown as its bytes would read in Windows-1252 (the log's code page), so it can be found.
    const std::string shown = platform::IsValidUtf8(name) ? name : platform::Cp1252ToUtf8(name);
    AppendLog(log, "Folder \"" + shown + "\" is ignored: its name cannot be written in the Windows-1252 code page "
                   "that library names are kept in\n\n");
    return kLibraryUnnamable;
  }
  const auto files = LibraryFilesOf(kind);
  const FolderListing listing(folder);
  const bool retentionIndexDatabase = kind == kMainLibrary && listing.Has(kRetentionIndexDatabaseFile);
  const auto has = [&](const LibraryFile& file) {
    return listing.Has(file.name) || (retentionIndexDatabase && IsRetentionIndexDatabasePart(file.name));
  };
  // The database file counts once towards the files that make a folder a library.
  const auto present = std::count_if(files.begin(), files.end(),
                                     [&listing](const LibraryFile& file) { return listing.Has(file.name); }) +
                       (retentionIndexDatabase ? 1 : 0);
  if (present <= kMaxFilesOfNonLibrary) {
    AppendLog(log, "Folder \"" + name + "\" is not a library\n");
    AppendLog(log, OtherKindHeld(kind, listing));
    return kLibraryNotALibrary;
  }
  AppendLog(log, "Testing library \"" + name + "\":\n");
  uint16_t status = kLibraryComplete;
  for (const LibraryFile& file : files) {
    if (has(file)) continue;
    AppendLog(log, std::string(file.required ? "error" : "warning") + ": file is missed: " +
                       JoinPath(folder, std::string(file.name)) + ",\n");
    status = std::max<uint16_t>(status, file.required ? kLibraryFailed : kLibraryPartial);
  }
  switch (status) {
    case kLibraryComplete: AppendLog(log, "The library is completely functional.\n\n"); break;
    case kLibraryPartial: AppendLog(log, "The library is partly functional. Some searches may fail.\n\n"); break;
    default: AppendLog(log, "Test failed, the library is ignored.\n\n"); break;
  }
  return status;
}

void SortLibraries(std::vector<DiscoveredLibrary>& libraries) {
  std::sort(libraries.begin(), libraries.end(), [](const DiscoveredLibrary& a, const DiscoveredLibrary& b) {
    if (SortRank(a.status) != SortRank(b.status)) return SortRank(a.status) < SortRank(b.status);
    if (a.kind != b.kind) return a.kind < b.kind;
    if (const int c = platform::CompareNoCase(a.name, b.name); c != 0) return c < 0;
    return a.name < b.name;  // names differing only in case: a fixed order all the same
  });
}

std::vector<DiscoveredLibrary> DiscoverLibraries(const fs::path& libraryFolder, std::string* log) {
  // Folders that are links come after the others, so that a library reached both ways is
  // listed under its own folder's name.
  std::vector<std::string> subfolders;
  size_t folders = 0;
  std::error_code ec;
  for (fs::directory_iterator it(libraryFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    const bool link = it->is_symlink(typeError);
    subfolders.insert(link ? subfolders.end() : subfolders.begin() + static_cast<long>(folders++),
                      it->path().filename().string());
  }

  std::vector<DiscoveredLibrary> libraries;
  libraries.reserve(subfolders.size());
  std::map<fs::path, std::string> listedAt;  // real folder -> the name it is listed under
  for (const std::string& name : subfolders) {
    DiscoveredLibrary library;
    library.name = name;
    library.kind = LibraryKindOfFolder(name);
    const fs::path subfolder = libraryFolder / name;
    std::optional<std::string> alias;
    if (const auto aliasFile = platform::FindFileNoCase(subfolder, kAliasFileName)) alias = ReadAliasFolder(*aliasFile);
    library.path = alias ? *alias : JoinPath(libraryFolder.string(), name);
    std::error_code realError, linkError;
    const fs::path real = fs::canonical(library.path, realError);
    const bool link = fs::is_symlink(subfolder, linkError);
    const auto listed = !realError && link ? listedAt.find(real) : listedAt.end();
    if (listed != listedAt.end()) {
      // A link to the folder of a library listed already: one library, once.
      AppendLog(log, "Folder \"" + name + "\" is the library \"" + listed->second + "\" again; it is not listed twice\n\n");
      library.status = kLibraryNotALibrary;
    } else {
      library.status = TestLibraryFolder(name, library.kind, library.path, log);
      const bool usable = library.status == kLibraryComplete || library.status == kLibraryPartial;
      if (!realError && usable) listedAt.emplace(real, name);
    }
    libraries.push_back(std::move(library));
  }
  SortLibraries(libraries);
  return libraries;
}

}  // namespace corvash
