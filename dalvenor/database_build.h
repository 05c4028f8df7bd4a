#pragma once
// The build of a library's structure-similarity databases: every record's structure is
// read through the search engine, prepared, and added to a new u-vector database and a new
// hash database (Yarbel). Both are written under temporary names and renamed over the
// library's current files only when both are complete, so a cancelled or failed build
// leaves the old databases, and their time stamps, as they were. The new files then take
// the times of the library's store, which is how an up-to-date library is recognised.
//
// Builds of one library take turns (a lock file in the library folder): a second build,
// in this program or another, waits until the first is over, showing so, and then builds
// afresh. Each build writes temporary names of its own ("<file>.<pid>.<n>.tmp", made
// exclusively) and installs only those; what killed builds left is removed under the lock.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct EngineRequest;

namespace dalvenor {

// The engine's single entry (EngineCall), or a stand-in in tests.
using EngineFunction = std::function<int32_t(EngineRequest& request, int32_t code)>;

// The progress window of a build; every call may run the user interface's pending events.
class BuildProgress {
 public:
  virtual ~BuildProgress() = default;
  virtual void SetLine(const std::string& text) = 0;
  virtual void SetPosition(int position) = 0;
  virtual bool Cancelled() = 0;
};

// One library to build, as the library list offers it.
struct LibraryToBuild {
  std::string name;         // the folder's name
  std::string path;         // the folder tested, holding the library's files
  bool mainLibrary = false; // the main reference library: registered alone
  bool upToDate = false;    // shown in upper case when the list was last marked
  // The group weights file that Tolvan reads beside its libraries, written with the main
  // library's u-vector database (the group totals over its structures); empty: none.
  std::string weightsFile;
  // The store whose times the databases take; empty: the library's own (StoreFileOf).
  std::string storeFile;
};

// The group weights file of a library folder.
std::string WeightsFileOf(const std::string& libraryFolder);

struct IdRange {
  int32_t lowest = 0;
  int32_t highest = 0;
  int32_t spectra = 0;
};

// Registers the library alone and asks for its number of spectra and its lowest and highest
// identifier (each 0 when its command fails). False when the library cannot be registered.
bool ReadLibraryIdRange(const EngineFunction& engine, const std::string& path, IdRange* range);

// The files of a library's databases, and the library's store whose times they take.
std::vector<std::string> DatabaseFileNames();
std::string StoreFileOf(const LibraryToBuild& library);

// Removes from `folder` the temporary files of `finalNames` that builds left (the names of
// any process, and the fixed ".tmp" names of earlier builds). Only for a caller that holds
// the library's build lock or builds the library itself, when no build can be writing them.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, const std::vector<std::string>& finalNames);

// 1: the new databases are in place, and "N structures done" went to the log.
// 0: the user cancelled (also while waiting for another build of the library); the old
// files are untouched, the log says "terminated by user".
// A library that cannot be built keeps its old files and logs "couldn't create database";
// the result is then 1 as well, so that the run goes on with the next library.
// `referencePath` is the main library registered beside a user library (empty: none);
// `progress` and `log` may be null. The progress moves from `start` to `end`.
int BuildStructureDatabases(const EngineFunction& engine, std::FILE* log, const LibraryToBuild& library,
                            const std::string& referencePath, BuildProgress* progress, int start, int end);

// Builds the libraries in order, each with an equal share of the progress range 0..100;
// a cancel ends the run.
void BuildSelectedLibraries(const EngineFunction& engine, const std::string& referencePath,
                            const std::vector<LibraryToBuild>& libraries, BuildProgress* progress, std::FILE* log);

// The library's name as the list shows it: upper case when up to date, else lower case.
std::string DisplayName(const std::string& name, bool upToDate);

// True when both database files carry the times of the library's store.
bool DatabasesUpToDate(const LibraryToBuild& library);

}  // namespace dalvenor
