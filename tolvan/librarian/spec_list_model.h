#pragma once
// The Spec List: the program's working list of spectra, which the Librarian window shows and
// edits and the library search offers as its unknowns. One entry per spectrum holds what the
// list views show without reading the spectrum again. Entry 0 is the first row.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

struct SearchContext;
class LibraryList;

struct SpecListEntry {
  std::string name;  // library letter codes not decoded
  std::string formula;
  SpectrumLocator locator;
  StructureLocator structureLocator{};
  int32_t casOrRegistry = 0;  // the CAS number, else the registry number negated, else 0
  // The running number shown in the number column is this plus the list's shift, so that a
  // spectrum put at the front moves every other number up without touching them.
  int32_t numberBase = 0;

  SpecListEntry(const Spectrum& spectrum, int32_t base);
  // The entry lists the spectrum the locator names (same id and library index).
  bool Matches(const SpectrumLocator& other) const {
    return locator.id == other.id && locator.library == other.library;
  }
};

// Column kinds of the list views.
inline constexpr int kSpecListColumnNumber = 1;
inline constexpr int kSpecListColumnSource = 2;
inline constexpr int kSpecListColumnName = 3;

class SpecListModel {
 public:
  int size() const { return static_cast<int>(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  const SpecListEntry& entry(int index) const { return entries_[static_cast<size_t>(index)]; }
  // Whether the spectrum is listed, in constant time.
  bool Contains(const SpectrumLocator& locator) const;
  int32_t counter() const { return counter_; }
  bool descending() const { return descending_; }
  int sortColumn() const { return sortColumn_; }

  // Adds the spectrum at the end with the next running number; no duplicate test (rebuilds
  // a stored list in its order).
  void Append(const Spectrum& spectrum);
  // Adds the spectrum at the front as number 1, moving every other number up by one; false,
  // changing nothing, when the spectrum is already listed.
  bool Prepend(const Spectrum& spectrum);
  void Clear();
  // Index of the first entry listing the spectrum; -1 when none.
  int Find(const SpectrumLocator& locator) const;
  // Removes `count` entries from `index`; the numbers above theirs move down to close the
  // gap, so that the numbers stay 1 to size() (the counter with them).
  void RemoveRange(int index, int count);
  void RemoveAt(int index) { RemoveRange(index, 1); }
  // The entry now lists `spectrum` (an edited spectrum stored in its place); its number stays.
  // False, changing nothing, when another entry lists that spectrum already.
  bool ReplaceAt(int index, const Spectrum& spectrum);
  // A library was removed from the library list: entries of `library` must be gone already;
  // spectrum and structure library indexes above it move down by one, and a structure
  // locator of that library is cleared (the structure then comes by CAS number).
  void RenumberAfterLibraryRemoved(int8_t library);

  const SpectrumLocator& GetLocator(int index) const { return entry(index).locator; }
  int32_t GetNumber(int index) const { return entry(index).numberBase + shift_; }
  // The name with the library letter codes shown as the characters they stand for.
  std::string GetDisplayName(int index) const;
  // The entry's structure through the engine connection (by its structure locator, else by
  // its CAS number); false, and the empty structure, when it has none or cannot be read.
  bool GetStructure(int index, SearchContext& context, MoleculeRef& structure) const;

  // Sorts by number (kind 1) or display name without case (kind 3). The first sort by a
  // column is descending for the number and ascending for the name; sorting by the same
  // column again reverses the direction. Ascending sorts keep entries of equal key in their
  // order, descending ones reverse it. `selected` (-1: the first entry) follows its entry.
  // False, changing nothing, for an empty list or another column.
  bool SortByColumn(bool& descendingOut, int columnKind, int& selected);

 private:
  static uint64_t Key(const SpectrumLocator& l) {
    return static_cast<uint64_t>(static_cast<uint32_t>(l.id)) << 8 | static_cast<uint8_t>(l.library);
  }
  void Forget(const SpectrumLocator& locator);

  std::deque<SpecListEntry> entries_;
  std::unordered_map<uint64_t, int> listed_;  // entries per spectrum key (duplicates only by Append)
  int32_t counter_ = 0;
  int32_t shift_ = 0;
  int sortColumn_ = 0;
  bool descending_ = true;
};

// The optional columns a list view shows (number, source; in any order) and whether it asks
// for short captions. The name column is always shown, and last.
struct SpecListViewColumns {
  std::vector<int> optionalColumns;
  bool shortCaptions = false;
  bool Shows(int kind) const;
};

// The kind of the column at a 0-based position: number (when shown), source (when shown),
// then name; 0 past the name column.
int GetSpecListColumnKind(const SpecListViewColumns& view, int position);
// "  #  ", "Source" (short: "Src."), "Name"; empty for another kind.
std::string GetSpecListColumnCaption(int kind, const SpecListViewColumns& view);

// The caption of an entry's structure cell: the number and a blank when the number column
// shows; "(source) " when the source column shows and the source has a name (the short tag
// with short captions, else the library's name); then the display name.
std::string SpecListCellCaption(const SpecListModel& list, int index, const LibraryList& libraries,
                                const SpecListViewColumns& view);

}  // namespace tolvan
