// The plain hit-list searches against the recording engine: what they send, how they read
// the answer back, and how they report errors.

#include <gtest/gtest.h>

#include <cstring>

#include "common/engine_constraints.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/testing/recording_engine.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// An answer that writes `n` hits (ids 1..n, library 2) and claims `claimed` of them.
RecordingEngine::Answer WriteHits(int n, int32_t claimed) {
  // Both numbers are captured by value because the returned answer runs after this function has
  // ended.
  return [n, claimed](EngineRequest& r) {
    // The capacity in the request stops the loop, so the answer does not write past the wrapper's
    // array, whatever `n` is. The claimed count is set apart from this and may be false on
    // purpose.
    for (int i = 0; i < n && i < r.hitCapacity; ++i) r.hits[i] = EngineHit{i + 1, 7, 2};
    r.hitCount = claimed;
    return 0;
  };
}

// Shared state for the hit searches. The searches append to `hits`, so tests that call several of
// them check running totals or clear the list in between. The sink keeps the messages in order of
// arrival, and the request block is reused from call to call.
class HitSearches : public ::testing::Test {
 protected:
  RecordingEngine engine;
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  EngineRequestPtr request = MakeEngineRequest();
  std::vector<SpectrumLocator> hits;
  EngineConstraintBlock block{};
};

}  // namespace

// A search with constraints is two commands: the first fills the hit array, the second narrows it
// in place.
TEST_F(HitSearches, MwSearchSendsItsTextAndTheHitArrayThenNarrowsByConstraints) {
  engine.On(ENGINE_SEARCH_MW, WriteHits(3, 3));
  engine.On(ENGINE_APPLY_CONSTRAINTS, [](EngineRequest& r) {
    // Lowering the count from 3 to 2 is the whole narrowing here; the array is untouched, so the
    // hits with ids 1 and 2 remain.
    r.hitCount = 2;
    return 99;  // ignored
  });
  ASSERT_TRUE(EngineSearchMW(*request, 128, &block, hits));
  const EngineRequest& sent = engine.Sent(ENGINE_SEARCH_MW);
  EXPECT_STREQ(sent.text, "128");
  EXPECT_EQ(Val(sent.hitCapacity), 6000);
  EXPECT_EQ(Val(sent.maxHits), 6000);
  EXPECT_NE(Val(sent.hits), nullptr);
  // The engine gets the address of the caller's own constraint block.
  EXPECT_EQ(Val(engine.Sent(ENGINE_APPLY_CONSTRAINTS).constraints), &block);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(Val(hits[1].id), 2);
  EXPECT_EQ(Val(hits[1].extra), 7);
  EXPECT_EQ(Val(hits[1].library), 2);
  EXPECT_TRUE(sink.messages.empty());
  // No buffer of the wrapper stays attached to the caller's block.
  EXPECT_EQ(Val(request->hits), nullptr);
  EXPECT_EQ(Val(request->constraints), nullptr);
}

// An error and an empty answer both return false, but only the error leaves a message. Three
// searches share the same answer to show that they agree on this.
TEST_F(HitSearches, ErrorsZeroHitsAndTheFormulaException) {
  struct Case {
    const char* name;
    int32_t result, count;
    bool want;
    unsigned message;  // 0: none
  };
  const Case cases[] = {
      {"error", -12, 0, false, 4006},
      {"no hits", 0, 0, false, 0},
      {"hits", 0, 4, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.messages.clear();
    hits.clear();
    // An error returns at once without writing hits or a count. The case is captured by value, so
    // the stored answer does not depend on the loop variable.
    const auto answer = [c](EngineRequest& r) { return c.result != 0 ? c.result : WriteHits(c.count, c.count)(r); };
    engine.On(ENGINE_SEARCH_MW, answer);
    engine.On(ENGINE_SEARCH_EXACT_MASS, answer);
    engine.On(ENGINE_SEARCH_PRECURSOR, answer);
    EXPECT_EQ(EngineSearchMW(*request, 100, nullptr, hits), Val(c.want));
    EXPECT_EQ(EngineSearchExactMass(*request, "100.05", 2, nullptr, hits), Val(c.want));
    EXPECT_EQ(EngineSearchPrecursor(*request, "301.1", nullptr, hits), Val(c.want));
    // The three searches add to one list, so a count of 4 gives 12 hits.
    EXPECT_EQ(hits.size(), static_cast<size_t>(3 * c.count));
    ASSERT_EQ(sink.messages.size(), c.message ? 3u : 0u);
    for (const auto& m : sink.messages) {
      EXPECT_EQ(Val(m.id), Val(c.message));
      // Reached only in the error case, since the other two leave no messages to loop over.
      EXPECT_NE(m.text.find("error code: -12"), std::string::npos) << m.text;
    }
  }
  EXPECT_EQ(Val(engine.Sent(ENGINE_SEARCH_EXACT_MASS).option), 2);
  // A formula search without hits is a success.
  engine.On(ENGINE_SEARCH_FORMULA, WriteHits(0, 0));
  EXPECT_TRUE(EngineSearchFormula(*request, "C6H6", nullptr, hits));
}

TEST_F(HitSearches, PrecursorSearchWarnsOfTooManySimilarSpectra) {
  // The same code as for a full list, but here no hits come with it, so the search returns false;
  // the user still gets warning 4215 instead of the general error 4006.
  engine.Fail(ENGINE_SEARCH_PRECURSOR, kEngineTooManySimilar);
  EXPECT_FALSE(EngineSearchPrecursor(*request, "301.1", nullptr, hits));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4215u);
}

// A full list (-305) is valid: the warning, then its hits, never "search failed".
TEST_F(HitSearches, FullListsKeepTheirHits) {
  const auto full = [](EngineRequest& r) {
    // The hits are written first and their success result is dropped, so the wrapper sees a filled
    // array together with a nonzero code.
    WriteHits(4, 4)(r);
    return kEngineTooManySimilar;
  };
  for (int32_t code : {ENGINE_SEARCH_PRECURSOR, ENGINE_SEARCH_EXACT_MASS, ENGINE_SEARCH_CAS, ENGINE_FIND_BY_ID}) {
    engine.On(code, full);
  }
  ASSERT_TRUE(EngineSearchPrecursor(*request, "m=301.1 ", nullptr, hits));
  // Four hits per search are added to the same list, giving the totals 4, 8, 12 and 16 through the
  // test.
  EXPECT_EQ(hits.size(), 4u);
  ASSERT_TRUE(EngineSearchExactMass(*request, "m=301.1 ", 0, nullptr, hits));
  EXPECT_EQ(hits.size(), 8u);
  ASSERT_TRUE(EngineSearchCas(*request, "50000", false, hits));
  EXPECT_EQ(hits.size(), 12u);
  ASSERT_TRUE(EngineSearchId(*request, 0, kSelectionKindUser, "1-9999", hits));
  EXPECT_EQ(hits.size(), 16u);
  ASSERT_EQ(sink.messages.size(), 3u);  // the identifier search reports nothing
  for (const auto& m : sink.messages) EXPECT_EQ(Val(m.id), 4215u);
}

// The engine's count is held between 0 and the array's capacity: -5 keeps nothing, 6000 is still
// accepted as it is, and 6001 or the largest int are cut to 6000.
TEST_F(HitSearches, HitCountsBeyondTheArrayAreNotBelieved) {
  const struct {
    int32_t claimed;
    size_t kept;
  } cases[] = {{-5, 0}, {6000, 6000}, {6001, 6000}, {2147483647, 6000}};
  for (const auto& c : cases) {
    hits.clear();
    // The array is really filled with 6000 hits, so the size kept depends on the claimed count
    // alone.
    engine.On(ENGINE_SEARCH_FORMULA, WriteHits(6000, c.claimed));
    EngineSearchFormula(*request, "C6H6", nullptr, hits);
    EXPECT_EQ(hits.size(), Val(c.kept)) << c.claimed;
  }
  // Identifier searches have room for 1000.
  hits.clear();
  engine.On(ENGINE_FIND_BY_ID, WriteHits(1000, 5000));
  ASSERT_TRUE(EngineSearchId(*request, 3, kSelectionKindUser, "5-9000", hits));
  EXPECT_EQ(hits.size(), 1000u);
  const EngineRequest& sent = engine.Sent(ENGINE_FIND_BY_ID);
  EXPECT_EQ(Val(sent.hitCapacity), 1000);
  EXPECT_STREQ(sent.text, "5-9000");
  // The one library to search goes out as a selection with a single entry, its position and kind
  // at index 0.
  EXPECT_EQ(Val(sent.selection.count), 1);
  EXPECT_EQ(Val(sent.selection.positions[0]), 3);
  EXPECT_EQ(Val(sent.selection.kinds[0]), kSelectionKindUser);
}

TEST_F(HitSearches, FindIdAnswersInTheLocatorFields) {
  engine.On(ENGINE_FIND_BY_ID, [](EngineRequest& r) {
    // No hit array is attached for a single identifier, so the answer has to come back in the
    // locator fields of the block.
    EXPECT_EQ(Val(r.hits), nullptr);
    r.spectrumId = 4242;
    r.spectrumExtra = 9;
    r.spectrumLibrary = 1;
    return 0;
  });
  SpectrumLocator found;
  ASSERT_TRUE(EngineFindId(*request, 1, kSelectionKindMain, 4242, found));
  EXPECT_STREQ(engine.Sent(ENGINE_FIND_BY_ID).text, "4242");
  EXPECT_EQ(Val(found.id), 4242);
  EXPECT_EQ(Val(found.extra), 9);
  EXPECT_EQ(Val(found.library), 1);
  engine.Fail(ENGINE_FIND_BY_ID, -3);
  SpectrumLocator untouched;
  untouched.id = 77;
  EXPECT_FALSE(EngineFindId(*request, 1, kSelectionKindMain, 1, untouched));
  // A failed lookup leaves the caller's locator as it was, so the result must be checked before
  // the locator is used.
  EXPECT_EQ(Val(untouched.id), 77);
}

// The flag chooses the command: true searches one library, false uses the general CAS search.
TEST_F(HitSearches, CasSearchCommandByScopeAndItsError) {
  engine.On(ENGINE_FIND_CAS_ONE_LIBRARY, WriteHits(2, 2));
  ASSERT_TRUE(EngineSearchCas(*request, "71-43-2", true, hits));
  EXPECT_EQ(Val(engine.Sent(ENGINE_FIND_CAS_ONE_LIBRARY).hitCapacity), 5000);
  engine.Fail(ENGINE_SEARCH_CAS, -7);
  EXPECT_FALSE(EngineSearchCas(*request, "71-43-2", false, hits));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4006u);
  // Registry searches report only by their result.
  engine.Fail(ENGINE_FIND_BY_REGISTRY_NUMBER, -7);
  EXPECT_FALSE(EngineSearchRegistryNumber(*request, "123", hits));
  // Still the one message from the failed CAS search above.
  EXPECT_EQ(sink.messages.size(), 1u);
}

// Names come back as offsets into one text buffer, parallel to the hits. An offset counts only if
// it lies inside the buffer and its text ends there; otherwise the name is empty.
TEST_F(HitSearches, RegistryNamesAreReadOnlyFromInsideTheBuffer) {
  engine.On(ENGINE_FIND_BY_REGISTRY_NUMBER, [](EngineRequest& r) {
    EXPECT_EQ(Val(r.bufferSize), 650000);
    EXPECT_EQ(Val(r.hitCapacity), 5000);
    auto* offsets = static_cast<int32_t*>(r.aux);
    // The tab between name and formula is turned into a blank in the result.
    std::strcpy(r.textBuffer2, "Benzene\tC6H6");
    std::strcpy(r.textBuffer2 + 100, "Toluene");
    std::memset(r.textBuffer2 + 649990, 'x', 10);  // runs to the end without a terminator
    // Of the 650000 bytes, 0 and 100 start proper strings, and 100 may be used twice. The values
    // -1, 650000 (one past the end) and 2000000000 lie outside. 649990 lies inside, but its ten
    // letters reach the end without a terminator.
    const int32_t given[] = {0, 100, -1, 650000, 2000000000, 649990, 100};
    for (int i = 0; i < 7; ++i) {
      offsets[i] = given[i];
      r.hits[i] = EngineHit{i + 1, 0, 0};
    }
    r.hitCount = 7;
    return 0;
  });
  std::vector<std::string> names{"stale"};
  ASSERT_TRUE(EngineSearchRegistryNumberWithNames(*request, "123", hits, names));
  const std::vector<std::string> want{"Benzene C6H6", "Toluene", "", "", "", "", "Toluene"};
  EXPECT_EQ(names, want);
  // Hits with an unusable name are kept, so a hit and its name share the same index.
  EXPECT_EQ(hits.size(), 7u);
  EXPECT_EQ(Val(request->textBuffer2), nullptr);
  EXPECT_EQ(Val(request->aux), nullptr);
}

TEST_F(HitSearches, LibraryCountAndIdentifierRange) {
  engine.On(ENGINE_COUNT_SPECTRA, [](EngineRequest& r) {
    *r.intOut = 250;
    return 0;
  });
  engine.On(ENGINE_GET_FIRST_ID, [](EngineRequest& r) {
    *r.intOut = 10;
    return 0;
  });
  engine.On(ENGINE_GET_LAST_ID, [](EngineRequest& r) {
    *r.intOut = 260;
    return 0;
  });
  int32_t low = 0, high = 0;
  // A null pointer means that this end of the range is not wanted, and its command is not sent.
  EXPECT_EQ(GetLibraryCountAndIdRange(*request, 2, kSelectionKindUser, &low, nullptr), 250);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(engine.Count(ENGINE_GET_LAST_ID), 0);
  EXPECT_EQ(GetLibraryCountAndIdRange(*request, 2, kSelectionKindUser, &low, &high), 250);
  EXPECT_EQ(high, 260);
  engine.Fail(ENGINE_COUNT_SPECTRA, -1);
  EXPECT_EQ(GetLibraryCountAndIdRange(*request, 2, kSelectionKindUser, &low, &high), 0);
  // The two successful calls asked for the first id once each; the failed count returned 0 before
  // a third time.
  EXPECT_EQ(engine.Count(ENGINE_GET_FIRST_ID), 2);  // not asked after the failed count
}

// Listing goes page by page through the libraries. A full page of 6000 means that more may follow,
// while a shorter one ends the library.
TEST_F(HitSearches, SequentialListingPagesLimitsAndProgress) {
  RecordingUiHooks hooks;
  // Library 0 holds 12000 spectra (two full pages and an empty one), library 3 holds 10.
  int page = 0;
  engine.On(ENGINE_LIST_SEQUENTIAL, [&](EngineRequest& r) {
    const bool lib0 = r.selection.positions[0] == 0;
    // Library 0 answers 6000, 6000 and 0, and library 3 answers 10, which makes four commands and
    // 12010 spectra.
    const int n = lib0 ? (page < 2 ? 6000 : 0) : 10;
    if (lib0) ++page;
    return WriteHits(n, n)(r);
  });
  SequentialSearchProgress progress;
  progress.window = 900;
  // Indexed by library position, so library 3 needs a fourth entry even though 1 and 2 are not
  // searched.
  progress.libraryNames = {"mainref", "x", "y", "mylib"};
  ASSERT_TRUE(EngineSearchSequential(*request, progress, 12010, nullptr, {0, 3},
                                     {kSelectionKindMain, kSelectionKindUser}, 0, hits));
  EXPECT_TRUE(hits.empty());  // a limit of 0 keeps nothing ...
  EXPECT_EQ(Val(progress.hitsFound), 12010);  // ... but every library is read
  EXPECT_EQ(engine.Count(ENGINE_LIST_SEQUENTIAL), 4);
  EXPECT_STREQ(engine.Sent(ENGINE_LIST_SEQUENTIAL, 0).text, "0");
  // "0" starts a library and an empty text asks for its next page, so the fourth command, the
  // first for library 3, is "0" again.
  EXPECT_STREQ(engine.Sent(ENGINE_LIST_SEQUENTIAL, 1).text, "");
  EXPECT_STREQ(engine.Sent(ENGINE_LIST_SEQUENTIAL, 3).text, "0");
  EXPECT_EQ(Val(engine.Sent(ENGINE_LIST_SEQUENTIAL, 3).selection.positions[0]), 3);
  EXPECT_EQ(Val(progress.percent), 100);
  // This count belongs to the current library and ends at the 10 of the last one, unlike the total
  // of 12010 in hitsFound.
  EXPECT_EQ(Val(progress.scanned), 10);
  EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "line3-900:Progress: 10"), hooks.calls.end());

  // A limit of 7000 keeps 6000 + 1000; a cancelled window stops after the first page.
  page = 0;
  hits.clear();
  SequentialSearchProgress second;
  second.window = 900;
  ASSERT_TRUE(EngineSearchSequential(*request, second, 0, nullptr, {0}, {kSelectionKindMain}, 7000, hits));
  EXPECT_EQ(hits.size(), 6000u);  // the limit is above 6000: 6000
  // The counter lives outside the answer, so without the reset library 0 would seem to be
  // exhausted already.
  page = 0;
  hits.clear();
  hooks.cancelled[900] = true;
  ASSERT_TRUE(EngineSearchSequential(*request, second, 0, nullptr, {0, 3}, {kSelectionKindMain, kSelectionKindUser},
                                     100, hits));
  // A cancel is not an error: the call returns true, and the page already read still supplies hits
  // up to the limit of 100.
  EXPECT_EQ(hits.size(), 100u);
  EXPECT_EQ(page, 1);

  engine.Fail(ENGINE_LIST_SEQUENTIAL, -20);
  EXPECT_FALSE(EngineSearchSequential(*request, second, 0, nullptr, {0}, {kSelectionKindMain}, 10, hits));
  // Asserted first, because taking the last element of an empty list is undefined.
  ASSERT_FALSE(sink.messages.empty());
  EXPECT_EQ(Val(sink.messages.back().id), 4006u);
}

}  // namespace tolvan
