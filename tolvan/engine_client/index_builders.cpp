/*
 * Builds library index files through the engine and tells which libraries already have them.
 * BuildLibraryIndexes drives the work: it gathers candidate names, lets the dialogs choose, then
 * runs one engine command for each chosen name that is still found, all under one progress window.
 * An index counts as present when its files stand in the library's folder, and the candidate list
 * passes that on by writing the name in upper case. Libraries travel through the dialogs as names,
 * so each is looked up again before use.
 */
#include "tolvan/engine_client/index_builders.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "platform/files.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {
namespace {

// A library the registration marked read-only keeps its accurate m/z files as a user library does.
constexpr uint8_t kLibraryKindReadOnlyMark = 16;

// The files that make an index of `kind` for a library of `libraryKind`; empty when that
// kind of library has none ("never up to date").
std::vector<const char*> IndexFiles(LibraryIndexKind kind, uint8_t libraryKind) {
  // The kind is compared as a whole, not bit by bit, so a value with several bits set matches none
  // of these three.
  const bool main = libraryKind == kLibraryKindMain, user = libraryKind == kLibraryKindUser,
             replicate = libraryKind == kLibraryKindReplicate;
  switch (kind) {
    case LibraryIndexKind::kExactMass:
      if (main) return {"exactmw.in6"};
      if (user) return {"exactmw.inu"};
      return {};
    case LibraryIndexKind::kAccurateMz:
      if (user || libraryKind == kLibraryKindReadOnlyMark)
        return {"peak_em1.dbu", "peak_em1.inu", "loss_em1.dbu", "loss_em1.inu"};
      return {};
    case LibraryIndexKind::kHybrid:
      if (main) return {"loss_am0.in6"};
      if (user) return {"loss_am0.inu"};
      if (replicate) return {"loss_am0.inr"};
      return {};
    case LibraryIndexKind::kInChIKey:
      if (main) return {"inchikey.in6"};
      if (user) return {"inchikey.inu"};
      if (replicate) return {"inchikey.inr"};
      return {};
    case LibraryIndexKind::kRi:
      // This answer does not depend on the library's kind; CandidateKinds is what keeps RI builds
      // to user libraries.
      return {"rivalues.inu"};
  }
  return {};
}

// The library kinds a build offers.
uint8_t CandidateKinds(LibraryIndexKind kind) {
  switch (kind) {
    case LibraryIndexKind::kExactMass: return kLibraryKindMain | kLibraryKindUser;
    case LibraryIndexKind::kRi: return kLibraryKindUser;
    case LibraryIndexKind::kAccurateMz:
    case LibraryIndexKind::kHybrid:
    case LibraryIndexKind::kInChIKey: break;
  }
  // The mask is tested with a bitwise and, so a library qualifies by having one of these bits.
  return kLibraryKindMain | kLibraryKindUser | kLibraryKindReplicate;
}

int32_t EngineCommandOf(LibraryIndexKind kind) {
  switch (kind) {
    case LibraryIndexKind::kExactMass: return ENGINE_BUILD_EXACT_MW_INDEX;
    case LibraryIndexKind::kAccurateMz: return ENGINE_BUILD_ACCURATE_MZ_INDEX;
    case LibraryIndexKind::kHybrid: return ENGINE_BUILD_HYBRID_INDEX;
    case LibraryIndexKind::kInChIKey: return ENGINE_BUILD_INCHIKEY_INDEX;
    case LibraryIndexKind::kRi: break;
  }
  return ENGINE_BUILD_RI_INDEX;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The names of the libraries whose accurate peaks allow the accurate m/z build (the engine's
// file query "10", one answer per registered library, in list order); none when it fails.
std::vector<std::string> AccurateMzCapable(SearchContext& context) {
  const LibraryList& libraries = context.libraries;
  // One answer per registered library: the engine fills one entry for every library of the
  // registration, whatever its kind.
  std::vector<int32_t> answers(static_cast<size_t>(libraries.size()), 1);
  EngineRequestPtr request = MakeEngineRequest();
  // The engine writes its answers through this pointer, so the vector must keep its size until the
  // call is over: three registered libraries need three entries.
  request->intOut = answers.data();
  SetRequestText(*request, "10");
  // The empty test comes first so that the engine is not called without an answer buffer when no
  // library is registered.
  if (answers.empty() || CallEngine(*request, ENGINE_QUERY_LIBRARY_FILES) != 0) return {};
  std::vector<std::string> names;
  const uint8_t kinds = CandidateKinds(LibraryIndexKind::kAccurateMz);
  for (int i = 0; i < libraries.size(); ++i) {
    const LibraryRecord& record = libraries.record(i);
    // Zero means yes here. The entries start at 1, so one the engine left unfilled counts as not
    // capable. Answers and libraries share the same index, which is why libraries of other kinds
    // are skipped here and not left out of the query.
    if ((record.kind & kinds) != 0 && answers[static_cast<size_t>(i)] == 0) names.push_back(record.name);
  }
  return names;
}

}  // namespace

std::string_view IndexBuildTitle(LibraryIndexKind kind) {
  switch (kind) {
    case LibraryIndexKind::kExactMass: return "Creating Exact MW index file";
    case LibraryIndexKind::kAccurateMz: return "Creating Accurate m/z and loss index file";
    case LibraryIndexKind::kHybrid: return "Creating EI Hybrid Search index file";
    case LibraryIndexKind::kInChIKey: return "Creating InChIKey index file";
    case LibraryIndexKind::kRi: break;
  }
  return "Creating RI index file";
}

bool HasLibraryIndex(const SearchContext& context, LibraryIndexKind kind, std::string_view libraryName) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0) return false;
  const LibraryRecord& record = context.libraries.record(index);
  const std::vector<const char*> files = IndexFiles(kind, record.kind);
  // The emptiness test is needed because all_of is true for an empty range, which would report an
  // index for a library kind that has none. Accurate m/z needs all four of its files; one missing
  // makes the index absent.
  return !files.empty() && std::all_of(files.begin(), files.end(), [&](const char* file) {
    return platform::FindFileNoCase(record.path, file).has_value();
  });
}

std::vector<std::string> IndexBuildCandidates(SearchContext& context, LibraryIndexKind kind) {
  std::vector<std::string> names = kind == LibraryIndexKind::kAccurateMz
                                       ? AccurateMzCapable(context)
                                       : context.libraries.ListNamesByKind(CandidateKinds(kind), 0);
  if (kind == LibraryIndexKind::kRi) {
    // Lowering first leaves upper case free to mark an existing index: "MyLib" becomes "mylib", or
    // "MYLIB" once rivalues.inu is there. It also lets the erase below match whatever the
    // registered case.
    for (std::string& name : names) name = Lower(name);
    std::erase(names, std::string("kesp_ri"));
  }
  for (std::string& name : names) {
    // From here on a name may differ in case from the registered one, so the later lookup in
    // BuildLibraryIndexes depends on FindByName accepting that.
    if (HasLibraryIndex(context, kind, name)) name = Upper(name);
  }
  return names;
}

std::vector<std::string> BuildLibraryIndexes(SearchContext& context, LibraryIndexKind kind, IndexBuildDialogs& dialogs) {
  const std::vector<std::string> candidates = IndexBuildCandidates(context, kind);
  std::vector<std::string> chosen;
  // A local copy goes to the dialog, so a cancelled or empty choice leaves the stored setting as
  // it was.
  int32_t riType = context.settings.unspecifiedRiType;
  const bool ok = kind == LibraryIndexKind::kRi ? dialogs.ChooseRiLibraries(candidates, riType, chosen)
                                                : dialogs.ChooseLibraries(kind, candidates, chosen);
  if (!ok || chosen.empty()) return {};
  if (kind == LibraryIndexKind::kRi) context.settings.unspecifiedRiType = riType;

  EngineUiHooks* hooks = GetEngineUiHooks();
  // The window stays 0, meaning none, without hooks; the build then runs with no display and no
  // way to cancel.
  const intptr_t window =
      hooks != nullptr ? hooks->CreateProgressWindow(std::string(IndexBuildTitle(kind)), 0, 100, true) : 0;
  if (hooks != nullptr) hooks->SetProgressLine(window, 1, "Library");
  EngineRequestPtr request = MakeEngineRequest(ProgressEngineCallback);
  std::vector<std::string> built;
  for (const std::string& name : chosen) {
    // A name that is no longer found is passed over, and the loop goes on with the next one.
    const int index = context.libraries.FindByName(name);
    if (index >= 0) {
      if (hooks != nullptr) hooks->SetProgressLine(window, 2, name);
      // One request serves all the libraries, so it is emptied each time; otherwise the "baseref"
      // text set for a main library could reach the next command. The callback is set again after
      // the clearing, and the library selection has to follow it too.
      ClearEngineRequest(*request);
      request->statusProc = ProgressEngineCallback;
      SelectOneLibrary(*request, index, context.libraries.record(index).kind);
      int32_t result = 0;
      if (kind == LibraryIndexKind::kRi) {
        // The RI build has its own call because it also needs the RI type to use.
        result = EngineBuildRiIndex(*request, window, riType);
      } else {
        request->userValue.handle = window;
        request->progressFrom = request->progressTo = 0;  // the engine drives the whole bar
        if (kind == LibraryIndexKind::kExactMass && context.libraries.record(index).kind == kLibraryKindMain)
          SetRequestText(*request, "baseref");
        result = CallEngine(*request, EngineCommandOf(kind));
      }
      // A failed build is left out of the result without stopping the others. The name comes from
      // the record, since the chosen one may have had its case changed.
      if (result == 0) built.push_back(context.libraries.record(index).name);
    }
    // Cancelling is checked after the result is recorded, so a library that was finished still
    // counts and only the remaining ones are dropped.
    if (hooks != nullptr && hooks->IsProgressCancelled(window)) break;
  }
  if (hooks != nullptr) {
    hooks->CloseProgressWindow(window);
    hooks->ShowStatusText({});  // the engine's last "Writing ..." is over
  }
  return built;
}

}  // namespace tolvan
