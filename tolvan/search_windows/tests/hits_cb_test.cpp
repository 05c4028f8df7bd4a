/*
 * Checks how CHitsCB builds hits from a search result and keeps hits, rows and library numbers
 * consistent afterwards. Spectra are placed in FakeHitServices and linked there as replicates or
 * equivalents, and SetFromSearchResult then gathers them into hits. Links, CAS numbers and masses
 * therefore have to be set before that call. A closed hit takes one row and an open one a row for
 * each of its spectra, while hidden hits take none, so opening, hiding and removing all change the
 * row numbers that the tests check.
 */
#include "tolvan/search_windows/hits_cb.h"

#include <gtest/gtest.h>

#include "tolvan/engine_client/search_result.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"

namespace tolvan {

namespace {

// Leaves out scores, options and query, which a test adds itself when it needs them. The options
// and the query are passed as pointers and must outlive the call that reads the result.
SearchResult ResultOf(int32_t type, const std::vector<SpectrumLocator>& hits) {
  SearchResult r;
  r.searchType = type;
  r.hits = hits;
  return r;
}

class HitsCBTest : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_MASSBANK_SPECTRA(); }
  FakeHitServices services;
};

TEST_F(HitsCBTest, ReplicatesAndEquivalentCompoundsMakeTheRowsOfAHit) {
  // Hit 0: a main-library spectrum with three replicates and one equivalent compound that
  // has a replicate of its own. Hit 1: a single spectrum.
  const SpectrumLocator own = services.Place(Ei(0), FakeHitServices::kMain, 10);
  // The equivalents below are looked up by this CAS number, so it must be in place before the list
  // is built.
  services.At(own).CasNumber = 5522430;
  std::vector<SpectrumLocator> replicates;
  for (int i = 0; i < 3; ++i) replicates.push_back(services.Place(Ei(0), FakeHitServices::kReplicate, 100 + i));
  services.related[FakeHitServices::KeyOf(own)] = replicates;
  const SpectrumLocator equivalent = services.Place(Ei(1), FakeHitServices::kUser, 7);
  const SpectrumLocator equivalentReplicate = services.Place(Ei(1), FakeHitServices::kReplicate, 200);
  services.related[FakeHitServices::KeyOf(equivalent)] = {equivalentReplicate};
  // This locator was never placed, so its spectrum can't be read. It must be passed over without
  // leaving a gap or stopping the search for further equivalents.
  SpectrumLocator unreadable;
  unreadable.id = 999;
  services.equivalents[5522430] = {unreadable, equivalent};
  const SpectrumLocator single = services.Place(Ei(2), FakeHitServices::kMain, 11);

  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(ResultOf(kSearchLibrarySpectrum, {own, single}), services);
  ASSERT_EQ(list.hits.size(), 2u);
  const HitRecord& hit = *list.hits[0];
  // Six spectra: the hit's own and its 3 replicates, then the equivalent and its 1 replicate. Each
  // compound covers a run of neighbouring locators, so the second starts at 0 + 4 = 4 and has a
  // count of 2.
  ASSERT_EQ(hit.LocatorCount(), 6);
  ASSERT_EQ(hit.compounds.size(), 2u);
  EXPECT_EQ(hit.compounds[0].first, 0);
  EXPECT_EQ(hit.compounds[0].count, 4);
  EXPECT_EQ(hit.compounds[0].compoundKey, 5522430);
  EXPECT_EQ(hit.compounds[0].name, Ei(0).Name);
  EXPECT_EQ(hit.compounds[1].first, 4);
  EXPECT_EQ(hit.compounds[1].count, 2);
  EXPECT_EQ(hit.compounds[1].formula, Ei(1).Formula);
  EXPECT_TRUE(SameSpectrum(hit.locators[5], equivalentReplicate));

  EXPECT_EQ(list.rows, 2);
  EXPECT_EQ(list.visibleHits, 2);
  EXPECT_EQ(list.GetRowKind(0), kRowClosed);
  EXPECT_EQ(list.GetRowKind(1), kRowSingle);
  EXPECT_EQ(list.OpenReplicates(1), 0);  // a single spectrum has none
  // The return value is the number of rows added: all six spectra but the one already shown. The
  // list grows from 2 rows to 7, and the single spectrum moves from row 1 to row 6.
  EXPECT_EQ(list.OpenReplicates(0), 5);
  EXPECT_EQ(list.OpenReplicates(0), 0);  // already open
  EXPECT_EQ(list.rows, 7);
  EXPECT_EQ(list.GetRowKind(0), kRowOpenFirst);
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(list.GetRowKind(row), kRowReplicate) << row;
  EXPECT_EQ(list.OpenReplicates(1), 0);  // not the first row of its hit
  // With hit 0 open, its rows match its locator indexes. Row 3 is the last replicate of the first
  // compound and row 4 is where the equivalent compound begins.
  EXPECT_FALSE(IsEquivalentCompoundRow(3, list.hits));
  EXPECT_TRUE(IsEquivalentCompoundRow(4, list.hits));
  EXPECT_TRUE(IsEquivalentCompoundRow(5, list.hits));
  EXPECT_TRUE(SameSpectrum(list.GetHitLocator(6), single));
  // A row outside 0 to 6 gives a default locator, so callers can pass a row without checking its
  // range first.
  EXPECT_EQ(list.GetHitLocator(7), SpectrumLocator{});
  EXPECT_EQ(list.GetHitLocator(-1), SpectrumLocator{});
  EXPECT_EQ(VisibleHitNumberOfRow(6, list.hits), 1);
  EXPECT_EQ(FirstRowOfVisibleHit(list.hits, 1), 6);
  EXPECT_EQ(list.FindRowOfLocator(equivalent), 4);
  EXPECT_EQ(list.CloseReplicates(0), 5);
  EXPECT_EQ(list.rows, 2);

  // A click on a replicate box: only the first row of a hit with replicates toggles.
  EXPECT_FALSE(list.ToggleReplicates(1));  // a single spectrum
  // Opening and closing must be exact opposites: 2 rows become 7 and then 2 again. The refused
  // clicks in between leave the count alone.
  EXPECT_TRUE(list.ToggleReplicates(0));
  EXPECT_EQ(list.rows, 7);
  EXPECT_FALSE(list.ToggleReplicates(2));  // a replicate row
  EXPECT_FALSE(list.ToggleReplicates(7));  // past the list
  EXPECT_EQ(list.rows, 7);
  EXPECT_TRUE(list.ToggleReplicates(0));
  EXPECT_EQ(list.rows, 2);
  EXPECT_EQ(list.GetRowKind(0), kRowClosed);

  list.OpenAllReplicates();
  EXPECT_TRUE(list.hits[1]->replicatesOpen);  // marked, though it has one row
  EXPECT_EQ(list.GetRowKind(6), kRowSingle);
  EXPECT_EQ(list.rows, 7);
}

TEST_F(HitsCBTest, SearchResultGivesScoresTotalsAndLeavesOutUnreadableHits) {
  // Only libraries with a position for this kind of search count towards the total. Record 1, the
  // replicate library, gets none, so its 5000 spectra stay out of 12318 + 40 = 12358.
  services.libraries.record(0).SetPosition(kSearchLibrarySpectrum, 1);
  services.libraries.record(2).SetPosition(kSearchLibrarySpectrum, 2);
  services.spectrumCounts = {{"mainref", 12318}, {"userlib", 40}, {"repref", 5000}};
  const SpectrumLocator a = services.Place(Ei(3), FakeHitServices::kMain, 1);
  const SpectrumLocator b = services.Place(Ei(4), FakeHitServices::kUser, 2);
  SpectrumLocator gone;
  gone.id = 77;

  SearchResult result = ResultOf(kSearchLibrarySpectrum, {a, gone, b});
  SearchOptions options;
  options.searchType = kAlgorithmMsMs;
  result.searchOptions = &options;
  result.total = 42;  // the in-library factor
  // One entry for each hit of the result, readable or not. The entry of the unreadable hit keeps
  // its defaults.
  result.hitScores = std::make_unique<std::vector<HitScores>>(3);
  (*result.hitScores)[0] = {912, 934, 8123, 3, {1502.f}};
  (*result.hitScores)[2] = {800, 700, -1, 4, {}};
  result.scoreColumns = std::make_unique<std::vector<ScoreColumn>>(std::vector<ScoreColumn>{{23, "RI"}});
  // Fewer notes than hits are allowed; a hit without one gets an empty note.
  result.names = {"first note"};
  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(result, services);

  ASSERT_EQ(list.hits.size(), 2u);
  EXPECT_EQ(list.rows, 2);
  EXPECT_EQ(list.inLibraryFactor, 42);
  EXPECT_EQ(list.total, 12318 + 40);
  EXPECT_EQ(list.SubType(), kAlgorithmMsMs);
  EXPECT_EQ(list.hits[0]->match, 912);
  EXPECT_EQ(list.hits[0]->probability, 8123);
  EXPECT_EQ(list.hits[0]->groupNumber, 3);
  EXPECT_EQ(list.hits[0]->extraScores[0], 1502.f);
  EXPECT_EQ(list.hits[0]->note, "first note");
  EXPECT_EQ(list.hits[1]->note, "");
  // The second hit kept must carry the scores of entry 2, not entry 1. Scores are matched by
  // position in the result, and dropping the unreadable hit must not shift them.
  EXPECT_EQ(list.hits[1]->probability, -1);
  EXPECT_EQ(list.scoreColumns, (std::vector<ScoreColumn>{{23, "RI"}}));

  // A score vector of the wrong length builds nothing.
  result.hitScores->pop_back();
  list.SetFromSearchResult(result, services);
  EXPECT_TRUE(list.hits.empty());
  EXPECT_EQ(list.rows, 0);

  // No hits: an empty list.
  SearchResult none = ResultOf(kSearchLibrarySpectrum, {});
  list.SetFromSearchResult(none, services);
  EXPECT_EQ(list.rows, 0);
  EXPECT_EQ(list.visibleHits, 0);
}

TEST_F(HitsCBTest, StructureSimilarityListsReadRetentionIndexAndMassDifference) {
  services.libraries.record(0).SetPosition(kSearchStructureSimilarity, 1);
  services.structureCounts[0] = 9000;
  Spectrum query = Ei(5);
  query.NominalMW = 164;
  const SpectrumRef queryRef = NewSpectrumCopy(query);
  const SpectrumLocator hit = services.Place(Ei(6), FakeHitServices::kMain, 3);
  // Together with the query's 164 this gives the DeltaMass column 164 - 150 = 14.
  services.At(hit).NominalMW = 150;
  services.retention[FakeHitServices::KeyOf(hit)] = 1234;

  SearchResult result = ResultOf(kSearchStructureSimilarity, {hit});
  result.query = &queryRef;
  // Built for another search type on purpose: the type in the result replaces it. This shows in
  // the total, which comes from the structure counts, and in the columns, which the list adds
  // itself.
  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(result, services);
  ASSERT_EQ(list.hits.size(), 1u);
  EXPECT_EQ(list.scoreColumns, (std::vector<ScoreColumn>{{23, "RI"}, {19, "DeltaMass"}}));
  EXPECT_EQ(list.hits[0]->extraScores[0], 1234.f);
  EXPECT_EQ(list.hits[0]->extraScores[1], 14.f);
  EXPECT_EQ(list.total, 9000);
  // The list refers to the same spectrum as the caller and makes no copy of the query.
  EXPECT_TRUE(list.query.SharesWith(queryRef));
  EXPECT_FALSE(list.ShowBestMatchingOnly());  // only library spectrum searches
}

TEST_F(HitsCBTest, BestMatchingOnlyHidesLaterHitsOfTheSameCompoundOrGroup) {
  std::vector<SpectrumLocator> locators;
  // Hits 0 and 1 share a CAS number. Hits 2 and 3 have none and share the key -500, yet both must
  // stay visible.
  const int32_t cas[] = {71432, 71432, 0, 0, 64175};
  for (int i = 0; i < 5; ++i) {
    locators.push_back(services.Place(Ei(10 + i), FakeHitServices::kMain, i + 1));
    services.At(locators.back()).CasNumber = cas[i];
    services.At(locators.back()).RegistryNumber = 500;  // no CAS: key -500, never hidden
  }
  SearchResult result = ResultOf(kSearchLibrarySpectrum, locators);
  result.hitScores = std::make_unique<std::vector<HitScores>>(5);
  // Chosen so that grouping hides other hits than the CAS numbers do: group 2 repeats at hit 2 and
  // group 1 at hit 4. The first hit of a group is the one that stays.
  const int32_t groups[] = {1, 2, 2, 0, 1};
  for (int i = 0; i < 5; ++i) (*result.hitScores)[static_cast<size_t>(i)].tandemValue = groups[i];
  SearchOptions options;
  result.searchOptions = &options;
  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(result, services);

  ASSERT_TRUE(list.ShowBestMatchingOnly());  // by CAS number
  std::vector<bool> hidden;
  for (const auto& h : list.hits) hidden.push_back(h->hidden);
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(list.rows, 4);
  EXPECT_EQ(list.visibleHits, 4);
  // A hidden hit has no visible index. Hit 2 of the list becomes visible hit 1, because hit 1
  // before it is hidden.
  EXPECT_EQ(FindVisibleHitIndex(list.hits, locators[1]), -1);
  EXPECT_EQ(FindVisibleHitIndex(list.hits, locators[2]), 1);

  // Clears the flags set by CAS number, so that the run by group number starts with all five hits
  // visible.
  ASSERT_TRUE(list.ShowAllMatches());
  EXPECT_EQ(list.rows, 5);
  list.libraryOptions.searchType = kAlgorithmMsMsHybrid;  // by group number
  ASSERT_TRUE(list.ShowBestMatchingOnly());
  hidden.clear();
  for (const auto& h : list.hits) hidden.push_back(h->hidden);
  EXPECT_EQ(hidden, (std::vector<bool>{false, false, true, false, true}));
}

TEST_F(HitsCBTest, RemovingALibraryRenumbersEveryLocatorAndDropsItsSpectra) {
  // Hits in libraries 0, 1 and 2; hit 0 has a replicate in library 1 and an equivalent
  // compound in library 2; hit 2's structure lies in library 2.
  const SpectrumLocator a = services.Place(Ei(20), FakeHitServices::kMain, 1);
  const SpectrumLocator aReplicate = services.Place(Ei(20), FakeHitServices::kReplicate, 2);
  const SpectrumLocator aEquivalent = services.Place(Ei(21), FakeHitServices::kUser, 3);
  services.At(a).CasNumber = 50000;
  services.related[FakeHitServices::KeyOf(a)] = {aReplicate};
  services.equivalents[50000] = {aEquivalent};
  const SpectrumLocator b = services.Place(Ei(22), FakeHitServices::kReplicate, 4);
  const SpectrumLocator c = services.Place(Ei(23), FakeHitServices::kUser, 5);
  // The last number, 2, is the library index of the structure. It is copied into the hit's
  // compound when the list is built, so the removal has to renumber it there as well.
  services.At(c).StructureLocator = StructureLocator{9, 28, 2};

  CHitsCB list(kSearchLibrarySpectrum);
  list.SetFromSearchResult(ResultOf(kSearchLibrarySpectrum, {a, b, c}), services);
  list.OpenAllReplicates();
  // Three rows for the first hit with its replicate and equivalent, and one each for the other
  // two.
  ASSERT_EQ(list.rows, 5);

  int32_t removed = 0;
  // The function works on the hits alone and returns the new row count, which the caller must
  // store. It counts whole hits as removed: b is one, while the replicate taken out of the first
  // hit isn't counted.
  list.rows = RemoveHitsOfLibrary(FakeHitServices::kReplicate, list.hits, removed);
  EXPECT_EQ(removed, 1);
  ASSERT_EQ(list.hits.size(), 2u);
  const HitRecord& first = *list.hits[0];
  ASSERT_EQ(first.LocatorCount(), 2);  // the replicate in the removed library is gone
  EXPECT_EQ(first.locators[0].library, 0);
  EXPECT_EQ(first.locators[1].id, 3);
  EXPECT_EQ(first.locators[1].library, 1);  // the equivalent compound moved down with its library
  ASSERT_EQ(first.compounds.size(), 2u);
  EXPECT_EQ(first.compounds[0].count, 1);
  // The first compound shrank from 2 spectra to 1, so the start of the second moves from 2 to 1. A
  // stale start would point past the two locators left.
  EXPECT_EQ(first.compounds[1].first, 1);
  EXPECT_EQ(list.hits[1]->locators[0].library, 1);
  EXPECT_EQ(list.hits[1]->compounds[0].structure.index, 1);
  EXPECT_EQ(list.rows, 3);
}

TEST_F(HitsCBTest, RemovingOneHitReportsItsRowsOnlyWhenVisible) {
  std::vector<SpectrumLocator> locators;
  for (int i = 0; i < 3; ++i) locators.push_back(services.Place(Ei(30 + i), FakeHitServices::kMain, i + 1));
  // With its replicate open, the middle hit takes rows 1 and 2, which are the first row and count
  // reported below.
  services.related[FakeHitServices::KeyOf(locators[1])] = {services.Place(Ei(31), FakeHitServices::kReplicate, 9)};
  CHitsCB list(0);
  list.SetFromSearchResult(ResultOf(kSearchCas, locators), services);
  list.OpenAllReplicates();
  list.hits[2]->hidden = true;

  int32_t firstRow = 0;
  int32_t count = 0;
  EXPECT_TRUE(RemoveHitOfSpectrum(list.hits, locators[1], firstRow, count));
  EXPECT_EQ(firstRow, 1);
  EXPECT_EQ(count, 2);
  // False here means that no rows disappeared from the screen, not that nothing was removed. A
  // caller that needs to know about the removal has to compare the number of hits.
  EXPECT_FALSE(RemoveHitOfSpectrum(list.hits, locators[2], firstRow, count));  // hidden: removed all the same
  EXPECT_EQ(firstRow, -1);
  EXPECT_EQ(list.hits.size(), 1u);
  // The same spectrum again, now no longer in the list: the result is also false, but this time
  // the number of hits stays at 1.
  EXPECT_FALSE(RemoveHitOfSpectrum(list.hits, locators[2], firstRow, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list.hits.size(), 1u);
}

}  // namespace

}  // namespace tolvan
