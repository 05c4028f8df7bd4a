#pragma once
// What a spectrum locator's library index means against the main library list: the
// library tests, the display name and short tag of a spectrum's source, and the mapping of
// a stored locator to the current list by library name.

#include <span>
#include <string>
#include <string_view>

#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

// Library index of spectra taken from the Librarian's spectrum list.
inline constexpr int8_t kLocatorSpecList = -4;

// Each requires an id above 0 and an index naming a record of that kind.
bool IsInBaserefLibrary(const SpectrumLocator& locator, const LibraryList& list);
bool IsInReplicateLibrary(const SpectrumLocator& locator, const LibraryList& list);
bool IsInUserLibrary(const SpectrumLocator& locator, const LibraryList& list);

// Index of the first main library of the list; -1 when it has none.
int FindBaserefLibrary(const LibraryList& list);
// The display name of the locator's source equals `name` without regard to case.
bool IsInNamedLibrary(const LibraryList& list, const SpectrumLocator& locator, std::string_view name);

// Any in-memory source, or a spectrum of a main, replicate or user library.
bool IsKnownSource(const SpectrumLocator& locator, const LibraryList& list);
bool IsInReadOnlyLibrary(const SpectrumLocator& locator, const LibraryList& list);
bool IsInMsMsTreeLibrary(const SpectrumLocator& locator, const LibraryList& list);
// The list holds the tandem library and it has its tree text.
bool HasMsMsTreeLibrary(const LibraryList& list);

// The library's name, or for the in-memory sources -1..-4 "Spec. Edit", "Text File",
// "History", "Spec. List"; empty for an index that names nothing.
std::string GetLibraryDisplayName(const LibraryList& list, const SpectrumLocator& locator);

// "M" main, "R" replicate, the first two characters of a user library's name; "E", "A",
// "H", "L" for the in-memory sources; "?" for anything else.
std::string GetLibraryTag(const SpectrumLocator& locator, const LibraryList& list);

// Brings a locator stored against `oldList` to `newList` by library name: true with the new
// index; otherwise (in-memory source, index beyond the old list, library gone) the locator
// is cleared (id, engine byte and index 0) and the result is false.
bool RemapLocatorLibrary(std::span<const LibraryRecord> oldList, SpectrumLocator& locator, const LibraryList& newList);

// After library `removed` went: the spectrum's library index and its structure locator's,
// each on its own, move down one when above it; a structure of the removed library goes.
// A spectrum shared with another holder is copied first, so that holder keeps its numbers.
// (A spectrum of the removed library itself is the caller's to drop.)
void RenumberAfterLibraryRemoved(SpectrumRef& spectrum, int8_t removed);
// The spectrum a window shows, after library `removed` went: one of that library becomes
// the empty spectrum (true); any other is renumbered.
bool FollowRemovedLibrary(SpectrumRef& spectrum, int8_t removed);

}  // namespace tolvan
