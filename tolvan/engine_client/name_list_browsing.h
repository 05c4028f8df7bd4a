#pragma once
// The names list of the library windows: the user picks a library and types the beginning
// of a compound name; the list shows a page of the nearest names of that library in its
// sort order (letters only, or letters and digits) and scrolls through the whole library.
// The page lives in the connection (SearchContext::nameList) and is replaced by every fetch.
//
//   if (HasNameSearchFiles(context, "mine") && OpenNameList(context, "mine", 1, "benz")) {
//     for (int i = 0; i < GetNameListCount(context); ++i) ... GetNameListName(i, context) ...
//     ScrollNameList(context.nameList.pageCapacity + 1 + 40, context);  // 40 names on
//   }

#include <cstdint>
#include <string>

#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

// Whether the library can be browsed: the main library, or a user library whose folder
// holds its three names files; false for an unknown name and for replicate libraries.
bool HasNameSearchFiles(const SearchContext& context, const std::string& libraryName);

// Makes the library the one browsed (and the one library of the name search) and fetches
// the page at `text`. `mode` 0 sorts by letters only, anything else by letters and digits.
bool OpenNameList(SearchContext& context, const std::string& libraryName, uint8_t mode, const std::string& text);
// The page at the typed text. With an edit window: when the user typed meanwhile (the engine
// stopped on it), the page is fetched again for the window's latest text.
bool FetchNamesFromText(SearchContext& context, const std::string& text, intptr_t editWindow = 0);
// The page at list place `position`; a page that would hold fewer than `wanted` names near
// the end of the list is filled from before.
bool FetchNamesAtPosition(SearchContext& context, int32_t position, int32_t wanted);
// The page `offset` names on from the current page's first name (back when negative).
bool FetchNamesPage(SearchContext& context, int32_t offset);
// Moves by offset − pageCapacity − 1 names; the new index of the entry that was first
// before the move, minus one, or -1 when it is no longer in the page or the fetch failed.
int ScrollNameList(int32_t offset, SearchContext& context);

int GetNameListCount(const SearchContext& context);
// The place of the last name of the list browsed (its length less one), as the last page
// fetched told; -1 before a page came or with no library browsed.
int32_t GetNameListLastPosition(const SearchContext& context);
// The entry's name and its sort key (engine's key in the current mode); empty outside the page.
std::string GetNameListName(int index, const SearchContext& context);
std::string GetNameListKey(int index, SearchContext& context);

// The spectrum of an entry of the page; false for an index outside it or an unknown ID.
bool ReadNameListSpectrum(int index, SearchContext& context, SpectrumRef& spectrum,
                          const ReadSpectrumOptions& options = {});
// The structure of an entry: from the main library's structure store by its ID number, else
// the entry's spectrum's structure with its formula in `formula`.
bool ReadNameListStructure(SearchContext& context, int index, MoleculeRef& structure, std::string& formula);

// Makes the names files of a library (ENGINE_BUILD_NAME_INDEX), reporting to the progress
// window `progress`; true when the engine made them.
bool CreateNameSearchFiles(const std::string& libraryName, SearchContext& context, intptr_t progress);

}  // namespace tolvan
