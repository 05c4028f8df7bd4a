/*
 * Loads and saves the layout records of the document windows, with one compile-time table per
 * record driving both directions. A record's Load or Save hands itself and its table to LoadLayout
 * or SaveLayout, which open a batch on the profile's file and walk the table in the section named
 * by the record's kSection. Small builders tie a member to its key and, for checked keys, to a
 * range and fallback. A member left out of its table is neither loaded nor saved, and a renamed
 * key no longer finds the value stored under the old one.
 */
#include "tolvan/views/window_layouts.h"

#include <initializer_list>
#include <string_view>

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

// Returns a fresh vector on each call, so two lists in one record can be reordered independently.
std::vector<int32_t> DefaultOrder() { return {kDefaultColumnOrder.begin(), kDefaultColumnOrder.end()}; }

// The frame placement as a part of a layout record.
void LoadPlacement(WindowPlacement& placement, const platform::Profile& p, std::string_view section) {
  // The result is dropped on purpose of the signature: a missing key is no failure here, it just
  // leaves the placement with length 0, which IsSet() reports. The caption height falls back to
  // 23, so a stored top of 50 with a bottom of 40 loads as 50 and 73.
  LoadWindowPlacement(p, section, placement);
}
bool SavePlacement(const WindowPlacement& placement, platform::Profile& p, std::string_view section) {
  // False when any one of the ten keys could not be written; the others are still tried.
  return SaveWindowPlacement(p, section, placement);
}

template <class L>
constexpr auto Placement(WindowPlacement L::*member) {
  // No In() here, unlike PropertySet: the placement keys share the section of the window's own
  // keys.
  return PartRecord<LoadPlacement, SavePlacement>(member);
}

// The checked keys: a splitter's share outside 0..1 becomes a half, each of a pair's shares
// on its own a third; a tab outside 0..last the first; an arrangement outside 1..3 the first.
template <class L>
constexpr auto Fraction(double L::*member, std::string_view key) {
  // The fallback replaces the value rather than clamping it: a stored 1.2 loads as 0.5, not as 1.
  return RealField(member, key).Range(0, 1, 0.5);
}
template <class L>
constexpr auto FractionPair(std::pair<double, double> L::*member, std::string_view key) {
  // The shares are judged separately, so a stored pair of 0.2 and 1.5 keeps its 0.2 and loads as
  // 0.2 and 0.333.
  return RealPairField(member, key, 0, 0).Range(0, 1, 1.0 / 3.0);
}
template <class L>
constexpr auto Tab(int32_t L::*member, std::string_view key, int32_t last) {
  // `last` is the highest index, not the number of tabs: with 3 the values 0 to 3 pass and a
  // stored 4 selects tab 0.
  return IntField(member, key).Range(0, last, 0);
}
template <class L>
constexpr auto Arrangement(int32_t L::*member) {
  // The key "Layout" is the same in every record that has an arrangement; the records' different
  // sections keep the values apart.
  return IntField(member, "Layout", 1).Range(1, 3, 1);
}

// A pane's property set, kept in a section of its own.
template <class L, class Set>
constexpr auto PropertySet(Set L::*member, std::string_view section) {
  // Set's own Load and Save do the work, so a property set can gain keys without a change to these
  // tables. The section name must be unique among all the records, or two panes would overwrite
  // each other's settings.
  return PartRecord<&Set::Load, &Set::Save>(member).In(section);
}

// L is deduced from the record passed in, and its kSection picks the section. Nothing is written,
// so the batch is not committed.
template <class L, class Table>
void LoadLayout(L& layout, const platform::Profile& p, const Table& fields) {
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadFields(fields, layout, p, L::kSection);
}

template <class L, class Table>
bool SaveLayout(const L& layout, platform::Profile& p, const Table& fields) {
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  // The field result is stored first and Commit stands on the left of the &&, so the batch is
  // committed even when a field failed. With the operands swapped, one failed field would keep the
  // others from being committed.
  const bool ok = SaveFields(fields, layout, p, L::kSection);
  return batch.Commit() && ok;
}

// --- Lib. Search

constexpr auto kLibrarySearchFields = [] {
  using LS = LibrarySearchLayout;
  // A flag's third argument repeats the member's initializer in the header, here true; keep the
  // two alike when either changes.
  return Fields<LS>(
      Placement(&LS::placement), Fraction(&LS::splitter, "Splitter"), Arrangement(&LS::arrangement),
      FractionPair(&LS::listSplitter, "List Splitter"), RealField(&LS::unknownSplitter, "Unknown Splitter"),
      FlagField(&LS::unknownSplitterVertical, "Unknown Splitter Orientation", true),
      FractionPair(&LS::compareSplitter, "Compare Splitter"), Fraction(&LS::hitSplitter, "Hit Splitter"),
      FlagField(&LS::hitSplitterVertical, "Hit Splitter Orientation", true),
      Fraction(&LS::specListSplitter, "SpecList Splitter"),
      FlagField(&LS::specListSplitterVertical, "SpecList Splitter Orientation", true),
      Tab(&LS::listTab, "List Tab", 1), Tab(&LS::compareTab, "Compare Tab", 3), Tab(&LS::hitTab, "Hit Tab", 1),
      Tab(&LS::unknownTab, "Unknown Tab", 2), Tab(&LS::specListTab, "SpecList Tab", 1),
      FlagField(&LS::replicates, "Replicates"), FlagField(&LS::exactMatch, "Exact Match"),
      IntArrayField(&LS::hitsColumns, "Hits Column"), IntArrayField(&LS::specListColumns, "SpecList Column"),
      ColumnOrderField(&LS::hitsColumnOrder, "Hits Column Order"),
      ColumnOrderField(&LS::specListColumnOrder, "SpecList Column Order"),
      PropertySet(&LS::hits, "Library Hit"), PropertySet(&LS::specList, "Library Spec List"),
      PropertySet(&LS::unknownPlot, "Library Unknown Plot"), PropertySet(&LS::hitPlot, "Library Hit Plot"),
      PropertySet(&LS::specListPlot, "Library SpecList Plot"), PropertySet(&LS::unknownText, "Library Unknown Text"),
      PropertySet(&LS::hitText, "Library Hit Text"), PropertySet(&LS::specListText, "Library SpecList Text"),
      PropertySet(&LS::compare, "Library Compare"), PropertySet(&LS::histogram, "Library Histogram"),
      PropertySet(&LS::display, "Library Display"));
}();
// Evaluated by the compiler, so a malformed table stops the build instead of showing up as a bad
// profile.
static_assert(IsWellFormed(kLibrarySearchFields));

// --- Names and MSMS (nothing checked)

constexpr auto kIncrementalSearchFields = [] {
  using IS = IncrementalSearchLayout;
  // With no Range on the numbers, a stored tab of 7 reaches the window as 7; its owner has to cope
  // with an index it has no tab for.
  return Fields<IS>(
      Placement(&IS::placement), TextField(&IS::key, "Key"), RealField(&IS::splitter, "Splitter"),
      IntField(&IS::arrangement, "Layout", 1), RealField(&IS::plotSplitter, "Plot Splitter"),
      FlagField(&IS::plotSplitterVertical, "Plot Splitter Orientation"), IntField(&IS::listTab, "List Tab"),
      IntField(&IS::spectrumTab, "Spectrum Tab"), FlagField(&IS::alpha, "Alpha"),
      PropertySet(&IS::names, "Incremental View"), PropertySet(&IS::plot, "Incremental Plot"),
      PropertySet(&IS::text, "Incremental Text"));
}();
static_assert(IsWellFormed(kIncrementalSearchFields));

constexpr auto kMsmsInfoFields = [] {
  using MS = MsmsInfoLayout;
  // "Last Selected" also comes back as stored, so it has to be checked against the current list
  // before it is used as a position.
  return Fields<MS>(
      Placement(&MS::placement), RealField(&MS::splitter, "Splitter"), IntField(&MS::arrangement, "Layout", 1),
      RealField(&MS::plotSplitter, "Plot Splitter"), FlagField(&MS::plotSplitterVertical, "Plot Splitter Orientation"),
      IntField(&MS::spectrumTab, "Spectrum Tab"), IntField(&MS::lastSelected, "Last Selected"),
      PropertySet(&MS::plot, "MSMS Plot"), PropertySet(&MS::text, "MSMS Text"));
}();
static_assert(IsWellFormed(kMsmsInfoFields));

// --- Other Search and Librarian: the panes' keys, the window's own, then the list's columns
// and the property sets.

template <class L, class... Own>
constexpr auto ListWindowFields(std::string_view hitSet, std::string_view plotSet, std::string_view textSet,
                                Own... own) {
  using W = ListWindowLayout;
  // The member pointers name the shared base W, but the table is made for the derived L, so one
  // list serves both windows. `own` expands in the middle and may be empty. The set sections are
  // parameters because both windows have the same three sets and must not share their storage.
  return Fields<L>(Placement(&W::placement), Fraction(&W::splitter, "Splitter"), Arrangement(&W::arrangement),
                   Fraction(&W::plotSplitter, "Plot Splitter"),
                   FlagField(&W::plotSplitterVertical, "Plot Splitter Orientation"), Tab(&W::listTab, "List Tab", 1),
                   Tab(&W::spectrumTab, "Spectrum Tab", 1), own..., IntArrayField(&W::columns, "Column"),
                   ColumnOrderField(&W::columnOrder, "Column Order"), PropertySet(&W::hits, hitSet),
                   PropertySet(&W::plot, plotSet), PropertySet(&W::text, textSet));
}

// A stored search mode of 0 or 13 becomes 2, the same value a new record starts with.
constexpr auto kOtherSearchFields = ListWindowFields<OtherSearchLayout>(
    "Other Hit", "Other Plot", "Other Text", FlagField(&OtherSearchLayout::replicates, "Replicates"),
    IntField(&OtherSearchLayout::searchMode, "Search Mode", 2).Range(1, 12, 2));
static_assert(IsWellFormed(kOtherSearchFields));

// No keys of its own: the pack is empty and the table holds just the shared fields.
constexpr auto kSpecListFields = ListWindowFields<SpecListLayout>("SpecList Hit", "SpecList Plot", "SpecList Text");
static_assert(IsWellFormed(kSpecListFields));

// --- Compare

constexpr auto kCompareFields = [] {
  using CL = CompareLayout;
  // The Library Search record has a CCompareResultViewProp and a PlotRangeSettings as well; the
  // separate section names let the two windows be set up differently.
  return Fields<CL>(
      Placement(&CL::placement), RealPairField(&CL::splitter, "Splitter", 0, 0), Tab(&CL::tab, "Tab", 3),
      PropertySet(&CL::plot, "Compare Plot"), PropertySet(&CL::result, "Compare Result"),
      PropertySet(&CL::list, "Compare List"), PropertySet(&CL::display, "Compare Display"));
}();
static_assert(IsWellFormed(kCompareFields));

}  // namespace

// The orders start as the default sequence, while the widths start at 0, which fits each column to
// its caption.
LibrarySearchLayout::LibrarySearchLayout() : hitsColumnOrder(DefaultOrder()), specListColumnOrder(DefaultOrder()) {}

void LibrarySearchLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kLibrarySearchFields); }
bool LibrarySearchLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kLibrarySearchFields); }

void LibrarySearchLayout::ResetColors() {
  // The list type is spelled out because the addresses have different pointer types, from which a
  // plain braced list could not deduce one. `display` is not among the sets and keeps its values.
  // A new pane's set has to be added here by hand, and the change reaches the profile only with
  // the next Save.
  for (CAnyViewProp* set : std::initializer_list<CAnyViewProp*>{&hits, &specList, &unknownPlot, &hitPlot, &specListPlot,
                                                                &unknownText, &hitText, &specListText, &compare,
                                                                &histogram}) {
    set->ResetColors();
  }
}

void IncrementalSearchLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kIncrementalSearchFields); }
bool IncrementalSearchLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kIncrementalSearchFields); }

void MsmsInfoLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kMsmsInfoFields); }
bool MsmsInfoLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kMsmsInfoFields); }

// Run by both derived records, so neither has to set the default order itself.
ListWindowLayout::ListWindowLayout() : columnOrder(DefaultOrder()) {}

// LoadLayout must get the derived record: ListWindowLayout has no kSection, and the table also
// covers this record's own members.
void OtherSearchLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kOtherSearchFields); }
bool OtherSearchLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kOtherSearchFields); }

void SpecListLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kSpecListFields); }
bool SpecListLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kSpecListFields); }

void CompareLayout::Load(const platform::Profile& p) { LoadLayout(*this, p, kCompareFields); }
bool CompareLayout::Save(platform::Profile& p) const { return SaveLayout(*this, p, kCompareFields); }

}  // namespace tolvan
