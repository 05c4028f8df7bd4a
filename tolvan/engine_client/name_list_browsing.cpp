/*
 * Keeps one page of a library's sorted names in the connection and moves it through the list by
 * asking the engine for another page. The fetches go through FetchInto, which drops the old page
 * and stores a new one only when the engine answered, with the place of the list's last name in a
 * map keyed by connection. OpenNameList has to come first, since the fetches take library and mode
 * from the connection's state. The readers look entries up by page index.
 */
#include "tolvan/engine_client/name_list_browsing.h"

#include <algorithm>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/engine_client/engine_name_commands.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/structure_services.h"

namespace tolvan {
namespace {

constexpr const char* kNameFiles[] = {"alnumnam.inu", "alphanam.inu", "namesort.dbu"};
constexpr size_t kMaxTypedBytes = 511;

// The page requests' flag: set in the letters-only mode.
bool ModeFlag(const SearchContext& context) { return context.nameList.mode == 0; }

struct Browsed {
  int index = -1;
  uint8_t kind = 0;
};
// The index is looked up by name at each fetch rather than kept, so a library that has left the
// list gives -1 and the fetch fails.
Browsed BrowsedLibrary(const SearchContext& context) {
  const int index = context.libraries.FindByName(context.nameList.libraryName);
  if (index < 0) return {};
  return {index, context.libraries.record(index).kind};
}

// The pointer goes into the page itself, so it is good only until the next fetch; an index outside
// the page gives null.
const NameEntry* EntryAt(const SearchContext& context, int index) {
  const auto& page = context.nameList.page;
  return index >= 0 && index < static_cast<int>(page.size()) ? &page[static_cast<size_t>(index)] : nullptr;
}

// The typed text as the engine takes it: at most 511 bytes, cut between characters.
std::string TypedText(std::string text) {
  if (text.size() <= kMaxTypedBytes) return text;
  // Byte 511 is the first one dropped. If it continues a UTF-8 character, the cut moves back to
  // that character's lead byte: a two-byte character at 510 and 511 leaves 510 bytes.
  size_t end = kMaxTypedBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

bool HasNameSearchFiles(const SearchContext& context, const std::string& libraryName) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0) return false;
  const LibraryRecord& record = context.libraries.record(index);
  if (record.kind == kLibraryKindMain) return true;
  if (record.kind != kLibraryKindUser) return false;
  return std::all_of(std::begin(kNameFiles), std::end(kNameFiles),
                     [&](const char* file) { return platform::FindFileNoCase(record.path, file).has_value(); });
}

bool OpenNameList(SearchContext& context, const std::string& libraryName, uint8_t mode, const std::string& text) {
  // Mode and library name are stored before the fetch because FetchInto and ModeFlag read them
  // from the connection; they stay set even when the fetch fails.
  context.nameList.mode = mode;
  context.nameList.libraryName = libraryName;
  context.libraries.SetSelectionFromNames({libraryName}, 1);
  return FetchNamesFromText(context, text, 0);
}

namespace {

// The place of the last name of each connection's names list, as its last page told.
std::unordered_map<const SearchContext*, int32_t>& LastPlaces() {
  static std::unordered_map<const SearchContext*, int32_t> places;
  return places;
}

// Empties the page, then fetches one with `fetch` (library, page out, position out, the
// request it sent) and keeps it when the engine answered, with the length of the list.
template <typename Fetch>
bool FetchInto(SearchContext& context, Fetch fetch) {
  NameListState& state = context.nameList;
  // The old page goes first, so after a failure the list is empty rather than showing names of
  // another library or place. `position` keeps its old value then.
  state.page.clear();
  LastPlaces().erase(&context);
  const Browsed library = BrowsedLibrary(context);
  if (library.index < 0) return false;
  std::vector<NameEntry> page;
  int32_t at = 0;
  EngineRequestPtr request;
  if (!fetch(library, page, at, request)) return false;
  state.page = std::move(page);
  state.position = at;
  LastPlaces()[&context] = request->itemCount - 1;
  return true;
}

}  // namespace

bool FetchNamesFromText(SearchContext& context, const std::string& text, intptr_t editWindow) {
  return FetchInto(context, [&](const Browsed& library, std::vector<NameEntry>& page, int32_t& at,
                                EngineRequestPtr& request) {
    std::string typed = text;
    for (;;) {
      request = MakeEngineRequest(NameListCallback);
      page.clear();
      const bool ok = EngineNamesPageFromText(*request, context.nameList.pageCapacity, library.index, library.kind,
                                              TypedText(typed), ModeFlag(context), page, at, editWindow);
      // Typing meanwhile stopped the engine: start again with what the edit holds now.
      EngineUiHooks* hooks = GetEngineUiHooks();
      // A page for outdated text is thrown away even when the engine delivered it; the loop ends
      // once the edit is found unmodified after a call. Without an edit window or hooks there is
      // one pass.
      if (editWindow == 0 || hooks == nullptr || !hooks->IsEditModified(editWindow)) return ok;
      typed = hooks->TakeEditText(editWindow);
    }
  });
}

bool FetchNamesAtPosition(SearchContext& context, int32_t position, int32_t wanted) {
  const bool ok = FetchInto(context, [&](const Browsed& library, std::vector<NameEntry>& page, int32_t& at,
                                         EngineRequestPtr& request) {
    request = MakeEngineRequest(NameListCallback);
    // A carriage return before the number marks the text as a list place: place 1200 goes out as
    // "\r1200" through the same call as typed text.
    return EngineNamesPageFromText(*request, context.nameList.pageCapacity, library.index, library.kind,
                                   "\r" + std::to_string(position), ModeFlag(context), page, at, 0);
  });
  if (!ok) return false;
  const auto& page = context.nameList.page;
  const int32_t held = static_cast<int32_t>(page.size());
  // A short page that starts at place 0 has nothing before it and is kept. Otherwise, with 12
  // names held and 40 wanted, the offset is -28, so the new page begins 28 names earlier.
  if (held >= wanted || (held > 0 && page.front().listIndex == 0)) return true;
  return FetchNamesPage(context, held - wanted);  // near the end: fill the page from before
}

bool FetchNamesPage(SearchContext& context, int32_t offset) {
  return FetchInto(context, [&](const Browsed& library, std::vector<NameEntry>& page, int32_t& at,
                                EngineRequestPtr& request) {
    request = MakeEngineRequest(NameListCallback);
    return EngineNamesPageFromPosition(*request, context.nameList.pageCapacity, library.index, library.kind, offset,
                                       ModeFlag(context), page, at);
  });
}

int ScrollNameList(int32_t offset, SearchContext& context) {
  const NameEntry* first = EntryAt(context, 0);
  // The ID is copied out now because the fetch empties the page that `first` points into.
  const int32_t remembered = first != nullptr ? first->id : 0;
  const bool hadFirst = first != nullptr;
  // With a capacity of 100, an offset of 81 moves by -20; the former first entry then sits at
  // index 20 and 19 is returned. If it is still at index 0 the result is -1, the same as when it
  // is gone.
  if (!FetchNamesPage(context, offset - context.nameList.pageCapacity - 1)) return -1;
  if (!hadFirst) return -1;
  const auto& page = context.nameList.page;
  const auto it = std::find_if(page.begin(), page.end(), [&](const NameEntry& e) { return e.id == remembered; });
  return it == page.end() ? -1 : static_cast<int>(it - page.begin()) - 1;
}

int32_t GetNameListLastPosition(const SearchContext& context) {
  const auto it = LastPlaces().find(&context);
  return it != LastPlaces().end() && !context.nameList.libraryName.empty() ? it->second : -1;
}

int GetNameListCount(const SearchContext& context) { return static_cast<int>(context.nameList.page.size()); }

std::string GetNameListName(int index, const SearchContext& context) {
  const NameEntry* e = EntryAt(context, index);
  return e != nullptr ? e->name : std::string();
}

std::string GetNameListKey(int index, SearchContext& context) {
  const NameEntry* e = EntryAt(context, index);
  if (e == nullptr) return {};
  EngineRequestPtr request = MakeEngineRequest();
  std::string name = e->name, key;
  if (!EngineMakeNameKey(*request, name, ModeFlag(context), key)) return {};
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

bool ReadNameListSpectrum(int index, SearchContext& context, SpectrumRef& spectrum, const ReadSpectrumOptions& options) {
  const NameEntry* e = EntryAt(context, index);
  if (e == nullptr) return false;
  SpectrumLocator locator;
  if (!FindSpectrumById(context.nameList.libraryName, context, e->id, locator)) return false;
  return ReadSpectrum(context, locator, spectrum, options);
}

bool ReadNameListStructure(SearchContext& context, int index, MoleculeRef& structure, std::string& formula) {
  // Cleared up front because the main library's path returns without setting a formula; there it
  // stays empty even on success.
  formula.clear();
  const NameEntry* e = EntryAt(context, index);
  if (e == nullptr) return false;
  // The main library's structures are numbered by ID number.
  if (platform::EqualNoCase(context.nameList.libraryName, "BASEREF")) return ReadPrimaryLibraryStructure(e->id, context, structure);
  SpectrumRef spectrum;
  ReadSpectrumOptions options;
  options.structure = true;
  if (!ReadNameListSpectrum(index, context, spectrum, options)) return false;
  formula = spectrum->Formula;
  structure = spectrum->Structure;
  return true;
}

bool CreateNameSearchFiles(const std::string& libraryName, SearchContext& context, intptr_t progress) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0) return false;
  EngineRequestPtr request = MakeEngineRequest(ProgressTextEngineCallback);
  // The window handle travels to the callback inside the request, so it must be set before the
  // call.
  request->userValue.handle = progress;
  SelectOneLibrary(*request, index, kLibraryKindUser);
  return CallEngine(*request, ENGINE_BUILD_NAME_INDEX) == 0;
}

}  // namespace tolvan
