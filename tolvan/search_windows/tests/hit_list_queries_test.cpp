// The hit list's scores for the histogram and its click, its title and library texts, the
// hits as plain lists, and what it hands the engine's analyses.

#include <gtest/gtest.h>

#include "tolvan/engine_client/import_items.h"
#include "tolvan/search_windows/hit_libraries.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"
#include "tolvan/search_windows/library_search_indicators.h"

namespace tolvan {

namespace {

// Hits with these matches (reverse matches 1000 minus them); a hit of two spectra opens its
// replicates so that rows and visible hits differ.
void Fill(CHitsCB& hits, const std::vector<int32_t>& matches, bool openFirst = false) {
  // Sets a library search and appends the hits without clearing the list first, so it is meant for
  // a list that is still empty.
  hits.searchType = 8;
  for (size_t i = 0; i < matches.size(); ++i) {
    auto hit = std::make_unique<HitRecord>();
    // The second locator makes the first hit a replicate group, and replicatesOpen below gives its
    // replicate a row of its own.
    hit->locators.resize(i == 0 && openFirst ? 2 : 1);
    hit->locators[0].id = static_cast<int32_t>(i + 1);
    hit->compounds.resize(1);
    hit->compounds[0].count = hit->LocatorCount();
    hit->match = matches[i];
    hit->reverseMatch = 1000 - matches[i];
    hit->replicatesOpen = openFirst && i == 0;
    hits.hits.push_back(std::move(hit));
  }
  // Counted after all hits are in, since adding to the vector does not update these fields. Three
  // hits with the first one open give 4 rows but 3 visible hits.
  hits.rows = CountVisibleRows(hits.hits);
  hits.visibleHits = CountVisibleHits(hits.hits);
}

TEST(HitListQueries, FindRowAtScoreGivesTheFirstRowOfTheFirstHitAtOrBelowTheScore) {
  CHitsCB hits(8);
  EXPECT_EQ(hits.FindRowAtScore(800), -1) << "an empty list";
  Fill(hits, {900, 850, 700}, true);  // rows: 0-1 the first hit, 2 the second, 3 the third
  // Matches 900 and 850 lie above 800, so the answer is the hit with 700. It stands in row 3
  // because the opened first hit takes up two rows.
  EXPECT_EQ(hits.FindRowAtScore(800), 3);
  EXPECT_EQ(hits.FindRowAtScore(950), 0);
  EXPECT_EQ(hits.FindRowAtScore(850), 2);
  // No match is as low as 600, which gives the same -1 as an empty list.
  EXPECT_EQ(hits.FindRowAtScore(600), -1);
  EXPECT_EQ(hits.GetRowScore(1), 900) << "a replicate row scores as its hit";
  EXPECT_EQ(GetVisibleHitScore(hits.hits, 3, false), 0) << "past the visible hits";
  hits.hits[1]->hidden = true;
  // Index 1 counts visible hits: with the second hit hidden it means the third, whose match is
  // 700.
  EXPECT_EQ(hits.GetHitScore(1), 700) << "hidden hits are skipped";
  // A reverse search counts the reverse match.
  hits.libraryOptions.reverse = true;
  EXPECT_EQ(hits.GetHitScore(0), 100);
  // By reverse match the first hit scores 1000 - 900 = 100, which is already at or below 150, so
  // its first row is the answer.
  EXPECT_EQ(hits.FindRowAtScore(150), 0);
}

TEST(HitListQueries, TheTitleNamesTheSearchAndTheVisibleSpectra) {
  CHitsCB hits(8);
  Fill(hits, std::vector<int32_t>(12, 500));
  hits.inLibraryFactor = 5;
  struct Case {
    int32_t subType;
    bool reverse;
    const char* inLib;
  };
  // The factor appears only for sub-types 0 and 1 without reverse. The stored 5 stays the same in
  // each case, so it is the options that suppress the text.
  for (const Case c : {Case{0, false, "InLib = 5, "}, Case{1, false, "InLib = 5, "}, Case{1, true, ""}, Case{2, false, ""},
                       Case{8, false, ""}}) {
    SCOPED_TRACE(c.subType);
    hits.libraryOptions.searchType = c.subType;
    hits.libraryOptions.reverse = c.reverse;
    EXPECT_EQ(hits.GetInLibText(), c.inLib);
    const std::string title = hits.DescribeHitList();
    // Compares from the dash on, so the wording of the search name is left open.
    EXPECT_EQ(title.substr(title.find(" - ")), std::string(" - ") + c.inLib + "12 spectra");
  }
  hits.constrained = true;
  hits.hits.resize(1);
  // Set by hand, because shrinking the vector does not update the count. The title reads this
  // number and turns to the singular for 1.
  hits.visibleHits = 1;
  // A sub-type without the factor text, which would otherwise stand between the dash and the
  // number.
  hits.libraryOptions.searchType = 2;
  EXPECT_NE(hits.DescribeHitList().find(", Constrained - 1 spectrum"), std::string::npos);
  hits.hits.clear();
  // visibleHits is still 1 here, so the word "empty" depends on the hits themselves and not on the
  // count.
  EXPECT_EQ(hits.DescribeHitList().substr(hits.DescribeHitList().find(" - ")), " - empty");
  CHitsCB structures(9);
  structures.searchType = 9;
  EXPECT_EQ(structures.DescribeHitList(), "Structure Similarity Search - empty");
}

// Three hits of these libraries and ids, named "one" .. "three", compound keys 11, 22, 33;
// the second hidden; the first has a replicate in the same library.
void FillThree(CHitsCB& hits) {
  // The first and third hits share a library, so that the collecting functions have a repeat to
  // leave out. This helper does not set rows or visibleHits, so a test that needs them must count
  // them itself.
  const int8_t libraries[] = {FakeHitServices::kMain, FakeHitServices::kUser, FakeHitServices::kMain};
  const char* names[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    auto hit = std::make_unique<HitRecord>();
    hit->locators.resize(i == 0 ? 2 : 1);
    for (size_t k = 0; k < hit->locators.size(); ++k) {
      hit->locators[k].library = libraries[i];
      // The first hit gets ids 10 and 11, the others 20 and 30.
      hit->locators[k].id = 10 * (i + 1) + static_cast<int32_t>(k);
    }
    // The fourth value is the compound key: 11, 22, 33.
    hit->compounds.push_back({names[i], "", {}, 11 * (i + 1), 0, hit->LocatorCount()});
    // Matches fall 900, 800, 700 and reverse matches 800, 700, 600. The two series overlap but
    // never agree for the same hit, so swapped lists are noticed.
    hit->match = 900 - 100 * i;
    hit->reverseMatch = 800 - 100 * i;
    hit->hidden = i == 1;
    hits.hits.push_back(std::move(hit));
  }
}

TEST(HitListQueries, VisibleHitsAndEveryHitsKeysAsPlainLists) {
  CHitsCB hits(8);
  FillThree(hits);
  // Both output lists start with an entry, to show that the call replaces their contents and does
  // not append.
  std::vector<SpectrumLocator> locators{{}};
  std::vector<std::string> names{"stale"};
  ListVisibleHits(hits.hits, locators, names);
  ASSERT_EQ(locators.size(), 2u);
  // One locator stands for each hit, its first. Replicate 11 is not listed, and hidden hit 20 is
  // passed over.
  EXPECT_EQ(locators[0].id, 10);
  EXPECT_EQ(locators[1].id, 30);
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));

  std::vector<int32_t> matches, reverse, keys;
  // In contrast to ListVisibleHits this takes hidden hits too, and the return value is the number
  // of hits. All four lists run in parallel, one entry for each hit.
  EXPECT_EQ(ExtractHitKeys(hits.hits, matches, reverse, keys, locators), 3) << "hidden hits count";
  EXPECT_EQ(matches, (std::vector<int32_t>{900, 800, 700}));
  EXPECT_EQ(reverse, (std::vector<int32_t>{800, 700, 600}));
  EXPECT_EQ(keys, (std::vector<int32_t>{11, 22, 33}));
  EXPECT_EQ(locators[1].library, FakeHitServices::kUser);
  CHitsCB empty(8);
  // The lists still hold the three entries of the call before, so an empty result shows that they
  // are cleared even when there is nothing to add.
  EXPECT_EQ(ExtractHitKeys(empty.hits, matches, reverse, keys, locators), 0);
  EXPECT_TRUE(matches.empty() && reverse.empty() && keys.empty() && locators.empty());
}

TEST(HitListQueries, EachLibraryOfTheHitsIsNamedAndCountedOnce) {
  FakeHitServices services;
  // The replicate library is left out on purpose, so that its count cannot be found in the last
  // step.
  services.spectrumCounts = {{"mainref", 1200}, {"userlib", 7}};
  CHitsCB hits(8);
  FillThree(hits);  // main (with a replicate there), user (hidden), main
  std::vector<std::string> names{"stale"};
  // The main library turns up in two hits and a replicate but counts once, and the hidden hit's
  // library is included: 1200 + 7 = 1207.
  EXPECT_EQ(CollectHitLibraries(hits.hits, names, services), 1207);
  EXPECT_EQ(names, (std::vector<std::string>{"mainref", "userlib"}));
  // A library whose statistics cannot be read is named and adds nothing.
  hits.hits[2]->locators[0].library = FakeHitServices::kReplicate;
  EXPECT_EQ(CollectHitLibraries(hits.hits, names, services), 1207);
  // Names stand in the order in which the hits first mention them.
  EXPECT_EQ(names, (std::vector<std::string>{"mainref", "userlib", "repref"}));
}

TEST(HitListQueries, TheSettingsSummaryNamesTheLibrariesOfTheHitListsOwnTable) {
  // The hit list keeps the library list of its search; the program's list has moved on.
  FakeHitServices services;
  CHitsCB hits(4);
  FillThree(hits);  // main (with a replicate there), user (hidden), main
  hits.libraries.resize(3);
  hits.libraries[FakeHitServices::kMain].name = "OldMain";
  // No hit lies in this library, so its name must not appear in the result.
  hits.libraries[FakeHitServices::kReplicate].name = "OldRep";
  hits.libraries[FakeHitServices::kUser].name = "OLDMAIN";  // the same name in another case
  auto stray = std::make_unique<HitRecord>();
  stray->locators.resize(1);
  stray->locators[0].library = 7;  // outside the table: no name
  hits.hits.push_back(std::move(stray));
  // Names that differ only in case count as one, and the spelling met first is kept. The stray
  // hit's index 7 is beyond the three table entries and has to be skipped without being looked up.
  EXPECT_EQ(CollectHitLibraryNames(hits), (std::vector<std::string>{"OldMain"}));
  hits.libraries[FakeHitServices::kUser].name = "OldUser";
  EXPECT_EQ(CollectHitLibraryNames(hits), (std::vector<std::string>{"OldMain", "OldUser"}));
  // The analyses name them by the program's list.
  std::vector<std::string> names;
  // The same hits give other names here, because this function asks the services and not the
  // list's own table.
  CollectHitLibraries(hits.hits, names, services);
  EXPECT_EQ(names, (std::vector<std::string>{"mainref", "userlib"}));
}

TEST(HitListQueries, TheSearchedLibrariesInSearchOrderWithTheTotal) {
  CHitsCB hits(8);
  hits.total = 1234;
  // The total of 1234 is already set, but without a searched library the text stays empty
  // altogether.
  EXPECT_EQ(hits.DescribeSearchedLibraries(), "") << "no library searched";
  hits.libraries = {LibraryRecord("/l/a", "alpha", kLibraryKindMain), LibraryRecord("/l/b", "beta", kLibraryKindUser),
                    LibraryRecord("/l/c", "gamma", kLibraryKindUser)};
  // Positions are kept per search type and decide the order: beta has 1 and comes before alpha
  // with 2. The user library gamma gets no position for type 8 and does not appear.
  hits.libraries[0].SetPosition(8, 2);
  hits.libraries[1].SetPosition(8, 1);
  // Position 0 takes a library out of the search. All are set to it first, so that gamma alone
  // takes part in type 9.
  for (auto& library : hits.libraries) library.SetPosition(9, 0);  // a main library takes part by default
  hits.libraries[2].SetPosition(9, 1);
  EXPECT_EQ(hits.DescribeSearchedLibraries(), "beta; alpha;  1234 total spectra");
  hits.searchType = 9;
  EXPECT_EQ(hits.DescribeSearchedLibraries(), "gamma;  1234 total structures");
}

// Services that answer the analyses as scripted and keep what they were given.
class AnalysisServices : public FakeHitServices {
 public:
  // Returns what the test scripted. With 0 the caller has no estimate to use and falls back on the
  // last peak.
  int32_t EstimateNominalMW(const SpectrumRef&) override { return estimate; }
  int32_t EstimateMwFromHits(const SpectrumRef& query, const std::vector<SpectrumLocator>& hits,
                             const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                             std::vector<int32_t>* mws, std::vector<int32_t>* scores) override {
    // Keeps a copy of each argument, so that the test can check after the call what was handed
    // over and in which order.
    queryName = query->Name;
    sentHits = hits.size();
    sentMatch = match;
    sentReverse = reverse;
    // The lists are optional and are filled only when both are given.
    if (mws && scores) *mws = {120, 118}, *scores = {80, 20};
    return 120;
  }
  bool GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef&,
                             const std::vector<SpectrumLocator>& hits, const std::vector<int32_t>& match,
                             const std::vector<int32_t>& reverse) override {
    sentHits = hits.size();
    sentMatch = match;
    sentReverse = reverse;
    // Unsorted and with 20 twice, to put the caller's sorting to work. The values are filled in
    // even when the answer is false, so the caller has to throw them away itself.
    values = {{500, 0}, {20, 1}, {999, 2}, {20, 3}, {0, 4}};
    return answer;
  }
  // The two members from here on are set by a test to script the answers. Those after them record
  // what the last call received.
  int32_t estimate = 0;
  bool answer = true;
  std::string queryName;
  size_t sentHits = 0;
  std::vector<int32_t> sentMatch, sentReverse;
};

TEST(HitListQueries, AnalysesGetEveryHitWithItsMatchAndReverseMatch) {
  AnalysisServices services;
  CHitsCB hits(8);
  FillThree(hits);
  hits.query.Mutable().Name = "unknown";
  std::vector<int32_t> mws, scores;
  EXPECT_EQ(hits.AnalyzeHitList(&mws, &scores, services), 120);
  EXPECT_EQ(services.queryName, "unknown");
  // Three, although the second hit is hidden: the analyses work on all hits and not on the visible
  // ones.
  EXPECT_EQ(services.sentHits, 3u);
  EXPECT_EQ(services.sentMatch, (std::vector<int32_t>{900, 800, 700}));
  EXPECT_EQ(services.sentReverse, (std::vector<int32_t>{800, 700, 600})) << "reverse factors, not compound keys";
  EXPECT_EQ(mws, (std::vector<int32_t>{120, 118}));

  std::vector<SubstructureValue> pairs;
  hits.GetSubstructureProbabilities(pairs, services);
  ASSERT_EQ(pairs.size(), 5u);
  std::vector<int32_t> values, indexes;
  for (const auto& p : pairs) values.push_back(p.value), indexes.push_back(p.index);
  // Sorted by rising value. The order of the two pairs with 20 is not checked, and only the first
  // and last indexes are.
  EXPECT_EQ(values, (std::vector<int32_t>{0, 20, 20, 500, 999}));
  EXPECT_EQ(indexes.front(), 4);
  EXPECT_EQ(indexes.back(), 2);
  EXPECT_EQ(services.sentReverse, (std::vector<int32_t>{800, 700, 600}));
  services.answer = false;
  // The pairs still hold five entries from the call before, and the services fill the list again
  // before failing, so the caller must clear it.
  hits.GetSubstructureProbabilities(pairs, services);
  EXPECT_TRUE(pairs.empty()) << "a failed analysis leaves no pairs";
}

// Follows the sources in order: the typed mass unless the options ask for the spectrum's, then the
// query's nominal mass, then the estimate, then the last peak. Sub-types other than loss searches,
// and other lists, give 0.
TEST(HitListQueries, TheSearchMwOfANeutralLossSearch) {
  AnalysisServices services;
  struct Case {
    const char* what;
    int32_t listType, subType;
    bool fromSpectrum;
    int32_t queryMw, estimate, expected;
  };
  const Case cases[] = {
      {"typed MW", 8, 3, false, 200, 0, 150},
      {"the query's MW", 8, 4, true, 200, 0, 200},
      {"the engine's estimate", 8, 5, true, 0, 170, 170},
      {"the last peak", 8, 5, true, 0, 0, 180},
      {"an identity search", 8, 1, true, 200, 0, 0},
      {"another list", 4, 3, false, 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CHitsCB hits(c.listType);
    hits.searchType = c.listType;
    hits.libraryOptions.searchType = c.subType;
    hits.libraryOptions.precursorMwFromSpectrum = c.fromSpectrum;
    hits.libraryOptions.precursorMw = 150;
    Spectrum& q = hits.query.Mutable();
    q.NominalMW = c.queryMw;
    // The last peak, 180, is the smallest here and 41 the tallest, so a fallback that took the
    // base peak would show up as 41.
    q.Peaks = {{41, 999}, {91, 500}, {180, 20}};
    // A query mass of 200 is used without regard to this. Only with a query mass of 0 does the
    // estimate of 170 count, and with both at 0 the result is 180.
    services.estimate = c.estimate;
    EXPECT_EQ(hits.GetSearchMW(services), c.expected);
  }
}

TEST(HitListQueries, TheStatusIndicatorsTellHowTheShownListWasSearched) {
  CHitsCB hits(8);
  Fill(hits, {900});
  // Three different masses, 128 in the query, 55 typed and 77 for the presearch, tell from the
  // number shown which source was used.
  hits.query.Mutable().NominalMW = 128;
  SearchOptions current;
  // Differs from most of the stored sub-types, so that an indicator reading the current options in
  // place of the list's would be noticed.
  current.searchType = 2;
  struct Case {
    const char* what;
    int32_t listType;
    int32_t subType;
    bool reverse, penalize, fromSpectrum;
    int32_t presearch;
    const char* type;     // 32931
    const char* rev;      // 32932
    const char* mw;       // 32933
    const char* penalty;  // 32935
  };
  // The structure row shows that reverse and presearch are ignored for that kind of list, while
  // the penalty still follows the stored sub-type.
  const Case cases[] = {
      {"identity, penalized", 8, 1, false, true, false, 0, "", "", "", "Penalize"},
      {"reverse identity", 8, 0, true, false, false, 0, "", "Rev  ", "", ""},
      {"penalty only for identity", 8, 2, false, true, false, 0, "", "", "", ""},
      {"presearch by MW", 8, 2, false, false, false, 3, "", "", "77", ""},
      {"loss search with its MW", 8, 4, false, false, false, 0, "", "", "55", ""},
      {"loss search with the spectrum's MW", 8, 4, false, false, true, 0, "", "", "128", ""},
      {"structure similarity", 9, 1, true, true, false, 3, "Structure", "", "", "Penalize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hits.searchType = c.listType;
    // Refers to the options inside the list, which carry over from case to case, so each field
    // that matters is set again.
    SearchOptions& stored = hits.libraryOptions;
    stored.searchType = c.subType;
    stored.reverse = c.reverse;
    stored.penalize = c.penalize;
    stored.precursorMwFromSpectrum = c.fromSpectrum;
    stored.precursorMw = 55;
    stored.presearch = c.presearch;
    stored.presearchMw = 77;
    // The one indicator that follows the current options. The others describe the search that made
    // the list.
    EXPECT_EQ(LibrarySearchIndicatorText(32936, hits, current), GetSearchTypeName(current));
    // For library searches the name comes from the stored options, so the type text in the table
    // counts only for the structure row.
    EXPECT_EQ(LibrarySearchIndicatorText(32931, hits, current),
              c.listType == 8 ? GetSearchTypeName(stored) : std::string(c.type));
    EXPECT_EQ(LibrarySearchIndicatorText(32932, hits, current), c.rev);
    EXPECT_EQ(LibrarySearchIndicatorText(32933, hits, current), c.mw);
    EXPECT_EQ(LibrarySearchIndicatorText(32935, hits, current), c.penalty);
  }
  // A number that belongs to no indicator gives an empty text.
  EXPECT_EQ(LibrarySearchIndicatorText(1, hits, current), "");
}

}  // namespace

}  // namespace tolvan
