// The library spectrum search, the spectrum comparison and the search runner against the
// recording engine.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "common/engine_constraints.h"
#include "common/peak_explanation_block.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/testing/recording_engine.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// Lays explanations out in a block as the engine does: kinds, values and text references after
// the header, then the texts. `texts[i]` empty: `refs[i]` is taken as it stands.
void FillExplanations(uint8_t* block, const std::vector<int32_t>& values, const std::vector<int8_t>& kinds,
                      const std::vector<int32_t>& refs, const std::vector<std::string>& texts) {
  // Copies bytes instead of casting to int32_t*, so an offset into the byte block needs no
  // alignment.
  const auto put = [&](size_t at, int32_t v) { std::memcpy(block + at, &v, 4); };
  const size_t n = values.size();
  // The kinds always get eight bytes, so one call can lay out up to eight explanations; a ninth
  // kind would land on the first value. With three entries the values start 8 bytes after the
  // kinds, the references at 20 and the texts at 32.
  const size_t kindsAt = kPeakExplanationHeaderSize, valuesAt = kindsAt + 8, refsAt = valuesAt + 4 * n;
  size_t textAt = refsAt + 4 * n;
  for (size_t i = 0; i < n; ++i) {
    // A negative kind survives the trip through the unsigned byte: -3 is stored as 253 and has to
    // read back as -3.
    block[kindsAt + i] = static_cast<uint8_t>(kinds[i]);
    put(valuesAt + 4 * i, values[i]);
    if (texts[i].empty()) {
      put(refsAt + 4 * i, refs[i]);
    } else {
      // The reference is the tag constant plus the text's offset from the start of the block. The
      // text is copied with its terminating zero, and textAt then moves past both.
      put(refsAt + 4 * i, kPeakExplanationTextInBlock + static_cast<int32_t>(textAt));
      std::memcpy(block + textAt, texts[i].c_str(), texts[i].size() + 1);
      textAt += texts[i].size() + 1;
    }
  }
  // Only the three offsets and the count are written here. The size and capacity words stay as
  // whoever made the block set them.
  put(kPeakExplanationKindsAt, static_cast<int32_t>(kindsAt));
  put(kPeakExplanationValuesAt, static_cast<int32_t>(valuesAt));
  put(kPeakExplanationTextRefsAt, static_cast<int32_t>(refsAt));
  put(kPeakExplanationCountAt, static_cast<int32_t>(n));
}

// One scripted hit: id, match, reverse, probability, value of the first extra column.
struct ScriptedHit {
  int32_t id, match, reverse, probability;
  float extra;
};

// Fixture that scripts the engine and runs one search on it. SetUp registers the handlers, Answer
// writes the script into the arrays of the request, and Search passes the fixture's members to
// EngineSearchSpectrum. A test changes script, claimedCount, firstPassResult or options before it
// calls Search. The result vectors live as long as the fixture, so tests that search more than
// once clear those they check again.
class SpectrumSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names columns 0 and 4 and leaves the others unnamed. The kinds are sent 10 lower than the
    // client reports them: 2 comes out as 12, and kScoreColumnPackedInteger - 10 as
    // kScoreColumnPackedInteger.
    engine.On(ENGINE_SEARCH_SPECTRUM_SETUP, [](EngineRequest& r) {
      std::strcpy(r.extraColumnNames[0], "Score A");
      std::strcpy(r.extraColumnNames[4], "Packed");
      r.extraColumnKinds[0] = 2;
      r.extraColumnKinds[4] = kScoreColumnPackedInteger - 10;
      return 0;
    });
    // The spectrum search and the MW search are alternative first passes and share one answer; the
    // refinement gives the same rows again.
    engine.On(ENGINE_SEARCH_SPECTRUM, [this](EngineRequest& r) { return Answer(r); });
    engine.On(ENGINE_SEARCH_MW, [this](EngineRequest& r) { return Answer(r); });
    engine.On(ENGINE_SEARCH_SPECTRUM_REFINE, [this](EngineRequest& r) {
      refined = true;
      return Answer(r);
    });
  }

  // Writes one row per scripted hit into parallel arrays, so index i means the same hit in each of
  // them. Hits, match and reverse arrays must be present; the others are tested for null because
  // the client sends them only for some search types and column names.
  int32_t Answer(EngineRequest& r) {
    for (size_t i = 0; i < script.size(); ++i) {
      const ScriptedHit& h = script[i];
      r.hits[i] = EngineHit{h.id, 1, 0};
      r.values1[i] = h.match;
      r.values3[i] = h.reverse;
      if (r.values2) r.values2[i] = h.probability;
      if (r.extraColumns[0]) r.extraColumns[0][i] = h.extra;
      // Column 4 gets the same number as column 0, but the client unpacks it because of its kind,
      // so the two can read differently in the result.
      if (r.extraColumns[4]) r.extraColumns[4][i] = h.extra;
      // Twice the id makes the value traceable to its row: hit 11 gives 22.
      if (r.hitValues16) r.hitValues16[i] = static_cast<int16_t>(h.id * 2);
    }
    r.hitCount = claimedCount.value_or(static_cast<int32_t>(script.size()));
    r.searchInfo = 555;
    // Despite its name the code is returned for whichever pass calls Answer, the refinement
    // included.
    return firstPassResult;
  }

  bool Search(intptr_t userValue = 0, int from = 0, int to = 0) {
    return EngineSearchSpectrum(info, query.record(), *request, options, ri, &block, userValue, from, to, hits,
                                scores, columns);
  }

  RecordingEngine engine;
  RecordingMessageSink sink;
  // Declared after sink because it refers to it: members are built in this order and destroyed in
  // reverse.
  ScopedMessageSink scoped{sink};
  EngineRequestPtr request = MakeEngineRequest();
  EngineRecordHolder query;
  SearchOptions options;
  RiSearchOptions ri;
  EngineConstraintBlock block{};
  // Three rows for three rules: an ordinary hit, a hit whose match and reverse are both 0, and one
  // whose scores exceed 999 and whose extra value has a fraction and a bit above the low 14.
  std::vector<ScriptedHit> script{{11, 900, 950, 80, 3.5f}, {12, 0, 0, 5, 1.0f}, {13, 1200, 1001, 2, 16385.7f}};
  std::optional<int32_t> claimedCount;  // the hit count the engine claims (default: the script's)
  int32_t firstPassResult = 0;
  bool refined = false;
  int32_t info = 0;
  std::vector<SpectrumLocator> hits;
  std::vector<HitScores> scores;
  std::vector<ScoreColumn> columns;
};

}  // namespace

// Follows a default search through both passes. The progress range 20 to 81 is split at its
// middle, (20 + 81) / 2 = 50 in whole numbers, so the second pass starts where the first one ends.
TEST_F(SpectrumSearch, TwoPassesWithSplitProgressScoresAndColumns) {
  ASSERT_TRUE(Search(0, 20, 81));
  // Setup, first pass, refinement. Setup has to come first, since the column names it returns
  // decide which extra arrays the passes carry.
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{78, 16, 20}));
  const EngineRequest& first = engine.Sent(ENGINE_SEARCH_SPECTRUM);
  EXPECT_EQ(Val(first.progressFrom), 20);
  EXPECT_EQ(Val(first.progressTo), 50);
  EXPECT_EQ(Val(first.constraints), nullptr);  // the presearch pass is not narrowed
  EXPECT_EQ(Val(first.maxHits), 6000);
  EXPECT_EQ(Val(first.record), &query.record());
  EXPECT_NE(Val(first.values2), nullptr);
  EXPECT_NE(Val(first.extraColumns[0]), nullptr);
  EXPECT_EQ(Val(first.extraColumns[1]), nullptr);  // unnamed columns get no array
  const EngineRequest& second = engine.Sent(ENGINE_SEARCH_SPECTRUM_REFINE);
  EXPECT_EQ(Val(second.progressFrom), 50);
  EXPECT_EQ(Val(second.progressTo), 81);
  // The constraints arrive with the refinement, which picks at most 100 hits from the up to 6000
  // of the wide first pass.
  EXPECT_EQ(Val(second.constraints), &block);
  EXPECT_EQ(Val(second.maxHits), 100);
  EXPECT_EQ(info, 555);

  // All nine columns are reported, named or not, so a column's index matches the index in a
  // score's extra values.
  ASSERT_EQ(columns.size(), 9u);
  EXPECT_EQ(columns[0], (ScoreColumn{12, "Score A"}));
  EXPECT_EQ(Val(columns[4].kind), kScoreColumnPackedInteger);
  // The hit without any match is dropped; scores are capped at 999.
  ASSERT_EQ(hits.size(), 2u);
  // Hits and scores close up together when a row is dropped: index 1 is now the third scripted
  // row, id 13, in both vectors.
  EXPECT_EQ(Val(hits[0].id), 11);
  EXPECT_EQ(Val(hits[1].id), 13);
  EXPECT_EQ(Val(scores[0].match), 900);
  EXPECT_EQ(Val(scores[0].probability), 80);
  EXPECT_EQ(Val(scores[0].extra[0]), 3.5f);
  EXPECT_EQ(Val(scores[1].match), 999);
  EXPECT_EQ(Val(scores[1].reverse), 999);
  // The fraction of 16385.7 is cut before the bits are taken. Rounding to 16386 would give 2 here.
  EXPECT_EQ(Val(scores[1].extra[4]), 1.0f);  // 16385 in its low 14 bits
  EXPECT_EQ(Val(scores[1].extra[1]), 0.0f);
  // Answer would have written 26 for id 13, so the zero shows that no array for tandem values was
  // sent in this mode.
  EXPECT_EQ(Val(scores[1].tandemValue), 0);
  // Nothing of the search stays attached to the caller's block.
  EXPECT_EQ(Val(request->hits), nullptr);
  EXPECT_EQ(Val(request->extraColumns[0]), nullptr);
  EXPECT_EQ(Val(request->record), nullptr);
}

// Without a refinement the first pass is also the last, so it must carry the constraint block
// itself, and it keeps 400 rows instead of 6000.
TEST_F(SpectrumSearch, OnePassModesNarrowTheFirstPassAndKeep400) {
  const struct {
    int32_t type, presearch;
  } modes[] = {{kAlgorithmIdent, kPresearchOff}, {kAlgorithmIdent, kPresearchByInchiKey}, {kAlgorithmMsMs, kPresearchDefault}};
  for (const auto& m : modes) {
    SCOPED_TRACE(std::to_string(m.type) + "/" + std::to_string(m.presearch));
    RecordingEngine local;  // a fresh record of calls, same answers
    local.On(ENGINE_SEARCH_SPECTRUM, [this](EngineRequest& r) { return Answer(r); });
    options.searchType = m.type;
    options.presearch = m.presearch;
    // The fixture's vectors outlive the loop body; hits of the previous mode must not count in
    // this one.
    hits.clear();
    scores.clear();
    ASSERT_TRUE(Search());
    EXPECT_EQ(local.Count(ENGINE_SEARCH_SPECTRUM_REFINE), 0);
    const EngineRequest& sent = local.Sent(ENGINE_SEARCH_SPECTRUM);
    EXPECT_EQ(Val(sent.constraints), &block);
    EXPECT_EQ(Val(sent.maxHits), 400);
    EXPECT_EQ(Val(sent.progressFrom), 0);
    EXPECT_EQ(Val(sent.progressTo), 0xFF);
    // With the InChIKey presearch the hit without a match stays.
    EXPECT_EQ(hits.size(), m.presearch == kPresearchByInchiKey ? 3u : 2u);
    if (m.type == kAlgorithmMsMs) {
      EXPECT_NE(Val(sent.hitValues16), nullptr);
      EXPECT_EQ(Val(scores[0].tandemValue), 22);
    }
  }
}

// The request says MS/MS in the first pass although the options ask for HiRes. That pass is wide,
// as in other two-pass searches, and gets no array for tandem values, unlike a one-pass MS/MS
// search.
TEST_F(SpectrumSearch, HiResWithPresearchRefinesInASecondPass) {
  options.searchType = kAlgorithmHiRes;
  ASSERT_TRUE(Search());
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{78, 16, 20}));
  const EngineRequest& first = engine.Sent(ENGINE_SEARCH_SPECTRUM);
  EXPECT_EQ(Val(first.searchType), kAlgorithmMsMs);
  EXPECT_EQ(Val(first.constraints), nullptr);
  EXPECT_EQ(Val(first.maxHits), 6000);
  EXPECT_EQ(Val(first.hitValues16), nullptr);
  EXPECT_EQ(Val(engine.Sent(ENGINE_SEARCH_SPECTRUM_REFINE).constraints), &block);
}

// A range of 0 to 0 means that none was given. It is not split in the middle: both passes run from
// 0 to 0xFF.
TEST_F(SpectrumSearch, ProgressZeroToZeroUsesTheWholeBarForBothPasses) {
  ASSERT_TRUE(Search(0, 0, 0));
  for (int32_t code : {ENGINE_SEARCH_SPECTRUM, ENGINE_SEARCH_SPECTRUM_REFINE}) {
    EXPECT_EQ(Val(engine.Sent(code).progressFrom), 0);
    EXPECT_EQ(Val(engine.Sent(code).progressTo), 0xFF);
  }
}

// The MW search, code 9, takes the place of the spectrum search as first pass, and the refinement
// still follows. The mass travels as decimal text, not as a number.
TEST_F(SpectrumSearch, MwPresearchSendsTheMwSearchWithItsText) {
  options.presearch = kPresearchByMw;
  options.presearchMw = 178;
  ASSERT_TRUE(Search());
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{78, 9, 20}));
  EXPECT_STREQ(engine.Sent(ENGINE_SEARCH_MW).text, "178");
}

TEST_F(SpectrumSearch, ProbabilityOnlyForForwardSearchesOfTheRightTypes) {
  // Type 1 is listed twice, differing only in reverse, to show that a reverse search alone turns
  // the probability off.
  const struct {
    int32_t type;
    bool reverse, probability;
  } cases[] = {{1, false, true}, {1, true, false}, {2, false, false}, {3, false, false}, {4, false, false},
               {5, false, true}, {0, false, true}};
  for (const auto& c : cases) {
    RecordingEngine local;
    local.On(ENGINE_SEARCH_SPECTRUM, [this](EngineRequest& r) { return Answer(r); });
    options.searchType = c.type;
    options.reverse = c.reverse;
    options.precursorMwFromSpectrum = false;
    scores.clear();
    hits.clear();
    ASSERT_TRUE(Search());
    EXPECT_EQ(local.Sent(ENGINE_SEARCH_SPECTRUM).values2 != nullptr, Val(c.probability)) << c.type;
    // Without an array the score is -1, which keeps "not asked for" apart from a probability of 0.
    EXPECT_EQ(Val(scores[0].probability), c.probability ? 80 : -1);
  }
}

TEST_F(SpectrumSearch, HitCountBeyondTheRowsIsCut) {
  claimedCount = 6000;  // the engine claims a full array in a two-pass search
  // Every row has a match, so none is dropped for lacking one; the 100 hits left can only come
  // from the row limit of the last pass.
  script.assign(150, ScriptedHit{1, 500, 500, 1, 0.0f});
  ASSERT_TRUE(Search());
  EXPECT_EQ(hits.size(), 100u);
  // A negative count is taken as no hits, and the search still succeeds.
  claimedCount = -40;
  hits.clear();
  ASSERT_TRUE(Search());
  EXPECT_TRUE(hits.empty());
}

// Rows the engine leaves unwritten read as zero, whatever an earlier search left in memory:
// the engine claims more hits than it writes, and fills neither the tandem values (the
// real engine never does) nor the extra columns.
TEST_F(SpectrumSearch, RowsTheEngineLeavesUnwrittenReadAsZero) {
  // The rows are the limits of the last pass: 100 after a refinement, 400 in a one-pass search.
  const struct {
    int32_t type, presearch;
    int32_t rows;
  } modes[] = {{kAlgorithmIdent, kPresearchDefault, 100}, {kAlgorithmMsMs, kPresearchDefault, 400}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.type);
    options.searchType = m.type;
    options.presearch = m.presearch;
    // Both local engines need this handler, because the one from SetUp is registered with the
    // fixture's engine.
    const auto nameColumn = [](EngineRequest& r) {
      std::strcpy(r.extraColumnNames[0], "Score A");
      return 0;
    };
    // Nonzero values throughout, so that anything left over in reused memory would show as a 9 or
    // 4.0 in the checks below.
    script.assign(static_cast<size_t>(m.rows), ScriptedHit{7, 500, 600, 9, 4.0f});
    hits.clear();
    scores.clear();
    {
      RecordingEngine full;  // fills every row the client reads
      full.On(ENGINE_SEARCH_SPECTRUM_SETUP, nameColumn);
      full.On(ENGINE_SEARCH_SPECTRUM, [this](EngineRequest& r) { return Answer(r); });
      full.On(ENGINE_SEARCH_SPECTRUM_REFINE, [this](EngineRequest& r) { return Answer(r); });
      ASSERT_TRUE(Search());
      // Proves that the first search really used every row; otherwise the second could read zeros
      // by chance.
      ASSERT_EQ(hits.size(), static_cast<size_t>(m.rows));
    }
    RecordingEngine partial;  // writes one hit, claims 100
    const auto answerPartly = [](EngineRequest& r) {
      r.hits[0] = EngineHit{21, 1, 0};
      r.values1[0] = 700;
      r.values3[0] = 710;
      r.hitCount = 100;
      return 0;
    };
    partial.On(ENGINE_SEARCH_SPECTRUM_SETUP, nameColumn);
    partial.On(ENGINE_SEARCH_SPECTRUM, answerPartly);
    partial.On(ENGINE_SEARCH_SPECTRUM_REFINE, answerPartly);
    hits.clear();
    scores.clear();
    ASSERT_TRUE(Search());
    // The other 99 claimed rows read as zero, have no match and are dropped like any such hit.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(Val(hits[0].id), 21);
    EXPECT_EQ(Val(scores[0].match), 700);
    // The probability array was sent but not written, hence 0 and not -1.
    EXPECT_EQ(Val(scores[0].probability), 0);
    EXPECT_EQ(Val(scores[0].tandemValue), 0);
    EXPECT_EQ(Val(scores[0].extra[0]), 0.0f);
  }
}

// This code counts as success with a remark: the hits are kept. The warning 4215 depends on the
// user value, so 0 gives none and 1234 gives one.
TEST_F(SpectrumSearch, TooManySimilarKeepsTheHitsAndWarnsOnlyWithAProgressWindow) {
  firstPassResult = kEngineTooManySimilar;
  ASSERT_TRUE(Search(0));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(hits.size(), 2u);
  hits.clear();
  ASSERT_TRUE(Search(1234));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4215u);
  EXPECT_EQ(hits.size(), 2u);
}

// A failed first pass ends the search: no refinement is sent, no hits or scores are handed out,
// and message 4006 carries the engine's code.
TEST_F(SpectrumSearch, AnyOtherEngineErrorIsReportedNotTakenForNoHits) {
  firstPassResult = -17;
  EXPECT_FALSE(Search(1234));
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(scores.empty());
  EXPECT_EQ(engine.Count(ENGINE_SEARCH_SPECTRUM_REFINE), 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4006u);
  EXPECT_NE(sink.messages[0].text.find("-17"), std::string::npos);
}

// ---- The runner ----

namespace {

// Adds what RunSpectrumSearch and CompareSpectra take to the scripted engine of the base fixture.
// The setup holds pointers to options, ri and constraints, so a test can change these members
// after SetUp and the next run sees the change.
class Runner : public SpectrumSearch {
 protected:
  void SetUp() override {
    // Overriding replaces the base SetUp, so it must be called here; without it the engine would
    // have none of the scripted handlers.
    SpectrumSearch::SetUp();
    Spectrum s;
    s.Name = "Benzene";
    s.NominalMW = 78;
    s.Peaks = {{51, 150}, {77, 200}, {78, 999}};
    spectrum = NewSpectrumCopy(s);
    // The positions 0 and 2 leave a gap, so a mix-up of list index and library position would
    // show.
    setup.libraries = {{0, kSelectionKindMain}, {2, kSelectionKindUser}};
    setup.options = &options;
    setup.ri = &ri;
    setup.constraints = &constraints;
  }
  SpectrumRef spectrum;
  SearchConstraints constraints;
  LibrarySearchSetup setup;
};

}  // namespace

TEST_F(Runner, ResultOfASearch) {
  // Registering a code again replaces the handler from SetUp. The record is read here, during the
  // call, because the request holds just a pointer to it.
  engine.On(ENGINE_SEARCH_SPECTRUM, [this](EngineRequest& r) {
    EXPECT_EQ(Val(r.record->nominalMW), 78);
    EXPECT_EQ(Val(r.record->peakCount), 3);
    EXPECT_EQ(Val(r.statusProc), &ProgressEngineCallback);
    return Answer(r);
  });
  auto result = RunSpectrumSearch(setup, &spectrum, 321, 10, 90);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Val(result->searchType), 8);
  EXPECT_EQ(Val(result->title), "Benzene");
  // The result points at the caller's spectrum and options instead of copying them, so these must
  // outlive it.
  EXPECT_EQ(Val(result->query), &spectrum);
  EXPECT_EQ(Val(result->searchOptions), &options);
  EXPECT_EQ(Val(result->riOptions), &ri);
  EXPECT_EQ(Val(result->constraintsUsed), nullptr);  // "Library ON" is off
  EXPECT_EQ(Val(result->total), 555);
  EXPECT_EQ(result->hits.size(), 2u);
  EXPECT_EQ(result->hitScores->size(), 2u);
  EXPECT_EQ(result->scoreColumns->size(), 9u);
  const EngineRequest& sent = engine.Sent(ENGINE_SEARCH_SPECTRUM);
  EXPECT_EQ(Val(sent.selection.count), 2);
  EXPECT_EQ(Val(sent.selection.positions[1]), 2);
  EXPECT_EQ(Val(sent.selection.kinds[1]), kSelectionKindUser);
  EXPECT_EQ(Val(sent.userValue.handle), 321);
  EXPECT_EQ(Val(sent.constraints), nullptr);
  EXPECT_EQ(Val(engine.Sent(ENGINE_SEARCH_SPECTRUM_REFINE).constraints), nullptr);
  // Empties the result in place; the object itself remains and can still be read.
  DestroySearchResult(*result);
  EXPECT_TRUE(result->hits.empty());
  EXPECT_EQ(result->hitScores, nullptr);
}

TEST_F(Runner, ConstraintBlockOnlyWhenLibraryOnAndSomethingIsActive) {
  constraints.useInLibrarySearch = true;  // on, but nothing active
  auto result = RunSpectrumSearch(setup, &spectrum, 0, 0, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Val(result->constraintsUsed), nullptr);
  EXPECT_EQ(Val(engine.Sent(ENGINE_SEARCH_SPECTRUM_REFINE).constraints), nullptr);

  constraints.mwActive = true;
  constraints.mwMin = 70;
  constraints.mwMax = 90;
  engine.On(ENGINE_SEARCH_SPECTRUM_REFINE, [this](EngineRequest& r) {
    EXPECT_NE(Val(r.constraints), nullptr);
    // EXPECT_NE does not stop the handler, and ASSERT_NE cannot be used in a function that returns
    // a value, so the pointer is tested again before use.
    if (r.constraints) {
      EXPECT_EQ(Val(r.constraints->mwMin), 70);
      EXPECT_EQ(Val(r.constraints->mwMax), 90);
    }
    return Answer(r);
  });
  result = RunSpectrumSearch(setup, &spectrum, 0, 0, 0);
  ASSERT_NE(result, nullptr);
  // This is the caller's SearchConstraints, not the block built from it for the engine.
  EXPECT_EQ(Val(result->constraintsUsed), &constraints);
}

// Separates an empty result from a failure: no libraries and an engine error give null and a
// message, while a search that finds nothing gives a result with empty lists.
TEST_F(Runner, NoLibrariesNoHitsAndFailures) {
  setup.libraries.clear();
  EXPECT_EQ(RunSpectrumSearch(setup, &spectrum, 0, 0, 0), nullptr);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(Val(sink.messages[0].id), 4005u);
  EXPECT_EQ(engine.Count(ENGINE_SEARCH_SPECTRUM), 0);

  setup.libraries = {{0, kSelectionKindMain}};
  script.clear();
  auto result = RunSpectrumSearch(setup, &spectrum, 0, 0, 0);
  ASSERT_NE(result, nullptr);  // a search without hits is a result
  EXPECT_EQ(Val(result->searchType), 8);
  EXPECT_EQ(Val(result->title), "Benzene");
  EXPECT_TRUE(result->hits.empty());
  EXPECT_TRUE(result->hitScores->empty());

  firstPassResult = -2;
  EXPECT_EQ(RunSpectrumSearch(setup, &spectrum, 0, 0, 0), nullptr);
  EXPECT_EQ(Val(sink.messages.back().id), 4006u);

  // A spectrum the record cannot take is refused with a message, before the engine.
  Spectrum big;
  big.Name = "too long";
  // One peak more than the record holds: 801, the number the message must name.
  for (int i = 1; i <= kEngineMaxPeaks + 1; ++i) big.Peaks.push_back({i, 10});
  const SpectrumRef bigRef = NewSpectrumCopy(big);
  // Earlier runs in this test already reached the engine, so the count is compared with its value
  // before the call.
  const int searches = engine.Count(ENGINE_SEARCH_SPECTRUM);
  EXPECT_EQ(RunSpectrumSearch(setup, &bigRef, 0, 0, 0), nullptr);
  EXPECT_EQ(engine.Count(ENGINE_SEARCH_SPECTRUM), searches);
  EXPECT_NE(sink.messages.back().text.find("801 peaks"), std::string::npos);
}

TEST_F(Runner, OnTheConnectionsLibrariesAndSettings) {
  SearchContext context;
  ASSERT_TRUE(context.libraries.AddLibrary("/libs/mainref", "mainref", kSelectionKindMain));
  ASSERT_TRUE(context.libraries.AddLibrary("/libs/mine", "mine", kSelectionKindUser));
  ASSERT_TRUE(context.libraries.AddLibrary("/libs/other", "other", kSelectionKindUser));
  // Names are turned into positions in the order given: "other" is 2 and "mainref" is 0. "mine",
  // at position 1, is not searched.
  context.libraries.SetSelectionFromNames({"other", "mainref"}, kSearchLibrarySpectrum);
  context.settings.searchOptions.reverse = true;
  context.settings.constraints.useInLibrarySearch = true;
  context.settings.constraints.exactMassActive = true;
  context.settings.constraints.exactMass.value = "78.047";
  // The exact-mass window comes from the engine's range of the query text.
  engine.On(ENGINE_MASS_RANGE_OF_TEXT, [](EngineRequest& r) {
    EXPECT_NE(std::string(r.text).find("78.047"), std::string::npos) << r.text;
    // Arbitrary bounds, unrelated to the mass in the text, so finding them in the constraint block
    // shows that they came from this answer.
    r.rangeLow = 1000;
    r.rangeHigh = 2000;
    return 0;
  });
  engine.On(ENGINE_SEARCH_SPECTRUM_REFINE, [this](EngineRequest& r) {
    EXPECT_NE(Val(r.constraints), nullptr);
    if (r.constraints) {
      EXPECT_EQ(Val(r.constraints->exactMassLow), 1000u);
      EXPECT_EQ(Val(r.constraints->exactMassHigh), 2000u);
    }
    return Answer(r);
  });
  auto result = RunSpectrumSearch(context, &spectrum, 0, 0, 0);
  ASSERT_NE(result, nullptr);
  const EngineRequest& sent = engine.Sent(ENGINE_SEARCH_SPECTRUM);
  EXPECT_EQ(Val(sent.selection.count), 2);
  EXPECT_EQ(Val(sent.selection.positions[0]), 2);  // the search order: "other" first
  EXPECT_EQ(Val(sent.selection.kinds[0]), kSelectionKindUser);
  EXPECT_EQ(Val(sent.selection.positions[1]), 0);
  EXPECT_EQ(Val(sent.reverse), 1);
  // The result refers to the settings inside the context, so the context has to live longer than
  // the result.
  EXPECT_EQ(result->searchOptions, &context.settings.searchOptions);
  EXPECT_EQ(result->riOptions, &context.settings.riSearch);
  EXPECT_EQ(result->constraintsUsed, &context.settings.constraints);
}

// ---- Comparison ----

TEST_F(Runner, ComparisonCapsScoresAndReadsTypedExplanations) {
  // A hybrid comparison asks for explanations; the Ident comparison in the next test sends no
  // block.
  options.searchType = kAlgorithmHybrid;
  engine.On(ENGINE_COMPARE_SPECTRA, [](EngineRequest& r) {
    *r.values1 = 1200;
    *r.values3 = 640;
    EXPECT_EQ(Val(r.record->peakCount), 3);
    EXPECT_EQ(Val(r.record2->peakCount), 3);
    // The block travels in the request's int pointer, so it is turned back into bytes before its
    // words are read by offset.
    auto* explanationBlock = reinterpret_cast<uint8_t*>(r.intOut);
    EXPECT_NE(explanationBlock, nullptr);
    if (explanationBlock == nullptr) return 0;
    int32_t size = 0, capacity = 0;
    std::memcpy(&size, explanationBlock + kPeakExplanationSizeAt, 4);
    std::memcpy(&capacity, explanationBlock + kPeakExplanationCapacityAt, 4);
    EXPECT_EQ(size, PeakExplanationBlockSize(3));  // three peaks, no annotations
    // The client sets size and capacity before the call. Three peaks give room for 7 entries, as
    // two give 5: twice the peaks plus one.
    EXPECT_EQ(capacity, 7);
    // Covers the three forms of a text: a string number to look up (4006), a text inside the
    // block, and neither.
    FillExplanations(explanationBlock, {77, 51, 78}, {-3, 2, 1}, {4006, 0, 0}, {"", "loss of C\xB2H2", ""});
    return 0;
  });
  int32_t match = -1, reverse = -1;
  // Starts with a stale entry, to show that the call replaces the list instead of adding to it.
  std::vector<PeakExplanation> explanations{PeakExplanation{}};
  CompareSpectra(setup, spectrum, spectrum, match, reverse, explanations);
  EXPECT_EQ(match, 999);
  EXPECT_EQ(reverse, 640);
  ASSERT_EQ(explanations.size(), 3u);
  EXPECT_EQ(Val(explanations[0].value), 77);
  EXPECT_EQ(Val(explanations[0].kind), -3);
  EXPECT_EQ(Val(explanations[0].stringNumber), 4006);
  EXPECT_EQ(Val(explanations[0].text), "search failed with error code: %d. ");
  EXPECT_EQ(explanations[1], (PeakExplanation{51, 2, 0, "loss of C\xC2\xB2H2"}));  // from Windows-1252
  EXPECT_EQ(explanations[2], (PeakExplanation{78, 1, 0, ""}));
}

TEST_F(Runner, ComparisonWithoutExplanationsAndOnFailure) {
  options.searchType = kAlgorithmIdent;
  engine.On(ENGINE_COMPARE_SPECTRA, [](EngineRequest& r) {
    EXPECT_EQ(Val(r.intOut), nullptr);
    *r.values1 = 800;
    *r.values3 = 810;
    return 0;
  });
  int32_t match = 0, reverse = 0;
  std::vector<PeakExplanation> explanations{PeakExplanation{}};
  CompareSpectra(setup, spectrum, spectrum, match, reverse, explanations);
  EXPECT_EQ(match, 800);
  EXPECT_EQ(reverse, 810);
  EXPECT_TRUE(explanations.empty());

  engine.On(ENGINE_COMPARE_SPECTRA, [](EngineRequest& r) {
    *r.values1 = 800;
    return -4;
  });
  // The handler wrote a match of 800 before it failed. Both scores must still come out as 0, not
  // as that value or those of the previous comparison.
  CompareSpectra(setup, spectrum, spectrum, match, reverse, explanations);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(reverse, 0);
}

TEST(PeakExplanations, DamagedBlocksGiveNoEntries) {
  std::vector<uint8_t> block = MakePeakExplanationBlock(2);  // capacity 5, 138 bytes
  FillExplanations(block.data(), {1, 2}, {0, 0}, {0, 0}, {"inside", "also"});
  // The undamaged block must read fully first; otherwise the empty results below would prove
  // nothing.
  ASSERT_EQ(PeakExplanationsOfBlock(block).size(), 2u);
  const auto put = [&](size_t at, int32_t v) { std::memcpy(block.data() + at, &v, 4); };
  const struct {
    const char* what;
    size_t at;
    int32_t value;
  } damages[] = {
      {"a count beyond the block", kPeakExplanationCountAt, 1000},
      {"a negative count", kPeakExplanationCountAt, -1},
      {"values outside", kPeakExplanationValuesAt, 1 << 20},
      {"kinds inside the header", kPeakExplanationKindsAt, 4},
  };
  for (const auto& d : damages) {
    // A fresh copy per case, so that one damaged word is tested at a time.
    std::vector<uint8_t> damaged = block;
    std::memcpy(damaged.data() + d.at, &d.value, 4);
    EXPECT_TRUE(PeakExplanationsOfBlock(damaged).empty()) << d.what;
  }
  // A text reference past the block, and a text running to the block's end unterminated.
  std::vector<uint8_t> damaged = block;
  int32_t refsAt = 0;
  std::memcpy(&refsAt, block.data() + kPeakExplanationTextRefsAt, 4);
  // A tag with offset 0 points at the block's own header, not at a text. The second reference
  // points 5000 bytes in, far beyond the 138 of the block.
  std::memcpy(damaged.data() + refsAt, &kPeakExplanationTextInBlock, 4);
  const int32_t past = kPeakExplanationTextInBlock + 5000;
  std::memcpy(damaged.data() + refsAt + 4, &past, 4);
  EXPECT_TRUE(PeakExplanationsOfBlock(damaged).empty());
  damaged = block;
  std::memset(damaged.data() + damaged.size() - 6, 'y', 6);
  // The text starts at 138 - 6 = 132 and has no zero before the end, so the reader must stop at
  // the block's size. Only the second reference is changed, yet the first entry is given up too:
  // one bad text voids the whole block.
  const int32_t last = kPeakExplanationTextInBlock + static_cast<int32_t>(damaged.size()) - 6;
  std::memcpy(damaged.data() + refsAt + 4, &last, 4);
  EXPECT_TRUE(PeakExplanationsOfBlock(damaged).empty());
  put(0, 0);  // the size word is the caller's; the reader goes by the block it was given
  EXPECT_EQ(PeakExplanationsOfBlock(block).size(), 2u);
  // Eight bytes are fewer than the header needs, so the length must be checked before any header
  // word is read.
  EXPECT_TRUE(PeakExplanationsOfBlock(std::vector<uint8_t>(8, 0)).empty());
}

}  // namespace tolvan
