// The hit list's scores for the histogram and its click, and its title text.

#include <gtest/gtest.h>

#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/library_search_indicators.h"

namespace tolvan {

namespace {

// Hits with these matches (reverse matches 1000 minus them); a hit of two spectra opens its
// replicates so that rows and visible hits differ.
void Fill(CHitsCB& hits, const std::vector<int32_t>& matches, bool openFirst = false) {
  hits.searchType = 8;
  for (size_t i = 0; i < matches.size(); ++i) {
    auto hit = std::make_unique<HitRecord>();
    hit->locators.resize(i == 0 && openFirst ? 2 : 1);
    hit->locators[0].id = static_cast<int32_t>(i + 1);
    hit->compounds.resize(1);
    hit->compounds[0].count = hit->LocatorCount();
    hit->match = matches[i];
    hit->reverseMatch = 1000 - matches[i];
    hit->replicatesOpen = openFirst && i == 0;
    hits.hits.push_back(std::move(hit));
  }
  hits.rows = CountVisibleRows(hits.hits);
  hits.visibleHits = CountVisibleHits(hits.hits);
}

TEST(HitListQueries, FindRowAtScoreGivesTheFirstRowOfTheFirstHitAtOrBelowTheScore) {
  CHitsCB hits(8);
  EXPECT_EQ(hits.FindRowAtScore(800), -1) << "an empty list";
  Fill(hits, {900, 850, 700}, true);  // rows: 0-1 the first hit, 2 the second, 3 the third
  EXPECT_EQ(hits.FindRowAtScore(800), 3);
  EXPECT_EQ(hits.FindRowAtScore(950), 0);
  EXPECT_EQ(hits.FindRowAtScore(850), 2);
  EXPECT_EQ(hits.FindRowAtScore(600), -1);
  EXPECT_EQ(hits.GetRowScore(1), 900) << "a replicate row scores as its hit";
  EXPECT_EQ(GetVisibleHitScore(hits.hits, 3, false), 0) << "past the visible hits";
  hits.hits[1]->hidden = true;
  EXPECT_EQ(hits.GetHitScore(1), 700) << "hidden hits are skipped";
  // A reverse search counts the reverse match.
  hits.libraryOptions.reverse = true;
  EXPECT_EQ(hits.GetHitScore(0), 100);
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
  for (const Case c : {Case{0, false, "InLib = 5, "}, Case{1, false, "InLib = 5, "}, Case{1, true, ""}, Case{2, false, ""},
                       Case{8, false, ""}}) {
    SCOPED_TRACE(c.subType);
    hits.libraryOptions.searchType = c.subType;
    hits.libraryOptions.reverse = c.reverse;
    EXPECT_EQ(hits.GetInLibText(), c.inLib);
    const std::string title = hits.DescribeHitList();
    EXPECT_EQ(title.substr(title.find(" - ")), std::string(" - ") + c.inLib + "12 spectra");
  }
  hits.constrained = true;
  hits.hits.resize(1);
  hits.visibleHits = 1;
  hits.libraryOptions.searchType = 2;
  EXPECT_NE(hits.DescribeHitList().find(", Constrained - 1 spectrum"), std::string::npos);
  hits.hits.clear();
  EXPECT_EQ(hits.DescribeHitList().substr(hits.DescribeHitList().find(" - ")), " - empty");
  CHitsCB structures(9);
  structures.searchType = 9;
  EXPECT_EQ(structures.DescribeHitList(), "Structure Similarity Search - empty");
}

TEST(HitListQueries, TheStatusIndicatorsTellHowTheShownListWasSearched) {
  CHitsCB hits(8);
  Fill(hits, {900});
  hits.query.Mutable().NominalMW = 128;
  SearchOptions current;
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
    SearchOptions& stored = hits.libraryOptions;
    stored.searchType = c.subType;
    stored.reverse = c.reverse;
    stored.penalize = c.penalize;
    stored.precursorMwFromSpectrum = c.fromSpectrum;
    stored.precursorMw = 55;
    stored.presearch = c.presearch;
    stored.presearchMw = 77;
    EXPECT_EQ(LibrarySearchIndicatorText(32936, hits, current), GetSearchTypeName(current));
    EXPECT_EQ(LibrarySearchIndicatorText(32931, hits, current),
              c.listType == 8 ? GetSearchTypeName(stored) : std::string(c.type));
    EXPECT_EQ(LibrarySearchIndicatorText(32932, hits, current), c.rev);
    EXPECT_EQ(LibrarySearchIndicatorText(32933, hits, current), c.mw);
    EXPECT_EQ(LibrarySearchIndicatorText(32935, hits, current), c.penalty);
  }
  EXPECT_EQ(LibrarySearchIndicatorText(1, hits, current), "");
}

}  // namespace

}  // namespace tolvan
