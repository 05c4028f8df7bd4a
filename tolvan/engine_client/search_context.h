#pragma once
// SearchContext: the one engine connection of a Tolvan process. It opens the engine, finds
// the libraries of the library folder, registers them with the engine, opens the databases
// beside them, holds every search-option record and the spectra that live only in memory,
// and closes it all again when the program ends.
//
//   SearchContext context;
//   InitSearchContext(context);                       // the engine is opened
//   ConnectionResult r = OpenSearchContext(context, ...);
//   if (!r.ok) return r.message.exitCode;             // a fatal message was shown
//   ...
//   CloseSearchContext(context);
//
// Fatal messages are shown here but never end the process: the result carries the fatal
// status, and the program's top level ends with it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "tolvan/engine_client/companion_databases.h"
#include "tolvan/engine_client/engine_name_commands.h"
#include "tolvan/engine_client/memory_spectra.h"
#include "tolvan/engine_client/search_settings.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

class MainFrameMessageHub;

// One line of the main library's substructure list.
struct SubstructureEntry {
  std::string code;
  std::string description;
  bool selected = true;

  bool operator==(const SubstructureEntry&) const = default;
};

// State of the incremental name search of the library windows.
struct NameListState {
  uint8_t mode = 1;           // 0 letters only, else letters and digits
  int32_t position = 0;       // list position the engine gave for the current page
  int32_t pageCapacity = 128;
  std::string libraryName;    // the library browsed
  std::vector<NameEntry> page;  // the current page (name_list_browsing.h)
};

struct SearchContext {
  bool engineReady = false;               // the engine opened
  std::filesystem::path workFolder;       // the program's working folder (temporary files)
  SearchSettings settings;                // library folder, option records, InChIKey switches
  bool riDatabaseOpen = false;
  LibraryList libraries;
  std::vector<SubstructureEntry> substructures;
  int32_t weightCount = 0;                // structure-descriptor groups
  std::vector<float> loadedWeights;       // group weights as read
  std::vector<float> weights;             // the copy the weights dialog edits
  MemorySpectra memorySpectra;
  int32_t clipboardCounter = 0;           // numbers pasted structures
  NameListState nameList;
  int32_t primaryLibraryIndex = -1;       // the first main library, -1 when none
  bool inchiMode0 = false;                // the InChIKey database opened in mode 0
  bool inchiMode1 = false;                // ... and in mode 1
  CompanionDatabases* companions = &DefaultCompanionDatabases();  // not owned
  // Where library edits are announced to the windows (the main frame's hub); none in a
  // program without windows. Not owned.
  MainFrameMessageHub* messages = nullptr;
};

// How an opening or a registration ended. When it failed, `message` holds the fatal message
// that was shown (exitCode is the program's exit status), or nothing when no message was due.
struct ConnectionResult {
  bool ok = false;
  MessageResult message;
};

// Asks the user for a library folder: the dialog's title and the folder it starts at;
// nullopt on Cancel.
using LibraryFolderChooser = std::function<std::optional<std::string>(std::string_view title, const std::string& start)>;
// The chooser of a run without a screen (automation, tests): it chooses nothing, which
// answers as Cancel. The program on screen passes the common library's folder dialog.
std::optional<std::string> ChooseNoFolder(std::string_view title, const std::string& start);

// Sends ENGINE_OPEN and sets engineReady when it succeeds. Reports nothing: OpenSearchContext
// reports an engine that did not open.
void InitSearchContext(SearchContext& context);

// Opens the connection: loads the search settings from `profile`, finds the libraries of the
// library folder (the profile's, else `defaultLibraryFolder`; while that holds no library,
// error 4213 and `chooseFolder` ask for another one, and Cancel is fatal 4302), carries the
// search orders of `savedLibraries` over, registers the libraries and opens the databases
// beside them. `failedNames` receives the libraries that failed the library test or that the
// engine refused; both are in the working folder's library test log. `chooseFolder` must be
// set; ChooseNoFolder answers as Cancel.
// An engine that did not open gives fatal 4301 and sends nothing.
// May run again on an open connection (a rescan): the in-memory spectra start afresh.
ConnectionResult OpenSearchContext(SearchContext& context, const std::filesystem::path& workFolder,
                                   const LibraryList& savedLibraries, const platform::Profile& profile,
                                   const std::string& defaultLibraryFolder, std::vector<std::string>& failedNames,
                                   const LibraryFolderChooser& chooseFolder);

// Registers every library of the list with the engine (record i at engine position i), marks
// the libraries the engine keeps read-only and sets their search capabilities. A library the
// engine cannot open (or whose path the engine's code page cannot carry) is named in the
// library test log, taken out of the list and `refusedNames`, and the rest are registered
// again; only when no library is left, or the engine refuses the registration as a whole, is
// it fatal 4303. Sends nothing when the engine is not ready.
ConnectionResult RegisterLibraries(SearchContext& context, std::vector<std::string>* refusedNames = nullptr);

// Reads the substructure list of the main library (its file "SUBINFO", when "BINSUB", "FITS",
// "SUBINFO" and "SUBSUM" are all there) into `substructures`.
void LoadSubstructureInfo(SearchContext& context);

// Closes what Init and Open opened, in this order: the import scan's temporary file, the
// engine (name list, structure sources, ENGINE_CLOSE), the in-memory spectra and weights, the
// retention-index and InChIKey databases. Nothing is sent to an engine that did not open.
void CloseSearchContext(SearchContext& context);

}  // namespace tolvan
