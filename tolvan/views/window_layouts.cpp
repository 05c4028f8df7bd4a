#include "tolvan/views/window_layouts.h"

#include <initializer_list>

#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {

std::vector<int32_t> DefaultOrder() { return {kDefaultColumnOrder.begin(), kDefaultColumnOrder.end()}; }

double Fraction(const platform::Profile& p, std::string_view s, std::string_view key) {
  return ReadProfileRealChecked(p, s, key, 0, 0, 1, 0.5);
}

// Each of the two fractions on its own: outside 0..1 it becomes 1/3.
std::pair<double, double> FractionPair(const platform::Profile& p, std::string_view s, std::string_view key) {
  auto pair = ReadProfileRealPair(p, s, key, {0, 0});
  const auto check = [](double f) { return f >= 0 && f <= 1 ? f : 1.0 / 3.0; };
  return {check(pair.first), check(pair.second)};
}

int32_t Tab(const platform::Profile& p, std::string_view s, std::string_view key, int32_t last) {
  return ReadProfileIntChecked(p, s, key, 0, 0, last, 0);
}

int32_t Arrangement(const platform::Profile& p, std::string_view s) {
  return ReadProfileIntChecked(p, s, "Layout", 1, 1, 3, 1);
}

void ReadWidths(const platform::Profile& p, std::string_view s, std::string_view key, ColumnWidths& widths) {
  ReadProfileIntList(p, s, key, widths);
}

// The property sets of a record with the sections they live in.
struct SetSection {
  CAnyViewProp* set;
  const char* section;
};
struct ConstSetSection {
  const CAnyViewProp* set;
  const char* section;
};

void LoadSets(const platform::Profile& p, std::initializer_list<SetSection> sets) {
  for (const SetSection& s : sets) s.set->Load(p, s.section);
}
bool SaveSets(platform::Profile& p, std::initializer_list<ConstSetSection> sets) {
  bool ok = true;
  for (const ConstSetSection& s : sets) ok = s.set->Save(p, s.section) && ok;
  return ok;
}

}  // namespace

// --- Lib. Search

LibrarySearchLayout::LibrarySearchLayout() : hitsColumnOrder(DefaultOrder()), specListColumnOrder(DefaultOrder()) {}

void LibrarySearchLayout::Load(const platform::Profile& p) {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadWindowPlacement(p, s, placement);
  splitter = Fraction(p, s, "Splitter");
  arrangement = Arrangement(p, s);
  listSplitter = FractionPair(p, s, "List Splitter");
  unknownSplitter = ReadProfileReal(p, s, "Unknown Splitter", 0);
  unknownSplitterVertical = ReadProfileFlag(p, s, "Unknown Splitter Orientation", true);
  compareSplitter = FractionPair(p, s, "Compare Splitter");
  hitSplitter = Fraction(p, s, "Hit Splitter");
  hitSplitterVertical = ReadProfileFlag(p, s, "Hit Splitter Orientation", true);
  specListSplitter = Fraction(p, s, "SpecList Splitter");
  specListSplitterVertical = ReadProfileFlag(p, s, "SpecList Splitter Orientation", true);
  listTab = Tab(p, s, "List Tab", 1);
  compareTab = Tab(p, s, "Compare Tab", 3);
  hitTab = Tab(p, s, "Hit Tab", 1);
  unknownTab = Tab(p, s, "Unknown Tab", 2);
  specListTab = Tab(p, s, "SpecList Tab", 1);
  replicates = ReadProfileFlag(p, s, "Replicates", false);
  exactMatch = ReadProfileFlag(p, s, "Exact Match", false);
  ReadWidths(p, s, "Hits Column", hitsColumns);
  ReadWidths(p, s, "SpecList Column", specListColumns);
  ReadColumnOrder(p, s, "Hits Column Order", hitsColumnOrder);
  ReadColumnOrder(p, s, "SpecList Column Order", specListColumnOrder);
  LoadSets(p, {{&hits, "Library Hit"},
               {&specList, "Library Spec List"},
               {&unknownPlot, "Library Unknown Plot"},
               {&hitPlot, "Library Hit Plot"},
               {&specListPlot, "Library SpecList Plot"},
               {&unknownText, "Library Unknown Text"},
               {&hitText, "Library Hit Text"},
               {&specListText, "Library SpecList Text"},
               {&compare, "Library Compare"},
               {&histogram, "Library Histogram"}});
  display.Load(p, "Library Display");
}

bool LibrarySearchLayout::Save(platform::Profile& p) const {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SaveWindowPlacement(p, s, placement);
  ok = WriteProfileReal(p, s, "Splitter", splitter) && ok;
  ok = p.WriteInt(s, "Layout", arrangement) && ok;
  ok = WriteProfileRealPair(p, s, "List Splitter", listSplitter) && ok;
  ok = WriteProfileReal(p, s, "Unknown Splitter", unknownSplitter) && ok;
  ok = WriteProfileFlag(p, s, "Unknown Splitter Orientation", unknownSplitterVertical) && ok;
  ok = WriteProfileRealPair(p, s, "Compare Splitter", compareSplitter) && ok;
  ok = WriteProfileReal(p, s, "Hit Splitter", hitSplitter) && ok;
  ok = WriteProfileFlag(p, s, "Hit Splitter Orientation", hitSplitterVertical) && ok;
  ok = WriteProfileReal(p, s, "SpecList Splitter", specListSplitter) && ok;
  ok = WriteProfileFlag(p, s, "SpecList Splitter Orientation", specListSplitterVertical) && ok;
  ok = p.WriteInt(s, "List Tab", listTab) && ok;
  ok = p.WriteInt(s, "Compare Tab", compareTab) && ok;
  ok = p.WriteInt(s, "Hit Tab", hitTab) && ok;
  ok = p.WriteInt(s, "Unknown Tab", unknownTab) && ok;
  ok = p.WriteInt(s, "SpecList Tab", specListTab) && ok;
  ok = WriteProfileFlag(p, s, "Replicates", replicates) && ok;
  ok = WriteProfileFlag(p, s, "Exact Match", exactMatch) && ok;
  ok = WriteProfileIntList(p, s, "Hits Column", hitsColumns) && ok;
  ok = WriteProfileIntList(p, s, "SpecList Column", specListColumns) && ok;
  ok = WriteColumnOrder(p, s, "Hits Column Order", hitsColumnOrder) && ok;
  ok = WriteColumnOrder(p, s, "SpecList Column Order", specListColumnOrder) && ok;
  ok = SaveSets(p, {{&hits, "Library Hit"},
                    {&specList, "Library Spec List"},
                    {&unknownPlot, "Library Unknown Plot"},
                    {&hitPlot, "Library Hit Plot"},
                    {&specListPlot, "Library SpecList Plot"},
                    {&unknownText, "Library Unknown Text"},
                    {&hitText, "Library Hit Text"},
                    {&specListText, "Library SpecList Text"},
                    {&compare, "Library Compare"},
                    {&histogram, "Library Histogram"}}) &&
       ok;
  ok = display.Save(p, "Library Display") && ok;
  return batch.Commit() && ok;
}

void LibrarySearchLayout::ResetColors() {
  for (CAnyViewProp* set : std::initializer_list<CAnyViewProp*>{&hits, &specList, &unknownPlot, &hitPlot, &specListPlot,
                                                                &unknownText, &hitText, &specListText, &compare,
                                                                &histogram}) {
    set->ResetColors();
  }
}

// --- Names (nothing checked)

void IncrementalSearchLayout::Load(const platform::Profile& p) {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadWindowPlacement(p, s, placement);
  key = p.GetString(s, "Key", "");
  splitter = ReadProfileReal(p, s, "Splitter", 0);
  arrangement = p.GetInt(s, "Layout", 1);
  plotSplitter = ReadProfileReal(p, s, "Plot Splitter", 0);
  plotSplitterVertical = ReadProfileFlag(p, s, "Plot Splitter Orientation", false);
  listTab = p.GetInt(s, "List Tab", 0);
  spectrumTab = p.GetInt(s, "Spectrum Tab", 0);
  alpha = ReadProfileFlag(p, s, "Alpha", false);
  LoadSets(p, {{&names, "Incremental View"}, {&plot, "Incremental Plot"}, {&text, "Incremental Text"}});
}

bool IncrementalSearchLayout::Save(platform::Profile& p) const {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SaveWindowPlacement(p, s, placement);
  ok = p.WriteString(s, "Key", key) && ok;
  ok = WriteProfileReal(p, s, "Splitter", splitter) && ok;
  ok = p.WriteInt(s, "Layout", arrangement) && ok;
  ok = WriteProfileReal(p, s, "Plot Splitter", plotSplitter) && ok;
  ok = WriteProfileFlag(p, s, "Plot Splitter Orientation", plotSplitterVertical) && ok;
  ok = p.WriteInt(s, "List Tab", listTab) && ok;
  ok = p.WriteInt(s, "Spectrum Tab", spectrumTab) && ok;
  ok = WriteProfileFlag(p, s, "Alpha", alpha) && ok;
  ok = SaveSets(p, {{&names, "Incremental View"}, {&plot, "Incremental Plot"}, {&text, "Incremental Text"}}) && ok;
  return batch.Commit() && ok;
}

// --- MSMS (nothing checked)

void MsmsInfoLayout::Load(const platform::Profile& p) {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadWindowPlacement(p, s, placement);
  splitter = ReadProfileReal(p, s, "Splitter", 0);
  arrangement = p.GetInt(s, "Layout", 1);
  plotSplitter = ReadProfileReal(p, s, "Plot Splitter", 0);
  plotSplitterVertical = ReadProfileFlag(p, s, "Plot Splitter Orientation", false);
  spectrumTab = p.GetInt(s, "Spectrum Tab", 0);
  lastSelected = p.GetInt(s, "Last Selected", 0);
  LoadSets(p, {{&plot, "MSMS Plot"}, {&text, "MSMS Text"}});
}

bool MsmsInfoLayout::Save(platform::Profile& p) const {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SaveWindowPlacement(p, s, placement);
  ok = WriteProfileReal(p, s, "Splitter", splitter) && ok;
  ok = p.WriteInt(s, "Layout", arrangement) && ok;
  ok = WriteProfileReal(p, s, "Plot Splitter", plotSplitter) && ok;
  ok = WriteProfileFlag(p, s, "Plot Splitter Orientation", plotSplitterVertical) && ok;
  ok = p.WriteInt(s, "Spectrum Tab", spectrumTab) && ok;
  ok = p.WriteInt(s, "Last Selected", lastSelected) && ok;
  ok = SaveSets(p, {{&plot, "MSMS Plot"}, {&text, "MSMS Text"}}) && ok;
  return batch.Commit() && ok;
}

// --- Other Search and Librarian

ListWindowLayout::ListWindowLayout() : columnOrder(DefaultOrder()) {}

void ListWindowLayout::LoadPanes(const platform::Profile& p, const char* s) {
  LoadWindowPlacement(p, s, placement);
  splitter = Fraction(p, s, "Splitter");
  arrangement = Arrangement(p, s);
  plotSplitter = Fraction(p, s, "Plot Splitter");
  plotSplitterVertical = ReadProfileFlag(p, s, "Plot Splitter Orientation", false);
  listTab = Tab(p, s, "List Tab", 1);
  spectrumTab = Tab(p, s, "Spectrum Tab", 1);
}

void ListWindowLayout::LoadColumnsAndSets(const platform::Profile& p, const char* s, const char* const sections[3]) {
  ReadWidths(p, s, "Column", columns);
  ReadColumnOrder(p, s, "Column Order", columnOrder);
  LoadSets(p, {{&hits, sections[0]}, {&plot, sections[1]}, {&text, sections[2]}});
}

bool ListWindowLayout::SavePanes(platform::Profile& p, const char* s) const {
  bool ok = SaveWindowPlacement(p, s, placement);
  ok = WriteProfileReal(p, s, "Splitter", splitter) && ok;
  ok = p.WriteInt(s, "Layout", arrangement) && ok;
  ok = WriteProfileReal(p, s, "Plot Splitter", plotSplitter) && ok;
  ok = WriteProfileFlag(p, s, "Plot Splitter Orientation", plotSplitterVertical) && ok;
  ok = p.WriteInt(s, "List Tab", listTab) && ok;
  return p.WriteInt(s, "Spectrum Tab", spectrumTab) && ok;
}

bool ListWindowLayout::SaveColumnsAndSets(platform::Profile& p, const char* s, const char* const sections[3]) const {
  bool ok = WriteProfileIntList(p, s, "Column", columns);
  ok = WriteColumnOrder(p, s, "Column Order", columnOrder) && ok;
  return SaveSets(p, {{&hits, sections[0]}, {&plot, sections[1]}, {&text, sections[2]}}) && ok;
}

namespace {
constexpr const char* kOtherSets[3] = {"Other Hit", "Other Plot", "Other Text"};
constexpr const char* kSpecListSets[3] = {"SpecList Hit", "SpecList Plot", "SpecList Text"};
}  // namespace

void OtherSearchLayout::Load(const platform::Profile& p) {
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadPanes(p, kSection);
  replicates = ReadProfileFlag(p, kSection, "Replicates", false);
  searchMode = ReadProfileIntChecked(p, kSection, "Search Mode", 2, 1, 12, 2);
  LoadColumnsAndSets(p, kSection, kOtherSets);
}

bool OtherSearchLayout::Save(platform::Profile& p) const {
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SavePanes(p, kSection);
  ok = WriteProfileFlag(p, kSection, "Replicates", replicates) && ok;
  ok = p.WriteInt(kSection, "Search Mode", searchMode) && ok;
  ok = SaveColumnsAndSets(p, kSection, kOtherSets) && ok;
  return batch.Commit() && ok;
}

void SpecListLayout::Load(const platform::Profile& p) {
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadPanes(p, kSection);
  LoadColumnsAndSets(p, kSection, kSpecListSets);
}

bool SpecListLayout::Save(platform::Profile& p) const {
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SavePanes(p, kSection);
  ok = SaveColumnsAndSets(p, kSection, kSpecListSets) && ok;
  return batch.Commit() && ok;
}

// --- Compare

void CompareLayout::Load(const platform::Profile& p) {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one read of the file for the whole record
  LoadWindowPlacement(p, s, placement);
  splitter = ReadProfileRealPair(p, s, "Splitter", {0, 0});
  tab = Tab(p, s, "Tab", 3);
  LoadSets(p, {{&plot, "Compare Plot"}, {&result, "Compare Result"}, {&list, "Compare List"}});
  display.Load(p, "Compare Display");
}

bool CompareLayout::Save(platform::Profile& p) const {
  const char* s = kSection;
  platform::ProfileBatch batch(p.path());  // one rewrite of the file for the whole record
  bool ok = SaveWindowPlacement(p, s, placement);
  ok = WriteProfileRealPair(p, s, "Splitter", splitter) && ok;
  ok = p.WriteInt(s, "Tab", tab) && ok;
  ok = SaveSets(p, {{&plot, "Compare Plot"}, {&result, "Compare Result"}, {&list, "Compare List"}}) && ok;
  ok = display.Save(p, "Compare Display") && ok;
  return batch.Commit() && ok;
}

}  // namespace tolvan
