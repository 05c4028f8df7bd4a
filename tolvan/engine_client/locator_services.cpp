/*
 * Interprets a locator's library index: negative values are looked up in a small table of
 * in-memory sources, the others in the library list. The kind tests all go through LibraryOf,
 * which checks id and index before a record is touched, and the flag tests build on them. The last
 * three functions keep locators valid when the list changes, either by matching names or by
 * shifting indexes down after a removal.
 */
#include "tolvan/engine_client/locator_services.h"

#include "platform/codepage.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

struct MemorySource {
  int8_t index;
  unsigned displayString;
  const char* tag;
};

constexpr MemorySource kMemorySources[] = {
    {kLocatorEdited, 574, "E"},    // "Spec. Edit"
    {kLocatorImported, 573, "A"},  // "Text File"
    {kLocatorHistory, 575, "H"},   // "History"
    {kLocatorSpecList, 608, "L"},  // "Spec. List"
};

// Returns a pointer into the constant table, or null for an index it does not list; callers must
// handle null.
const MemorySource* FindMemorySource(int8_t index) {
  for (const MemorySource& s : kMemorySources) {
    if (s.index == index) return &s;
  }
  return nullptr;
}

// The record of a library spectrum, or null when the locator names none.
const LibraryRecord* LibraryOf(const SpectrumLocator& locator, const LibraryList& list) {
  // The id test matters as much as the range: a cleared locator has library 0, a valid index, and
  // only its id of 0 keeps it from counting as a spectrum of the first library.
  if (locator.id <= 0 || locator.library < 0 || locator.library >= list.size()) return nullptr;
  return &list.record(locator.library);
}

bool IsInLibraryOfKind(const SpectrumLocator& locator, const LibraryList& list, uint8_t kind) {
  const LibraryRecord* r = LibraryOf(locator, list);
  return r != nullptr && r->kind == kind;
}

// The first `count` characters of a UTF-8 text.
std::string LeadingCharacters(const std::string& text, int count) {
  size_t end = 0;
  // Each call moves `end` past one whole character, so the cut never splits one. For "Ärzte" and a
  // count of 2 it goes 0, 2, 3.
  for (int i = 0; i < count && end < text.size(); ++i) platform::DecodeUtf8At(text, end);
  return text.substr(0, end);
}

}  // namespace

bool IsInBaserefLibrary(const SpectrumLocator& locator, const LibraryList& list) {
  return IsInLibraryOfKind(locator, list, kLibraryKindMain);
}

bool IsInReplicateLibrary(const SpectrumLocator& locator, const LibraryList& list) {
  return IsInLibraryOfKind(locator, list, kLibraryKindReplicate);
}

bool IsInUserLibrary(const SpectrumLocator& locator, const LibraryList& list) {
  return IsInLibraryOfKind(locator, list, kLibraryKindUser);
}

int FindBaserefLibrary(const LibraryList& list) {
  for (int i = 0; i < list.size(); ++i)
    if (list.record(i).kind == kLibraryKindMain) return i;
  return -1;
}

bool IsInNamedLibrary(const LibraryList& list, const SpectrumLocator& locator, std::string_view name) {
  const std::string display = GetLibraryDisplayName(list, locator);
  // A source without a name matches nothing, not even an empty `name`.
  return !display.empty() && platform::EqualNoCase(display, name);
}

bool IsKnownSource(const SpectrumLocator& locator, const LibraryList& list) {
  // Every negative index passes, including one missing from the table of in-memory sources.
  if (locator.library < 0) return true;
  return IsInBaserefLibrary(locator, list) || IsInReplicateLibrary(locator, list) || IsInUserLibrary(locator, list);
}

bool IsInReadOnlyLibrary(const SpectrumLocator& locator, const LibraryList& list) {
  // The order is needed: IsInUserLibrary proves the index valid before record() uses it.
  return IsInUserLibrary(locator, list) && list.record(locator.library).HasFlag(kLibraryReadOnly);
}

bool IsInMsMsTreeLibrary(const SpectrumLocator& locator, const LibraryList& list) {
  return IsInUserLibrary(locator, list) && list.record(locator.library).HasFlag(kLibraryMsMsTree);
}

bool HasMsMsTreeLibrary(const LibraryList& list) {
  const int index = list.FindByName(kMsMsTreeLibraryName);
  return index >= 0 && list.record(index).HasFlag(kLibraryMsMsTree);
}

std::string GetLibraryDisplayName(const LibraryList& list, const SpectrumLocator& locator) {
  if (const MemorySource* s = FindMemorySource(locator.library)) return std::string(AppString(s->displayString));
  // Only the index is checked here, so a locator with id 0 still gets the library's name.
  if (locator.library >= 0 && locator.library < list.size()) return list.record(locator.library).name;
  return {};
}

std::string GetLibraryTag(const SpectrumLocator& locator, const LibraryList& list) {
  if (locator.library < 0) {
    const MemorySource* s = FindMemorySource(locator.library);
    return s != nullptr ? s->tag : "?";
  }
  if (IsInBaserefLibrary(locator, list)) return "M";
  if (IsInReplicateLibrary(locator, list)) return "R";
  if (IsInUserLibrary(locator, list)) return LeadingCharacters(list.record(locator.library).name, 2);
  return "?";
}

bool RemapLocatorLibrary(std::span<const LibraryRecord> oldList, SpectrumLocator& locator, const LibraryList& newList) {
  if (locator.library >= 0 && static_cast<size_t>(locator.library) < oldList.size()) {
    // The index has meaning only against the old list, so the name carries it over: a library that
    // moved from place 2 to place 0 turns index 2 into 0. The id and extra byte stay as they were.
    const int found = newList.FindByName(oldList[static_cast<size_t>(locator.library)].name);
    if (found >= 0) {
      locator.library = static_cast<int8_t>(found);
      return true;
    }
  }
  locator.id = 0;
  locator.extra = 0;
  locator.library = 0;
  return false;
}

void RenumberAfterLibraryRemoved(SpectrumRef& spectrum, int8_t removed) {
  const bool spectrumMoves = spectrum->Locator.library > removed;
  // This refers into the spectrum as it is now. All three decisions are made before Mutable(),
  // which may switch to a copy, and `structure` is not read after that.
  const ::StructureLocator& structure = spectrum->StructureLocator;
  // The structure locator names its library on its own: a spectrum of an earlier library or
  // of memory may carry the structure of the removed library or of a later one.
  const bool structureGoes = structure.id != 0 && structure.index == removed;
  const bool structureMoves = structure.id != 0 && structure.index > removed;
  // Leaving early avoids copying a shared spectrum that needs no change.
  if (!spectrumMoves && !structureGoes && !structureMoves) return;
  Spectrum& own = spectrum.Mutable();  // a window sharing the spectrum keeps the old numbers
  if (spectrumMoves) --own.Locator.library;
  if (structureGoes) own.StructureLocator = ::StructureLocator{};
  if (structureMoves) --own.StructureLocator.index;
}

bool FollowRemovedLibrary(SpectrumRef& spectrum, int8_t removed) {
  if (spectrum.IsSharedEmpty()) return false;  // nothing shown, nothing to reset
  // Must be tested before renumbering: with library 2 removed, a spectrum of library 3 becomes 2
  // and would then be taken for one of the removed library.
  if (spectrum->Locator.library == removed) {
    spectrum = SpectrumRef();
    return true;
  }
  RenumberAfterLibraryRemoved(spectrum, removed);
  return false;
}

}  // namespace tolvan
