#include "tolvan/engine_client/search_context.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/shared_folder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kStringMainLibraryName = 230;     // "BASEREF"
constexpr unsigned kStringLibraryTestLog = 211;      // "TOLVAN20.WRN"
constexpr unsigned kStringImportScanFile = 256;      // "TOLVAN20.TMP"
constexpr unsigned kStringChooseLibraryFolder = 257;
constexpr unsigned kStringRiLibraryName = 4406;      // "kesp_ri"
constexpr unsigned kMessageLibraryFolderInvalid = 4213;
constexpr unsigned kMessageEngineNotReady = 4301;
constexpr unsigned kMessageNoLibraryFolder = 4302;
constexpr unsigned kMessageLibrariesCannotOpen = 4303;

constexpr size_t kSubstructureLineLimit = 127;
constexpr const char* kSubstructureFiles[] = {"BINSUB", "FITS", "SUBINFO", "SUBSUM"};
constexpr const char* kSubstructureListFile = "SUBINFO";

// The library capabilities the engine is asked for after registration, and the flag each
// answer of 0 gives a library.
struct CapabilityQuery {
  const char* what;
  uint8_t flag;
};
constexpr CapabilityQuery kCapabilityQueries[] = {
    {"3", kLibraryRegistrySearch},
    {"6", kLibraryExactMassSearch},
    {"2", kLibraryPrecursorSearch},
};

// A library the engine would not take, with the engine's error (0: never handed to it).
struct RefusedLibrary {
  std::string name;
  int32_t error = 0;
};

ConnectionResult Done() { return {true, {}}; }
ConnectionResult Fatal(unsigned id) { return {false, ShowMessage(id)}; }

// The engine's structure sources: its two own ones and the temporary store.
void ResetStructureSources(EngineRequest& request) {
  const StructureLocator sources[] = {{-1, 27, -1}, {-1, 63, -1}, {-2, 63, -1}};
  for (const StructureLocator& source : sources) {
    request.structureId = source.id;
    request.structureSource = source.source;
    request.structureIndex = source.index;
    CallEngine(request, ENGINE_RESET_STRUCTURE_SOURCE);
  }
}

int FirstMainLibrary(const LibraryList& libraries) {
  for (int i = 0; i < libraries.size(); ++i) {
    if (libraries.record(i).kind == kLibraryKindMain) return i;
  }
  return -1;
}

// The positions of the registration that the engine cannot use: each is asked for its
// spectrum count, which a library that did not open answers with its error.
std::vector<RefusedLibrary> FindRefusedLibraries(const LibraryList& libraries) {
  std::vector<RefusedLibrary> refused;
  EngineRequestPtr probe = MakeEngineRequest();
  for (int i = 0; i < libraries.size(); ++i) {
    ClearEngineRequest(*probe);
    int32_t count = 0;
    probe->selection.positions[0] = i;
    probe->selection.kinds[0] = libraries.record(i).kind;
    probe->selection.count = 1;
    probe->intOut = &count;
    const int32_t error = CallEngine(*probe, ENGINE_COUNT_SPECTRA);
    if (error != 0) refused.push_back({libraries.record(i).name, error});
  }
  return refused;
}

// Adds the refused libraries to the library test log of the working folder, in the log's
// own form (Windows-1252, CR LF), so that the start-up warning explains them.
void LogRefusedLibraries(const fs::path& workFolder, const std::vector<RefusedLibrary>& refused) {
  if (workFolder.empty() || refused.empty()) return;
  const fs::path log = workFolder / std::string(AppString(kStringLibraryTestLog));
  std::string text;
  for (const RefusedLibrary& library : refused) {
    text += "Opening library \"" + library.name + "\":\n";
    if (library.error == 0) {
      text += "error: the library's path cannot be given to the search engine,\n";
    } else {
      text += "error: the search engine cannot open the library (error " + std::to_string(library.error) + "),\n";
    }
    text += "The library is ignored.\n\n";
  }
  std::string bytes;
  for (char c : platform::Utf8ToCp1252Lossy(text)) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  // Appended only to the user's own log: the working folder may be open to others, and a
  // name they put there must not lead the text into another file (nor another file's bytes
  // into the log). The log is a help; registration goes on without it.
  std::string setAside;
  if (platform::AppendToOwnFile(log, bytes, &setAside) && !setAside.empty()) std::cerr << "Tolvan: " << setAside << '\n';
}

void SetCapabilityFlags(SearchContext& context, EngineRequest& request) {
  LibraryList& libraries = context.libraries;
  std::vector<int32_t> answers(static_cast<size_t>(libraries.size()), 0);
  for (const CapabilityQuery& query : kCapabilityQueries) {
    ClearEngineRequest(request);
    std::fill(answers.begin(), answers.end(), 1);
    request.intOut = answers.data();
    SetRequestText(request, query.what);
    if (CallEngine(request, ENGINE_QUERY_LIBRARY_FILES) != 0) continue;
    for (int i = 0; i < libraries.size(); ++i) {
      if (answers[static_cast<size_t>(i)] == 0) libraries.record(i).flags |= query.flag;
    }
  }
}

void CloseCompanionDatabases(SearchContext& context) {
  if (context.riDatabaseOpen) context.companions->CloseRiDatabase();
  if (context.inchiMode0) context.companions->CloseInChIDatabase();
  context.riDatabaseOpen = false;
  context.inchiMode0 = false;
  context.inchiMode1 = false;
}

void OpenCompanionDatabases(SearchContext& context) {
  CompanionDatabases& databases = *context.companions;
  const LibraryList& libraries = context.libraries;
  context.primaryLibraryIndex = FirstMainLibrary(libraries);
  const int riLibrary = libraries.FindByName(AppString(kStringRiLibraryName));
  const bool hasMain = context.primaryLibraryIndex >= 0;
  const std::string mainPath = hasMain ? libraries.record(context.primaryLibraryIndex).path : std::string();
  context.riDatabaseOpen = hasMain && databases.OpenRiDatabase(mainPath);
  if (!context.riDatabaseOpen && riLibrary >= 0) {
    context.riDatabaseOpen = databases.OpenRiDatabase(libraries.record(riLibrary).path);
  }
  if (hasMain) {
    OpenInChIDatabase(databases, mainPath, context.inchiMode0, context.inchiMode1, context.settings.inchiDerivative);
  } else {
    context.inchiMode0 = false;
    context.inchiMode1 = false;
  }
}

// What the user learns of a library folder that gave no library: where the main library
// is looked for, and where the test of each subfolder is written down.
std::string LibraryFolderProblem(const fs::path& workFolder, const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::path(folder), error)) return "The folder " + folder + " does not exist.";
  return "No library was found in " + folder + ". The main library is looked for in its subfolder " +
         (fs::path(folder) / std::string(AppString(kStringMainLibraryName))).string() +
         ", every other subfolder is tested as a user library, and " +
         (workFolder / std::string(AppString(kStringLibraryTestLog))).string() + " says what each one lacks.";
}

}  // namespace

std::optional<std::string> ChooseNoFolder(std::string_view, const std::string&) { return std::nullopt; }

void InitSearchContext(SearchContext& context) {
  EngineRequestPtr request = MakeEngineRequest();
  SetRequestText(*request, "8192");
  context.engineReady = CallEngine(*request, ENGINE_OPEN) == 0;
}

ConnectionResult OpenSearchContext(SearchContext& context, const fs::path& workFolder,
                                   const LibraryList& savedLibraries, const platform::Profile& profile,
                                   const std::string& defaultLibraryFolder, std::vector<std::string>& failedNames,
                                   const LibraryFolderChooser& chooseFolder) {
  failedNames.clear();
  // Without an engine nothing below can work; it is said once, here, and nothing is sent.
  if (!context.engineReady) return Fatal(kMessageEngineNotReady);

  context.clipboardCounter = 0;
  context.nameList.libraryName.clear();
  context.nameList.position = 0;
  context.substructures.clear();
  context.memorySpectra.Clear();
  CloseCompanionDatabases(context);  // a rescan opens them again below

  SearchSettings& settings = context.settings;
  LoadSearchSettings(profile, true, settings);
  context.workFolder = workFolder;
  settings.searchOptions.structureSortMode = 0;
  settings.searchOptions.matchClusters = settings.searchOptions.matchRings;
  settings.searchOptions.weighting = 0;
  context.weightCount = 0;
  context.loadedWeights.clear();
  context.weights.clear();

  if (settings.libraryFolder.empty()) settings.libraryFolder = WithTrailingSeparator(defaultLibraryFolder);

  while (!context.libraries.LoadFromFolder(workFolder, settings.libraryFolder, failedNames)) {
    ShowMessage(kMessageLibraryFolderInvalid, LibraryFolderProblem(workFolder, settings.libraryFolder));
    const std::optional<std::string> chosen =
        chooseFolder ? chooseFolder(AppString(kStringChooseLibraryFolder), settings.libraryFolder) : std::nullopt;
    if (!chosen) return Fatal(kMessageNoLibraryFolder);
    settings.libraryFolder = WithTrailingSeparator(*chosen);
    failedNames.clear();
  }

  savedLibraries.CopySearchOrderTo(context.libraries);

  if (ConnectionResult registered = RegisterLibraries(context, &failedNames); !registered.ok) return registered;

  EngineRequestPtr request = MakeEngineRequest();
  ResetStructureSources(*request);
  LoadSubstructureInfo(context);
  context.weightCount =
      LoadUVectorWeights(*context.companions, settings.libraryFolder, context.loadedWeights, context.weights);

  OpenCompanionDatabases(context);
  return Done();
}

ConnectionResult RegisterLibraries(SearchContext& context, std::vector<std::string>* refusedNames) {
  if (!context.engineReady) return {false, {}};
  LibraryList& libraries = context.libraries;
  EngineRequestPtr request = MakeEngineRequest();
  // Each pass either registers every library or takes at least one refused library out.
  for (;;) {
    ClearEngineRequest(*request);
    std::vector<RefusedLibrary> refused;
    int32_t result = 0;
    {
      const RegistrationTexts texts = libraries.FillRegistrationRequest(request->selection, context.workFolder);
      // A path that cannot be written in the engine's code page would name another folder.
      for (const std::string& name : texts.unrepresentable) {
        if (libraries.FindByName(name) >= 0) refused.push_back({name, 0});
      }
      if (refused.empty()) {
        result = CallEngine(*request, ENGINE_REGISTER_LIBRARIES);
        CallEngine(*request, ENGINE_END_REGISTRATION);
      }
      request->selection.paths = nullptr;  // the texts go with this scope
      request->selection.extra = nullptr;
    }
    if (result != 0) refused = FindRefusedLibraries(libraries);
    if (result == 0 && refused.empty()) break;
    LogRefusedLibraries(context.workFolder, refused);
    // An error that names no library, or no library left: nothing to search with.
    if (refused.empty() || refused.size() >= static_cast<size_t>(libraries.size())) {
      return Fatal(kMessageLibrariesCannotOpen);
    }
    for (const RefusedLibrary& library : refused) {
      libraries.RemoveByName(library.name);
      if (refusedNames != nullptr) refusedNames->push_back(library.name);
    }
  }

  for (int i = 0; i < libraries.size() && i < kSelectionCapacity; ++i) {
    if (request->selection.kinds[i] == kSelectionKindReadOnly) libraries.MarkReadOnlyLibrary(i);
  }
  SetCapabilityFlags(context, *request);
  return Done();
}

void LoadSubstructureInfo(SearchContext& context) {
  const int main = FirstMainLibrary(context.libraries);
  if (main < 0) return;
  const fs::path folder = context.libraries.record(main).path;
  std::optional<fs::path> listFile;
  for (const char* name : kSubstructureFiles) {
    std::optional<fs::path> file = platform::FindFileNoCase(folder, name);
    if (!file) return;
    if (std::string_view(name) == kSubstructureListFile) listFile = std::move(file);
  }
  const std::optional<std::string> text = platform::ReadWholeFile(*listFile);
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, kSubstructureLineLimit);
    if (line.empty()) continue;
    const size_t blank = line.find(' ');
    SubstructureEntry entry;
    entry.code = platform::Cp1252ToUtf8(line.substr(0, blank));
    if (blank != std::string_view::npos) entry.description = platform::Cp1252ToUtf8(line.substr(blank + 1));
    context.substructures.push_back(std::move(entry));
  }
}

void CloseSearchContext(SearchContext& context) {
  if (!context.workFolder.empty()) {
    std::error_code ignored;
    fs::remove(context.workFolder / std::string(AppString(kStringImportScanFile)), ignored);
  }
  if (context.engineReady) {
    EngineRequestPtr request = MakeEngineRequest();
    request->maxHits = -1;
    CallEngine(*request, ENGINE_NAMES_PAGE_FROM_TEXT);
    ClearEngineRequest(*request);
    ResetStructureSources(*request);
    ClearEngineRequest(*request);
    CallEngine(*request, ENGINE_CLOSE);
    context.engineReady = false;  // a second close sends nothing
  }
  context.memorySpectra.Clear();
  context.weightCount = 0;
  context.loadedWeights = {};
  context.weights = {};
  CloseCompanionDatabases(context);
  context.libraries.Clear();
  context.substructures.clear();
  context.nameList = NameListState();
}

}  // namespace tolvan
