/*
 * Keeps the entries in display order together with a count per spectrum, which answers duplicate
 * tests without a search. A row's running number is its entry's base plus one shared shift: adding
 * at the front only raises the shift, while removal lowers the larger bases, so sorting the rows
 * never changes a number. Code that adds, drops or renumbers entries has to update the counts as
 * well. The free functions turn a view's column choice into column kinds and captions.
 */
#include "tolvan/librarian/spec_list_model.h"

#include <algorithm>

#include "platform/codepage.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/librarian/spec_list_source.h"

namespace tolvan {

SpecListEntry::SpecListEntry(const Spectrum& spectrum, int32_t base)
    : name(spectrum.Name),
      formula(spectrum.Formula),
      locator(spectrum.Locator),
      structureLocator(spectrum.StructureLocator),
      casOrRegistry(spectrum.CasNumber != 0 ? spectrum.CasNumber : -spectrum.RegistryNumber),
      numberBase(base) {}

void SpecListModel::Append(const Spectrum& spectrum) {
  ++counter_;
  // The shift is taken off so that the shown number equals the counter: after one Append and one
  // Prepend, the next Append has counter 3 and shift 1, and its base 2 shows as 3.
  entries_.emplace_back(spectrum, counter_ - shift_);
  ++listed_[Key(spectrum.Locator)];
}

bool SpecListModel::Prepend(const Spectrum& spectrum) {
  if (Contains(spectrum.Locator)) return false;
  ++shift_;
  // Shows as 1 whatever the shift is. With one entry of base 1 listed, the shift becomes 1 and the
  // new base 0, and the old entry now shows as 2.
  entries_.emplace_front(spectrum, 1 - shift_);
  ++listed_[Key(spectrum.Locator)];
  ++counter_;
  return true;
}

bool SpecListModel::Contains(const SpectrumLocator& locator) const { return listed_.count(Key(locator)) != 0; }

// Erases the key when its count reaches zero, because Contains tests only whether the key is
// there.
void SpecListModel::Forget(const SpectrumLocator& locator) {
  const auto it = listed_.find(Key(locator));
  if (it != listed_.end() && --it->second <= 0) listed_.erase(it);
}

void SpecListModel::Clear() {
  entries_.clear();
  listed_.clear();
  counter_ = 0;
  shift_ = 0;
  sortColumn_ = 0;
  descending_ = true;
}

bool SpecListModel::ReplaceAt(int index, const Spectrum& spectrum) {
  SpecListEntry& old = entries_[static_cast<size_t>(index)];
  if (!old.Matches(spectrum.Locator) && Contains(spectrum.Locator)) return false;
  Forget(old.locator);
  old = SpecListEntry(spectrum, old.numberBase);
  ++listed_[Key(spectrum.Locator)];
  return true;
}

// Keys contain the library index, so the counts are built anew. In-memory entries have negative
// indexes and stay as they are. Two entries can share a key for a while: RemoveLibrary calls this
// with the removed library's entries still listed, and their removal afterwards brings the count
// back down.
void SpecListModel::RenumberAfterLibraryRemoved(int8_t library) {
  listed_.clear();
  for (SpecListEntry& e : entries_) {
    if (e.locator.library > library) --e.locator.library;
    // The structure locator names its library on its own: spectra of lower libraries and
    // in-memory spectra may carry a structure of the removed library or of a later one.
    if (e.structureLocator.id != 0 && e.structureLocator.index == library) {
      e.structureLocator = StructureLocator{};
    } else if (e.structureLocator.id != 0 && e.structureLocator.index > library) {
      --e.structureLocator.index;
    }
    ++listed_[Key(e.locator)];
  }
}

int SpecListModel::Find(const SpectrumLocator& locator) const {
  if (!Contains(locator)) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Matches(locator)) return static_cast<int>(i);
  }
  return -1;
}

void SpecListModel::RemoveRange(int index, int count) {
  if (count <= 0) return;
  std::vector<int32_t> gone;  // the number bases that go, ascending
  gone.reserve(static_cast<size_t>(count));
  // Locators and bases are read before the erase; index and count must lie inside the list, as
  // nothing checks them.
  for (int i = index; i < index + count; ++i) {
    Forget(entry(i).locator);
    gone.push_back(entry(i).numberBase);
  }
  entries_.erase(entries_.begin() + index, entries_.begin() + index + count);
  std::sort(gone.begin(), gone.end());
  for (SpecListEntry& e : entries_) {
    // Lowers each base by how many removed bases lie below it. After a name sort, neighbouring
    // rows may have bases 2 and 4: removing them turns the bases 1, 3, 5 into 1, 2, 3.
    e.numberBase -= static_cast<int32_t>(std::lower_bound(gone.begin(), gone.end(), e.numberBase) - gone.begin());
  }
  counter_ -= count;
}

std::string SpecListModel::GetDisplayName(int index) const {
  return DisplayName(entry(index).locator, entry(index).name);
}

bool SpecListModel::SortByColumn(bool& descendingOut, int columnKind, int& selected) {
  if (entries_.empty()) return false;
  if (columnKind != kSpecListColumnNumber && columnKind != kSpecListColumnName) return false;
  if (selected < 0 || selected >= size()) selected = 0;
  const bool descending = columnKind == sortColumn_ ? !descending_ : columnKind != kSpecListColumnName;
  const SpectrumLocator remembered = entry(selected).locator;

  // Descending sorts put equal keys in the reverse of their previous order: reverse first,
  // then sort stably by a strict "greater".
  if (descending) std::reverse(entries_.begin(), entries_.end());
  if (columnKind == kSpecListColumnNumber) {
    std::stable_sort(entries_.begin(), entries_.end(), [descending](const SpecListEntry& a, const SpecListEntry& b) {
      return descending ? b.numberBase < a.numberBase : a.numberBase < b.numberBase;
    });
  } else {
    std::vector<std::pair<std::string, SpecListEntry>> keyed;
    keyed.reserve(entries_.size());
    // Names are decoded once per entry rather than in each comparison. std::move is just a cast
    // here, so the name is still intact when DisplayName reads it.
    for (SpecListEntry& e : entries_) keyed.emplace_back(DisplayName(e.locator, e.name), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
      const int c = platform::CompareNoCase(a.first, b.first);
      return descending ? c > 0 : c < 0;
    });
    entries_.clear();
    for (auto& [key, e] : keyed) entries_.push_back(std::move(e));
  }

  descending_ = descending;
  sortColumn_ = columnKind;
  selected = Find(remembered);
  descendingOut = descending;
  return true;
}

bool SpecListViewColumns::Shows(int kind) const {
  return std::find(optionalColumns.begin(), optionalColumns.end(), kind) != optionalColumns.end();
}

// With only the source shown, position 0 is the source, 1 the name, and 2 gives 0; the order in
// optionalColumns plays no part.
int GetSpecListColumnKind(const SpecListViewColumns& view, int position) {
  int next = 0;
  for (int kind : {kSpecListColumnNumber, kSpecListColumnSource}) {
    if (!view.Shows(kind)) continue;
    if (position == next) return kind;
    ++next;
  }
  return position == next ? kSpecListColumnName : 0;
}

std::string GetSpecListColumnCaption(int kind, const SpecListViewColumns& view) {
  switch (kind) {
    case kSpecListColumnNumber: return std::string(AppString(532));
    case kSpecListColumnSource: return std::string(AppString(view.shortCaptions ? 712 : 711));
    case kSpecListColumnName: return std::string(AppString(606));
    default: return {};
  }
}

bool SpecListModel::GetStructure(int index, SearchContext& context, MoleculeRef& structure) const {
  // Cleared first, so a bad index leaves no structure from an earlier call behind.
  structure.ClearStructure();
  if (index < 0 || index >= size()) return false;
  const SpecListEntry& e = entry(index);
  return FetchStructure(context, e.structureLocator, e.casOrRegistry, structure);
}

std::string SpecListSourceText(const SpectrumLocator& locator, const LibraryList& libraries, bool shortCaptions) {
  return shortCaptions ? GetLibraryTag(locator, libraries) : GetLibraryDisplayName(libraries, locator);
}

// With both optional columns and a library shown as Acids, entry number 3 reads "3 (Acids)
// Benzene"; without a source text the brackets are left out too.
std::string SpecListCellCaption(const SpecListModel& list, int index, const LibraryList& libraries,
                                const SpecListViewColumns& view) {
  std::string caption;
  if (view.Shows(kSpecListColumnNumber)) caption = std::to_string(list.GetNumber(index)) + " ";
  if (view.Shows(kSpecListColumnSource)) {
    const std::string source = SpecListSourceText(list.GetLocator(index), libraries, view.shortCaptions);
    if (!source.empty()) caption += "(" + source + ") ";
  }
  return caption + list.GetDisplayName(index);
}

}  // namespace tolvan
