/*
 * Checks what a hit list shows: the text of its cells, the order after clicks on a header, the
 * columns visible for each kind of search, and their captions. Tests that need rows place spectra
 * in the fake services, build the list from them, and then adjust single hits by hand. Sorting
 * keeps state between calls, in the list and in the caller's direction and current row, so the
 * steps of a sorting test depend on the ones before them.
 */
#include "tolvan/search_windows/hit_list_columns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/codepage.h"

#include "tolvan/search_windows/tests/hit_list_test_lists.h"

namespace tolvan {

namespace {

class HitListColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_MASSBANK_SPECTRA(); }
  // Plain text leaves out the suffix letter that marks some scores: 712 instead of 712R.
  std::string Cell(int32_t row, int32_t column, bool plain = true) const {
    return list.GetCellText(row, column, plain, false, services.libraries);
  }
  std::vector<std::string> NamesInOrder() const {
    std::vector<std::string> names;
    for (const auto& h : list.hits) names.push_back(h->compounds[0].name);
    return names;
  }
  // The first locator is the hit's own spectrum, ahead of its replicates, so these ids give the
  // order of hits, not of rows.
  std::vector<int32_t> IdsInOrder() const {
    std::vector<int32_t> ids;
    for (const auto& h : list.hits) ids.push_back(h->locators[0].id);
    return ids;
  }
  FakeHitServices services;
  CHitsCB list{kSearchLibrarySpectrum};
};

TEST_F(HitListColumnsTest, ScoreCellsFollowTheirFormats) {
  struct Case {
    int32_t kind;
    double value;
    bool deltaMassDecimals;
    const char* plain;
    const char* withSuffix;
  } cases[] = {
      {23, 1502.0, false, "1502", "1502RI"}, {23, 0.0, false, "-", ""},
      {23, 1502.5, false, "1.5e+3", "1.5e+3RI"}, {19, 0.01234, true, "0.0123", "0.0123"},
      {19, 12.3456, true, "12.3456", "12.3456"}, {19, 1234.5, true, "1234.50", "1234.50"},
      {19, 0.0, true, "0.0000", "0.0000"},       {19, 12.3456, false, "12.3", "12.3"},
      {17, 0.0, false, "0", "0"},                {14, 0.000012345, false, "1.23e-5", "1.23e-5"},
      {15, 123456.0, false, "1.23e+5", "1.23e+5"},
  };
  // Zero in kind 23 shows as a dash when plain and as nothing otherwise, while zero in kind 17
  // stays 0. With the mass flag, kind 19 has four decimals for 12.3456 but two for 1234.5; without
  // it, 12.3456 becomes 12.3. Exponents carry no padding zero: 1.23e-5, not 1.23e-05.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatScoreCell(c.kind, c.value, c.deltaMassDecimals, true), c.plain) << c.kind << " " << c.value;
    EXPECT_EQ(FormatScoreCell(c.kind, c.value, c.deltaMassDecimals, false), c.withSuffix) << c.kind << " " << c.value;
  }
}

TEST_F(HitListColumnsTest, FixedColumnsOfFirstAndReplicateRows) {
  // Each hit gives the record, library, id and scores; the scores start with match, reverse match
  // and probability.
  MakeHitList(list, services, kSearchLibrarySpectrum,
              {{40, FakeHitServices::kMain, 1, {912, 712, 999, 0, {}}},
               {41, FakeHitServices::kUser, 2, {800, 700, 1000, 0, {}}}},
              SearchOptions{}, {{23, "RI"}});
  list.hits[0]->synonymCount = 3;
  list.hits[0]->otherDbCount = 2;
  // Give hit 0 a replicate and an equivalent compound by hand.
  SpectrumLocator replicate{5, 0, FakeHitServices::kReplicate, {}};
  SpectrumLocator equivalent{6, 0, FakeHitServices::kUser, {}};
  list.hits[0]->locators.push_back(replicate);
  list.hits[0]->locators.push_back(equivalent);
  // The hit's own compound covers locators 0 and 1, itself and the replicate. The equivalent
  // compound begins at locator 2 and has one. These numbers must fit the locator order, or rows
  // would be given to the wrong compound.
  list.hits[0]->compounds[0].count = 2;
  list.hits[0]->compounds.push_back({"EQUIVALENT", "C2H6O", {}, 64175, 2, 1});
  // Opened, hit 0 takes three rows and hit 1 one: row 0 is the hit, 1 its replicate, 2 the
  // equivalent compound, 3 the second hit.
  list.OpenAllReplicates();
  ASSERT_EQ(list.rows, 4);

  EXPECT_EQ(Cell(0, kColumnNumber), "1");
  EXPECT_EQ(Cell(1, kColumnNumber), "...");
  EXPECT_EQ(Cell(2, kColumnNumber), "*");
  EXPECT_EQ(Cell(3, kColumnNumber), "2");
  EXPECT_EQ(Cell(0, kColumnLibrary), "mainref");
  EXPECT_EQ(Cell(1, kColumnLibrary), "repref");
  EXPECT_EQ(Cell(2, kColumnLibrary), "USERLIB");  // equivalent compound: case flipped
  // The fourth argument asks for the short form of the library name.
  EXPECT_EQ(list.GetCellText(3, kColumnLibrary, true, true, services.libraries), "us");
  EXPECT_EQ(Cell(2, kColumnName), "EQUIVALENT");
  EXPECT_EQ(Cell(1, kColumnName), Ei(40).Name);
  EXPECT_EQ(Cell(0, kColumnMatch), "912");
  EXPECT_EQ(Cell(0, kColumnReverseMatch), "712");
  EXPECT_EQ(Cell(0, kColumnReverseMatch, false), "712R");
  // Stored in hundredths of a percent and shown with three significant digits: 999 gives 9.99,
  // 1000 gives 10.0.
  EXPECT_EQ(Cell(0, kColumnProbability), "9.99");
  EXPECT_EQ(Cell(0, kColumnProbability, false), "9.99P");
  EXPECT_EQ(Cell(3, kColumnProbability), "10.0");
  list.hits[1]->probability = -1;
  EXPECT_EQ(Cell(3, kColumnProbability, false), "");  // none given
  list.hits[1]->probability = 1000;
  EXPECT_EQ(Cell(0, kColumnSynonyms), "3");
  EXPECT_EQ(Cell(0, kColumnOtherDbs), "2");
  // The list has an RI column, but its hits carry no value for it, so the cell reads as zero and
  // shows a dash. A column the list lacks gives empty text instead.
  EXPECT_EQ(Cell(0, kColumnRi), "-");
  EXPECT_EQ(Cell(0, 24), "");  // no such score column
  // Scores belong to the hit, so its replicate and equivalent rows leave these columns blank.
  for (int32_t column = kColumnMatch; column <= kLastScoreColumn; ++column) {
    EXPECT_EQ(Cell(1, column), "") << column;
    EXPECT_EQ(Cell(2, column), "") << column;
  }
  // Rows past the end or below zero give empty text.
  EXPECT_EQ(Cell(4, kColumnName), "");
  EXPECT_EQ(Cell(-1, kColumnNumber), "");

  // Only the search type changes; the stored 712 now appears as a distance, with another suffix.
  list.searchType = kSearchStructureSimilarity;
  EXPECT_EQ(Cell(0, kColumnDistance, false), "712D");
  list.searchType = kSearchRegistryNumber;
  list.hits[1]->note = "ETHANOL";
  EXPECT_EQ(Cell(3, kColumnLibrary), "userlib ETHANOL");
}

TEST_F(HitListColumnsTest, SortingByHeaderClicks) {
  MakeHitList(list, services, kSearchLibrarySpectrum,
              {{50, FakeHitServices::kUser, 1, {700, 10, 4512, 0, {}}},
               {51, FakeHitServices::kMain, 2, {900, 20, -1, 0, {}}},
               {52, FakeHitServices::kReplicate, 3, {800, 30, 4512, 0, {}}}});
  bool descending = false;
  int32_t current = 2;  // the row of id 3
  // The first click on a score column sorts descending and a second one on the same column turns
  // the order round. The current row is an index, which the sort rewrites so that it stays on the
  // same hit.
  ASSERT_TRUE(list.SortByColumn(kColumnMatch, descending, current, services.libraries));
  EXPECT_TRUE(descending);
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(current, 1);  // id 3 moved up
  ASSERT_TRUE(list.SortByColumn(kColumnMatch, descending, current, services.libraries));
  EXPECT_FALSE(descending);
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{1, 3, 2}));

  // With no current row, the sort must leave -1 alone.
  current = -1;
  ASSERT_TRUE(list.SortByColumn(kColumnProbability, descending, current, services.libraries));
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{1, 3, 2}));  // equal ones keep their order, -1 last
  EXPECT_EQ(current, -1);

  ASSERT_TRUE(list.SortByColumn(kColumnLibrary, descending, current, services.libraries));
  EXPECT_TRUE(descending);
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{1, 3, 2}));  // userlib, repref, mainref

  // Names start ascending, unlike the score and library columns above.
  ASSERT_TRUE(list.SortByColumn(kColumnName, descending, current, services.libraries));
  EXPECT_FALSE(descending);
  std::vector<std::string> names = NamesInOrder();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return platform::CompareNoCase(a, b) < 0; }));
  ASSERT_TRUE(list.SortByColumn(kColumnName, descending, current, services.libraries));
  EXPECT_TRUE(descending);
  std::vector<std::string> reversed = NamesInOrder();
  std::reverse(reversed.begin(), reversed.end());
  // Holds only if the three names differ, since hits that compare equal keep their order instead
  // of being reversed.
  EXPECT_EQ(reversed, names);

  // The number column can't be sorted and is refused. A score column missing from the list is
  // accepted: the order stays, but it is still recorded as the sort column.
  EXPECT_FALSE(list.SortByColumn(kColumnNumber, descending, current, services.libraries));
  const std::vector<int32_t> before = IdsInOrder();
  ASSERT_TRUE(list.SortByColumn(25, descending, current, services.libraries));  // a column the list lacks
  EXPECT_EQ(IdsInOrder(), before);
  EXPECT_EQ(list.sortColumn, 25);

  CHitsCB empty(kSearchLibrarySpectrum);
  EXPECT_FALSE(empty.SortByColumn(kColumnMatch, descending, current, services.libraries));
}

TEST_F(HitListColumnsTest, SynonymSortBreaksTiesByDatabases) {
  MakeHitList(list, services, kSearchCas,
              {{60, FakeHitServices::kMain, 1, {}}, {61, FakeHitServices::kMain, 2, {}}, {62, FakeHitServices::kMain, 3, {}}});
  // Synonyms and other databases for ids 1, 2 and 3. By synonyms, 5 comes first and the tie at 3
  // goes to 4 databases over 1, giving 3, 2, 1. By databases the order is 4, 1, 0, giving 2, 1, 3.
  const int32_t counts[3][2] = {{3, 1}, {3, 4}, {5, 0}};
  for (size_t i = 0; i < 3; ++i) {
    list.hits[i]->synonymCount = counts[i][0];
    list.hits[i]->otherDbCount = counts[i][1];
  }
  bool descending = false;
  int32_t current = -1;
  ASSERT_TRUE(list.SortByColumn(kColumnSynonyms, descending, current, services.libraries));
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{3, 2, 1}));
  ASSERT_TRUE(list.SortByColumn(kColumnOtherDbs, descending, current, services.libraries));
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{2, 1, 3}));
}

TEST_F(HitListColumnsTest, ScoreColumnsBeyondTheNinthCountAsAbsent) {
  std::vector<ScoreColumn> columns;
  for (int32_t k = 11; k <= 20; ++k) columns.push_back({k, "c"});  // ten columns; kind 20 at position 9
  columns.push_back({23, "RI"});
  MakeHitList(list, services, kSearchLibrarySpectrum,
              {{70, FakeHitServices::kMain, 1, {1, 1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
               {71, FakeHitServices::kMain, 2, {2, 2, 2, 0, {9, 8, 7, 6, 5, 4, 3, 2, 1}}}},
              SearchOptions{}, columns);
  // Kinds 11 to 19 fill positions 0 to 8, the nine that count. Kind 20 at position 9 and kind 23
  // at position 10 are reported as absent, though both are in the column vector.
  EXPECT_EQ(list.ScoreColumnPosition(19), 8);
  EXPECT_EQ(list.ScoreColumnPosition(20), -1);
  EXPECT_EQ(list.ScoreColumnPosition(23), -1);
  EXPECT_EQ(Cell(0, 19), "9");
  EXPECT_EQ(Cell(0, 20), "");
  EXPECT_EQ(Cell(0, 23), "");
  bool descending = false;
  int32_t current = -1;
  // Sorting by the absent kind 20 changes nothing, while kind 11 at position 0 puts the 9 of id 2
  // ahead of the 1 of id 1.
  ASSERT_TRUE(list.SortByColumn(20, descending, current, services.libraries));
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{1, 2}));
  ASSERT_TRUE(list.SortByColumn(11, descending, current, services.libraries));
  EXPECT_EQ(IdsInOrder(), (std::vector<int32_t>{2, 1}));
}

TEST_F(HitListColumnsTest, ColumnSetsByKindOfList) {
  const std::vector<int32_t> all = [] {
    std::vector<int32_t> v;
    for (int32_t c = 1; c <= 28; ++c) v.push_back(c);
    return v;
  }();
  struct Case {
    int32_t type;
    int32_t subType;
    bool reverse;
    bool hasMatchNoRi;
    std::vector<int32_t> expected;
  } cases[] = {
      {8, 1, true, true, {1, 2, 4, 5, 22, 23, 9, 10, 3}},
      {8, 1, false, true, {1, 2, 4, 5, 8, 22, 23, 9, 10, 3}},
      {8, 1, false, false, {1, 2, 4, 5, 8, 23, 9, 10, 3}},
      {8, 2, false, true, {1, 2, 4, 5, 22, 23, 9, 10, 3}},
      {8, 3, false, true, {1, 2, 4, 5, 24, 25, 15, 16, 19, 9, 10, 3}},
      {8, 4, false, true, {1, 2, 4, 5, 19, 22, 23, 9, 10, 3}},
      {8, 8, true, true, {1, 2, 4, 7, 17, 18, 12, 14, 15, 16, 19, 9, 3}},
      {8, 6, false, true, {1, 2, 4, 7, 8, 12, 14, 15, 9, 3}},
      {8, 7, true, true, {1, 2, 4, 7, 12, 14, 15, 9, 3}},
      {9, 0, false, false, {1, 2, 4, 6, 19, 23, 9, 10, 3}},
      {2, 0, false, false, {1, 2, 23, 9, 10, 3}},
  };
  // Every column is offered, so the expected lists show both the choice and the display order. The
  // first three cases differ in one setting at a time: a reverse search drops column 8, and a list
  // without its own column 22 drops that one.
  for (const Case& c : cases) {
    CHitsCB l(c.type);
    l.libraryOptions.searchType = c.subType;
    l.libraryOptions.reverse = c.reverse;
    if (c.hasMatchNoRi) l.scoreColumns.push_back({22, "Match no RI"});
    EXPECT_EQ(l.GetVisibleColumns(all), c.expected) << c.type << "/" << c.subType;
  }
  CHitsCB l(kSearchLibrarySpectrum);
  // The order asked for doesn't matter: 3, 8, 1 comes out as 1, 8, 3. Column 22 is dropped because
  // this list doesn't have it.
  EXPECT_EQ(l.GetVisibleColumns({3, 8, 1, 22}), (std::vector<int32_t>{1, 8, 3}));
  EXPECT_EQ(l.GetVisibleColumn(2, {3, 8, 1}), 3);

  std::string caption;
  EXPECT_FALSE(GetMSMSColumnCaption(10, caption));
  EXPECT_EQ(caption, "");
  // A true result means the column is one of this group, not that it has a caption: 27 is accepted
  // with empty text.
  EXPECT_TRUE(GetMSMSColumnCaption(27, caption));
  EXPECT_EQ(caption, "");
  EXPECT_TRUE(GetMSMSColumnCaption(22, caption));
  EXPECT_EQ(caption, "Match no RI");
  GetHitColumnCaption(caption, l, kColumnMatch, false);
  EXPECT_EQ(caption, "Match");
  // The caption depends on the algorithm as well as the column, so the same match column changes
  // from Match to Score.
  l.libraryOptions.searchType = kAlgorithmMsMs;
  GetHitColumnCaption(caption, l, kColumnMatch, false);
  EXPECT_EQ(caption, "Score");
  GetHitColumnCaption(caption, l, kColumnLibrary, true);
  EXPECT_EQ(caption, "Lib.");
  GetHitColumnCaption(caption, l, kColumnProbability, true);
  EXPECT_EQ(caption, "Prob. (%)");
  GetHitColumnCaption(caption, l, 18, true);
  EXPECT_EQ(caption, "o.DotProd");
  CHitsCB structures(kSearchStructureSimilarity);
  GetHitColumnCaption(caption, structures, kColumnMatch, false);
  EXPECT_EQ(caption, "DotProd");
}

}  // namespace

}  // namespace tolvan
