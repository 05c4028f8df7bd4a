#pragma once
// The Spec List: the program's working list of spectra, which the Librarian window shows and
// edits and the library search offers as its unknowns. One entry per spectrum holds what the
// list views show without reading the spectrum again. Entry 0 is the first row.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

struct SearchContext;

struct SpecListEntry {
  std::string name;  // library letter codes not decoded
  std::string formula;
  SpectrumLocator locator;
  StructureLocator structureLocator{};
  int32_t casOrRegistry = 0;  // the CAS number, else the registry number negated, else 0
  int32_t number = 0;         // the running number shown in the number column

  SpecListEntry(const Spectrum& spectrum, int32_t runningNumber);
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
  // Removes the entry; the other numbers and the counter stay, so numbers may have gaps.
  void RemoveAt(int index);

  const SpectrumLocator& GetLocator(int index) const { return entry(index).locator; }
  int32_t GetNumber(int index) const { return entry(index).number; }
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
  std::deque<SpecListEntry> entries_;
  int32_t counter_ = 0;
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

}  // namespace tolvan
