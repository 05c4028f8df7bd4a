/*
 * Checks the list of spectra behind the Spec List: its entries, their running numbers, its sort
 * order and the texts of its columns. A test fills a model with spectra, changes it and compares
 * rows, numbers or locators with what is expected. Numbers and rows are separate orders: Prepend
 * gives the newest entry number 1, sorting moves rows without renumbering them, and a removal
 * closes the gap in the numbers whatever the row order. The locator's id and library decide
 * whether a spectrum is already listed, so lookups are checked again after entries are replaced or
 * renumbered. Sorting hands the direction and the selected row back through its arguments.
 */
#include "tolvan/librarian/spec_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/codepage.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {

namespace {

// Sets just the name and the locator. As lookups go by locator, callers that only search pass an
// empty name.
Spectrum MakeSpectrum(std::string name, int32_t id, int8_t library = 0) {
  Spectrum s;
  s.Name = std::move(name);
  s.Locator.id = id;
  s.Locator.library = library;
  return s;
}

// "name:number" for every entry, first first.
std::string Rows(const SpecListModel& model) {
  std::string text;
  for (int i = 0; i < model.size(); ++i) {
    // Row position and number are read separately, so a sorted list shows its numbers out of
    // order, as in "s1:3 s3:2". The stored name is used, not the display name.
    text += (i ? " " : "") + model.entry(i).name + ":" + std::to_string(model.GetNumber(i));
  }
  return text;
}

// Each new entry goes to row 0 with number 1 and pushes the others up by one: X starts as 1,
// becomes 2 when Y arrives and 3 after Z.
TEST(SpecListModel, PrependNumbersNewestFirstAndRefusesDuplicates) {
  SpecListModel model;
  EXPECT_TRUE(model.Prepend(MakeSpectrum("X", 1)));
  EXPECT_TRUE(model.Prepend(MakeSpectrum("Y", 2)));
  EXPECT_TRUE(model.Prepend(MakeSpectrum("Z", 3)));
  EXPECT_EQ(Rows(model), "Z:1 Y:2 X:3");

  // Id 2 in library 0 is already listed, so another name does not make this a new spectrum.
  Spectrum again = MakeSpectrum("Y renamed", 2);
  again.Locator.extra = 77;  // the engine's byte and the spare bytes play no part
  again.Locator.padding[1] = 5;
  EXPECT_FALSE(model.Prepend(again));
  EXPECT_EQ(Rows(model), "Z:1 Y:2 X:3");
  // A refused spectrum must not use up a number, or the next ones would leave a gap.
  EXPECT_EQ(model.counter(), 3);

  // Same id, other source: a different spectrum.
  EXPECT_TRUE(model.Prepend(MakeSpectrum("Y in memory", 2, -1)));
  EXPECT_TRUE(model.Prepend(MakeSpectrum("Y elsewhere", 2, 4)));
  EXPECT_EQ(model.size(), 5);
  // Find gives the row, not the number. The rows are now "Y elsewhere", "Y in memory", Z, Y, X, so
  // library -1 is found at row 1 and library 0 at row 3; -1 means not listed.
  EXPECT_EQ(model.Find(MakeSpectrum("", 2, -1).Locator), 1);
  EXPECT_EQ(model.Find(MakeSpectrum("", 2, 0).Locator), 3);
  EXPECT_EQ(model.Find(MakeSpectrum("", 9, 0).Locator), -1);
}

TEST(SpecListModel, RemovalClosesTheNumbersGap) {
  SpecListModel model;
  for (int id : {1, 2, 3}) model.Prepend(MakeSpectrum("s" + std::to_string(id), id));
  // The rows are s3:1 s2:2 s1:3, so this takes out s2, and s1 moves from 3 to 2.
  model.RemoveAt(1);
  EXPECT_EQ(Rows(model), "s3:1 s1:2");
  model.Prepend(MakeSpectrum("s4", 4));
  EXPECT_EQ(Rows(model), "s4:1 s3:2 s1:3");
  EXPECT_EQ(model.counter(), 3);
  // Append puts the entry last and gives it the next number after the counter, here 4; nothing
  // else is renumbered.
  model.Append(MakeSpectrum("s5", 5));
  EXPECT_EQ(Rows(model), "s4:1 s3:2 s1:3 s5:4");
  EXPECT_FALSE(model.Contains(MakeSpectrum("", 2).Locator)) << "the removed spectrum may come back";

  // Numbers in another order than the rows (sorted by name): a run of rows takes numbers
  // from all over, and every number above one of them moves down by how many went below it.
  bool byName = false;
  int keep = 0;
  ASSERT_TRUE(model.SortByColumn(byName, kSpecListColumnName, keep));
  ASSERT_EQ(Rows(model), "s1:3 s3:2 s4:1 s5:4");
  // The second argument is a count, so rows 1 and 2 go, which hold numbers 2 and 1. Both lie below
  // the remaining 3 and 4, so s1 becomes 3 - 2 = 1 and s5 becomes 4 - 2 = 2.
  model.RemoveRange(1, 2);
  EXPECT_EQ(Rows(model), "s1:1 s5:2");
  EXPECT_EQ(model.counter(), 2);
  model.RemoveRange(0, 0);
  EXPECT_EQ(Rows(model), "s1:1 s5:2") << "nothing to remove";

  bool descending = false;
  int selected = 0;
  model.SortByColumn(descending, 3, selected);
  // Clearing resets the sort state as well as the entries: column 0, direction descending. The
  // counter returns to 0, so the next entry is number 1 again.
  model.Clear();
  EXPECT_TRUE(model.empty());
  EXPECT_EQ(model.counter(), 0);
  EXPECT_EQ(model.sortColumn(), 0);
  EXPECT_TRUE(model.descending());
  model.Append(MakeSpectrum("after", 9));
  EXPECT_EQ(Rows(model), "after:1");
}

TEST(SpecListModel, AppendRestoresAStoredListInOrder) {
  SpecListModel model;
  model.Append(MakeSpectrum("a", 1));
  model.Append(MakeSpectrum("b", 2));
  model.Append(MakeSpectrum("a again", 1));  // no duplicate test here
  EXPECT_EQ(Rows(model), "a:1 b:2 a again:3");
  // Prepending after a restore moves every restored number up by one, the repeated spectrum's
  // included.
  EXPECT_TRUE(model.Prepend(MakeSpectrum("c", 3)));
  EXPECT_EQ(Rows(model), "c:1 a:2 b:3 a again:4");
}

TEST(SpecListModel, EntriesKeepWhatTheViewsShow) {
  Spectrum s = MakeSpectrum("\xC3\xA1-carotene", 42, 3);  // "á" stands for beta in library names
  s.Formula = "C40H56";
  s.StructureLocator = StructureLocator{77, 6, 3};
  s.CasNumber = 7235407;
  s.RegistryNumber = 12;
  SpecListModel model;
  model.Prepend(s);
  const SpecListEntry& e = model.entry(0);
  EXPECT_EQ(e.formula, "C40H56");
  EXPECT_EQ(e.structureLocator.id, 77);
  EXPECT_EQ(e.structureLocator.source, 6);
  // One field carries two kinds of number, told apart by sign: a CAS number is kept positive and
  // comes first, otherwise the registry number is stored negated (12 becomes -12), and 0 means
  // neither is known.
  EXPECT_EQ(e.casOrRegistry, 7235407);
  EXPECT_EQ(model.GetLocator(0).id, 42);
  EXPECT_EQ(model.GetLocator(0).library, 3);
  EXPECT_EQ(e.name, "\xC3\xA1-carotene");
  // Only the display form replaces the letter; the entry keeps the name's original bytes, as the
  // check above shows.
  EXPECT_EQ(model.GetDisplayName(0), "\xCE\xB2-carotene");

  s.CasNumber = 0;
  // A new id is needed for each variant, since Prepend would refuse the same locator.
  s.Locator.id = 43;
  model.Prepend(s);
  EXPECT_EQ(model.entry(0).casOrRegistry, -12);
  s.RegistryNumber = 0;
  s.Locator.id = 44;
  model.Prepend(s);
  EXPECT_EQ(model.entry(0).casOrRegistry, 0);
}

TEST(SpecListModel, HeaderClicksSortAndReverse) {
  SpecListModel model;
  for (const char* name : {"beta", "Alpha", "gamma", "delta"}) model.Prepend(MakeSpectrum(name, model.size() + 1));
  EXPECT_EQ(Rows(model), "delta:1 gamma:2 Alpha:3 beta:4");

  // A first click on the number column sorts descending, a first click on the name column
  // ascending, and a second click on the same column reverses it. Numbers stay with their entries
  // throughout.
  struct Step {
    int column;
    bool descending;
    const char* rows;
  } steps[] = {
      {1, true, "beta:4 Alpha:3 gamma:2 delta:1"},
      {1, false, "delta:1 gamma:2 Alpha:3 beta:4"},
      {3, false, "Alpha:3 beta:4 delta:1 gamma:2"},
      {3, true, "gamma:2 delta:1 beta:4 Alpha:3"},
      {1, true, "beta:4 Alpha:3 gamma:2 delta:1"},
  };
  int selected = -1;  // no selection: the first entry
  for (const Step& step : steps) {
    // Starts from the opposite of the expected direction, so the check fails if the call does not
    // write the flag back.
    bool descending = !step.descending;
    EXPECT_TRUE(model.SortByColumn(descending, step.column, selected));
    EXPECT_EQ(descending, step.descending);
    EXPECT_EQ(model.descending(), step.descending);
    EXPECT_EQ(model.sortColumn(), step.column);
    EXPECT_EQ(Rows(model), step.rows);
  }

  // The source column and an empty list sort nothing and keep the last sort.
  bool descending = false;
  selected = 2;
  EXPECT_FALSE(model.SortByColumn(descending, 2, selected));
  // The last step of the table sorted column 1 descending, and the refused call must leave that in
  // place.
  EXPECT_EQ(model.sortColumn(), 1);
  EXPECT_TRUE(model.descending());
  EXPECT_EQ(selected, 2);
  SpecListModel empty;
  EXPECT_FALSE(empty.SortByColumn(descending, 1, selected));
}

TEST(SpecListModel, SelectionFollowsItsEntry) {
  SpecListModel model;
  // Names run against the ids (id 1 is n6, id 6 is n1), so the rows start as n1 to n6, numbered 1
  // to 6.
  for (int id = 1; id <= 6; ++id) model.Prepend(MakeSpectrum("n" + std::to_string(7 - id), id));
  for (int start = 0; start < model.size(); ++start) {
    for (int column : {1, 3}) {
      int selected = start;
      // The model is not rebuilt between rounds, so the chosen entry is read afresh before each
      // sort. Here each sort turns the six rows round: an entry selected at row 0 must be followed
      // to row 5, one at row 2 to row 3.
      const SpectrumLocator chosen = model.GetLocator(start);
      bool descending = false;
      ASSERT_TRUE(model.SortByColumn(descending, column, selected));
      ASSERT_GE(selected, 0);
      EXPECT_EQ(model.GetLocator(selected).id, chosen.id);
    }
  }
}

// Case is ignored, so the three names tie and keep their list order 1, 2, 4 when ascending.
// Descending is the exact reverse, 4, 2, 1; a stable sort with the comparison turned round would
// leave them at 1, 2, 4.
TEST(SpecListModel, EqualNamesKeepOrderAscendingAndSwapDescending) {
  SpecListModel model;
  model.Prepend(MakeSpectrum("Same", 1));
  model.Prepend(MakeSpectrum("other", 2));
  model.Prepend(MakeSpectrum("SAME", 3));
  model.Prepend(MakeSpectrum("same", 4));
  bool descending = false;
  int selected = 0;
  model.SortByColumn(descending, 3, selected);  // ascending
  EXPECT_EQ(Rows(model), "other:3 same:1 SAME:2 Same:4");
  model.SortByColumn(descending, 3, selected);  // descending: the three equal names swap
  EXPECT_EQ(Rows(model), "Same:4 SAME:2 same:1 other:3");
}

TEST(SpecListModel, SortsRealSpectraByName) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  MspTestFile file = ReadMspForTests(msp);
  ASSERT_GE(file.spectra.size(), 600u);
  std::vector<Spectrum> spectra(file.spectra.begin(), file.spectra.begin() + 600);
  // Distinct ids from 1 let repeated compound names all be listed, and let nameOf find a spectrum
  // again at index id - 1.
  for (size_t i = 0; i < spectra.size(); ++i) spectra[i].Locator.id = static_cast<int32_t>(i) + 1;
  SpecListModel model;
  for (const Spectrum& s : spectra) ASSERT_TRUE(model.Prepend(s));
  for (const Spectrum& s : spectra) EXPECT_FALSE(model.Prepend(s));

  // Expected: names without case, equal names in list order (newest first) ascending.
  std::vector<int> ids;
  for (int i = 0; i < model.size(); ++i) ids.push_back(model.GetLocator(i).id);
  auto nameOf = [&](int id) { return platform::LowerCaseNoCase(spectra[static_cast<size_t>(id - 1)].Name); };
  std::vector<int> ascending = ids;
  // The sort must be stable: ids holds the list order before sorting, and ties have to keep it to
  // match the model.
  std::stable_sort(ascending.begin(), ascending.end(), [&](int a, int b) { return nameOf(a) < nameOf(b); });
  bool hasEqualNames = false;
  // Without at least one tie the comparisons below would say nothing about the order of equal
  // names.
  for (size_t i = 1; i < ascending.size(); ++i) hasEqualNames |= nameOf(ascending[i]) == nameOf(ascending[i - 1]);
  EXPECT_TRUE(hasEqualNames) << "the sample should hold repeated compounds";

  bool descending = true;
  int selected = 17;
  const int chosen = model.GetLocator(selected).id;
  ASSERT_TRUE(model.SortByColumn(descending, 3, selected));
  EXPECT_FALSE(descending);
  std::vector<int> sorted;
  for (int i = 0; i < model.size(); ++i) sorted.push_back(model.GetLocator(i).id);
  EXPECT_EQ(sorted, ascending);
  EXPECT_EQ(model.GetLocator(selected).id, chosen);

  ASSERT_TRUE(model.SortByColumn(descending, 3, selected));
  EXPECT_TRUE(descending);
  std::vector<int> reversed;
  for (int i = 0; i < model.size(); ++i) reversed.push_back(model.GetLocator(i).id);
  EXPECT_EQ(reversed, std::vector<int>(ascending.rbegin(), ascending.rend()));
  EXPECT_EQ(model.GetLocator(selected).id, chosen);

  // Coming from the name column, the first sort by number is descending: row 0 holds 600 and row
  // 599 holds 1.
  ASSERT_TRUE(model.SortByColumn(descending, 1, selected));  // numbers n..1
  for (int i = 0; i < model.size(); ++i) EXPECT_EQ(model.GetNumber(i), model.size() - i);
}

TEST(SpecListColumns, PositionsAndCaptions) {
  // The name column, kind 3, is there without being asked for and comes last: at position 0 with
  // no optional columns, at position 2 with both.
  struct Case {
    std::vector<int> optional;
    std::vector<int> kinds;  // positions 0.. ; then one past that gives 0
  } cases[] = {
      {{}, {3}},
      {{2}, {2, 3}},
      {{1}, {1, 3}},
      {{2, 1}, {1, 2, 3}},  // shown in fixed order whatever the list's order
      {{1, 2}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SpecListViewColumns view{c.optional, false};
    for (size_t p = 0; p < c.kinds.size(); ++p) EXPECT_EQ(GetSpecListColumnKind(view, static_cast<int>(p)), c.kinds[p]);
    // Positions outside the view, on either side, give kind 0 instead of failing.
    EXPECT_EQ(GetSpecListColumnKind(view, static_cast<int>(c.kinds.size())), 0);
    EXPECT_EQ(GetSpecListColumnKind(view, -1), 0);
  }
  SpecListViewColumns view;
  EXPECT_EQ(GetSpecListColumnCaption(1, view), "  #  ");
  EXPECT_EQ(GetSpecListColumnCaption(2, view), "Source");
  EXPECT_EQ(GetSpecListColumnCaption(3, view), "Name");
  EXPECT_EQ(GetSpecListColumnCaption(4, view), "");
  view.shortCaptions = true;
  EXPECT_EQ(GetSpecListColumnCaption(2, view), "Src.");
}

}  // namespace

}  // namespace tolvan

namespace tolvan {

namespace {

// Removing library 1 of three: spectrum and structure locators each follow on their own.
TEST(SpecListModel, LibraryRemovalRenumbersSpectrumAndStructureLocatorsApart) {
  struct Case {
    int8_t spectrumLibrary;
    int8_t structureLibrary;  // -9: no structure locator
    int8_t spectrumAfter;
    int8_t structureAfter;  // -9: cleared
  };
  const Case cases[] = {
      {2, 2, 1, 1},
      {0, 1, 0, -9},   // a lower library's spectrum with the removed library's structure
      {-2, 2, -2, 1},  // an in-memory spectrum with a later library's structure
      {0, 0, 0, 0},
      {2, -9, 1, -9},
  };
  // An index above the removed library 1 drops by one (2 to 1), while 0 and the negative in-memory
  // index stay. A structure locator pointing at library 1 itself is cleared, even though its
  // spectrum stays listed.
  for (const Case& c : cases) {
    SpecListModel model;
    Spectrum s = MakeSpectrum("s", 7, c.spectrumLibrary);
    if (c.structureLibrary != -9) s.StructureLocator = {33, 6, c.structureLibrary};
    model.Prepend(s);
    model.RenumberAfterLibraryRemoved(1);
    EXPECT_EQ(model.GetLocator(0).library, c.spectrumAfter);
    const StructureLocator& structure = model.entry(0).structureLocator;
    // A missing structure is recognised by id 0, so the other fields are not looked at.
    if (c.structureAfter == -9) {
      EXPECT_EQ(structure.id, 0);
    } else {
      EXPECT_EQ(structure.id, 33);
      EXPECT_EQ(structure.index, c.structureAfter);
    }
    SpectrumLocator moved = s.Locator;
    moved.library = c.spectrumAfter;
    EXPECT_TRUE(model.Contains(moved)) << "the duplicate test follows the new index";
  }
}

TEST(SpecListModel, CellCaptionsShowNumberSourceAndName) {
  LibraryList libraries;
  // The order of adding sets the indexes that the locators below use: BASEREF is 0 and MyLib is 1.
  libraries.AddLibrary("/libs/BASEREF", "BASEREF", kLibraryKindMain);
  libraries.AddLibrary("/libs/MyLib", "MyLib", kLibraryKindUser);
  SpecListModel model;
  model.Prepend(MakeSpectrum("Benzene", 4, 1));
  model.Prepend(MakeSpectrum("Toluene", 9, 0));
  model.Prepend(MakeSpectrum("Edited", 2, kLocatorEdited));
  model.Prepend(MakeSpectrum("Nowhere", 3, 7));  // an index past the list: no source text
  // The index is a row, not a number: the last spectrum added is row 0, so Toluene at row 2 shows
  // number 3. Short captions give "M" for the main library and "my" for MyLib, long ones the
  // library name in lower case. Where the source has no text, its brackets go too.
  struct Case {
    int index;
    std::vector<int> columns;
    bool shortCaptions;
    const char* caption;
  };
  const Case cases[] = {
      {1, {kSpecListColumnNumber, kSpecListColumnSource}, true, "2 (E) Edited"},
      {2, {kSpecListColumnNumber, kSpecListColumnSource}, true, "3 (M) Toluene"},
      {2, {kSpecListColumnNumber, kSpecListColumnSource}, false, "3 (baseref) Toluene"},
      {3, {kSpecListColumnSource}, true, "(my) Benzene"},
      {3, {kSpecListColumnSource}, false, "(mylib) Benzene"},
      {3, {}, false, "Benzene"},
      {0, {kSpecListColumnSource}, false, "Nowhere"},
  };
  for (const Case& c : cases) {
    const SpecListViewColumns view{c.columns, c.shortCaptions};
    EXPECT_EQ(SpecListCellCaption(model, c.index, libraries, view), c.caption) << c.index;
  }
}

TEST(SpecListModel, ReplaceKeepsTheNumberAndRefusesASpectrumListedElsewhere) {
  SpecListModel model;
  model.Prepend(MakeSpectrum("a", 1));
  model.Prepend(MakeSpectrum("b", 2));
  // The entry's own locator does not count as a duplicate, so a spectrum can be replaced by an
  // edited copy of itself.
  EXPECT_TRUE(model.ReplaceAt(1, MakeSpectrum("a edited", 1)));
  EXPECT_EQ(Rows(model), "b:1 a edited:2");
  // Id 2 is listed at row 0, so putting it at row 1 as well would list it twice.
  EXPECT_FALSE(model.ReplaceAt(1, MakeSpectrum("clash", 2)));
  // A new locator takes over the row: the old one, id 1, is no longer found and could be added
  // again.
  EXPECT_TRUE(model.ReplaceAt(1, MakeSpectrum("new id", 5, -1)));
  EXPECT_FALSE(model.Contains(MakeSpectrum("", 1).Locator));
  EXPECT_TRUE(model.Contains(MakeSpectrum("", 5, -1).Locator));
}

}  // namespace

}  // namespace tolvan
