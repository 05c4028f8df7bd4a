#pragma once
// The five "(Re)Index" commands: each offers the libraries that can get an index (those
// whose index files already exist in upper case, "probably up to date"), lets the user
// choose in a dialog, and has the engine build the chosen ones one after the other under a
// progress window that can be cancelled between libraries. The engine does the building and
// reports through the progress window; a library whose build failed simply stays out of date.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan {

struct SearchContext;

enum class LibraryIndexKind {
  kExactMass,   // "(Re)Index Exact Mass": main and user libraries
  kAccurateMz,  // "(Re)Index Accurate m/z": libraries with accurate peaks (the engine says which)
  kHybrid,      // "(Re)Index EI Hybrid Search": main, user and replicate libraries
  kInChIKey,    // "(Re)Index InChIKey": main, user and replicate libraries
  kRi,          // "(Re)Index RI": user libraries but the retention-index library "kesp_ri"
};

// The progress window's title of a build ("Creating Exact MW index file", ...).
std::string_view IndexBuildTitle(LibraryIndexKind kind);

// Whether the library of that name (any case) has the index files of `kind` for its kind
// (existence only); false when the list has no such library or its kind has none.
bool HasLibraryIndex(const SearchContext& context, LibraryIndexKind kind, std::string_view libraryName);

// The libraries a build offers, in list order, those with their index files in upper case.
// The accurate m/z build offers only libraries for which the engine's file query "10"
// answers 0, and none when the query fails.
std::vector<std::string> IndexBuildCandidates(SearchContext& context, LibraryIndexKind kind);

// The library choice of a build (the dialogs of the "(Re)Index" commands).
class IndexBuildDialogs {
 public:
  virtual ~IndexBuildDialogs() = default;
  // The exact mass, accurate m/z, hybrid and InChIKey builds (`kind` picks the caption).
  // True on OK, with the names chosen, in the dialog's order, in `chosen`.
  virtual bool ChooseLibraries(LibraryIndexKind kind, const std::vector<std::string>& candidates,
                               std::vector<std::string>& chosen) = 0;
  // The RI build, which also shows and returns the RI type for spectra of no column type
  // (0 standard non-polar, 1 semi-standard non-polar, 2 polar, 3 unspecified).
  virtual bool ChooseRiLibraries(const std::vector<std::string>& candidates, int32_t& unspecifiedRiType,
                                 std::vector<std::string>& chosen) = 0;
};

// Runs one "(Re)Index" command: candidates, the dialog, then one engine build per chosen
// library in the chosen order under a progress window ("Library", then the library's name),
// stopping when the window was cancelled. The RI build keeps the RI type chosen in the
// context when the dialog ends with OK and a library was chosen. Returns the names of the
// libraries built (the engine answered 0).
std::vector<std::string> BuildLibraryIndexes(SearchContext& context, LibraryIndexKind kind, IndexBuildDialogs& dialogs);

}  // namespace tolvan
