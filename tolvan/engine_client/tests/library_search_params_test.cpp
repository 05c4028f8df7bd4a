// The library-search options as request fields: every algorithm under every presearch kind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/packed_mass.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/library_search_params.h"
#include "tolvan/testing/recording_engine.h"

namespace tolvan {

namespace {

// The first two fields are the options put in, the others what the request must then hold. Row {7,
// 4, 6, 1, 0, 0, 1, 0, 1}: algorithm 7 goes out as search type 6 with tandem mode 1, and presearch
// kind 4 switches the ordinary presearch off and the InChIKey one on.
struct PresearchRow {
  int32_t type, presearch;
  int32_t sentType, presearchOff, presearchFast, tandemPresearch, tandemMode, mwPresearchKind, inchiKeyPresearch;
};

// Algorithms 0..8 under presearch kinds 0 Default, 1 Fast, 2 Off, 3 by MW, 4 by InChIKey.
constexpr PresearchRow kPresearchRows[] = {
    // type presearch | sent off fast tandemPre tandemMode mwKind inchi
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0, 0}, {0, 2, 0, 1, 0, 0, 0, 0, 0},
    {0, 3, 0, 0, 0, 0, 0, 0, 0}, {0, 4, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 0, 0}, {1, 2, 1, 1, 0, 0, 0, 0, 0},
    {1, 3, 1, 0, 0, 0, 0, 0, 0}, {1, 4, 1, 1, 0, 0, 0, 0, 1},
    {2, 0, 2, 0, 0, 0, 0, 0, 0}, {2, 1, 2, 0, 1, 0, 0, 0, 0}, {2, 2, 2, 1, 0, 0, 0, 0, 0},
    {2, 3, 2, 0, 0, 0, 0, 0, 0}, {2, 4, 2, 1, 0, 0, 0, 0, 1},
    {3, 0, 3, 0, 0, 0, 0, 1, 0}, {3, 1, 3, 0, 1, 0, 0, 1, 0}, {3, 2, 3, 1, 0, 0, 0, 1, 0},
    {3, 3, 3, 0, 0, 0, 0, 1, 0}, {3, 4, 3, 1, 0, 0, 0, 1, 1},
    {4, 0, 4, 0, 0, 0, 0, 1, 0}, {4, 1, 4, 0, 1, 0, 0, 1, 0}, {4, 2, 4, 1, 0, 0, 0, 1, 0},
    {4, 3, 4, 0, 0, 0, 0, 1, 0}, {4, 4, 4, 1, 0, 0, 0, 1, 1},
    {5, 0, 5, 0, 0, 0, 0, 0, 0}, {5, 1, 5, 0, 1, 0, 0, 0, 0}, {5, 2, 5, 1, 0, 0, 0, 0, 0},
    {5, 3, 5, 0, 0, 0, 0, 0, 0}, {5, 4, 5, 1, 0, 0, 0, 0, 1},
    {6, 0, 6, 1, 0, 3, 0, 0, 0}, {6, 1, 6, 0, 1, 2, 0, 0, 0}, {6, 2, 6, 1, 0, 0, 0, 0, 0},
    {6, 3, 6, 0, 0, 2, 0, 0, 0}, {6, 4, 6, 1, 0, 2, 0, 0, 1},
    {7, 0, 6, 0, 0, 0, 1, 0, 0}, {7, 1, 6, 0, 1, 0, 1, 0, 0}, {7, 2, 6, 1, 0, 0, 1, 0, 0},
    {7, 3, 6, 0, 0, 0, 1, 0, 0}, {7, 4, 6, 1, 0, 0, 1, 0, 1},
    {8, 0, 6, 0, 0, 0, 3, 1, 0}, {8, 1, 6, 0, 1, 0, 3, 1, 0}, {8, 2, 6, 1, 0, 0, 3, 1, 0},
    {8, 3, 6, 0, 0, 0, 3, 1, 0}, {8, 4, 6, 1, 0, 0, 3, 1, 1},
};

// What depends on the algorithm alone, with penalize on, a typed precursor MW of 150, a
// parent mass of 250.5, peptide scoring off and every tolerance in ppm.
struct TypeRow {
  // The algorithm put in, then the fields expected in the request for it.
  int32_t type, penalize, targetMW;
  bool productTol;
  int32_t precursorMz;  // 1: the packed parent mass
  uint8_t tandemFlags;
};
// The penalize option gets through for algorithms 0 and 1, the typed MW for 3 to 5, and the
// product tolerance, precursor m/z and tandem flags for 6 to 8; elsewhere these fields stay zero
// although the options are set.
constexpr TypeRow kTypeRows[] = {
    {0, 1, 0, false, 0, 0},   {1, 1, 0, false, 0, 0},   {2, 0, 0, false, 0, 0},
    {3, 0, 150, false, 0, 0}, {4, 0, 150, false, 0, 0}, {5, 0, 150, false, 0, 0},
    {6, 0, 0, true, 1, 0x2D}, {7, 0, 0, true, 1, 0x2D}, {8, 0, 0, true, 1, 0x2D},
};

// Each case takes a new block, so a field set by an earlier case cannot make a later one pass.
EngineRequestPtr Fresh() { return MakeEngineRequest(); }

}  // namespace

TEST(LibrarySearchParams, EveryAlgorithmUnderEveryPresearchKind) {
  EngineRecordHolder query;
  for (const PresearchRow& row : kPresearchRows) {
    SCOPED_TRACE("type " + std::to_string(row.type) + " presearch " + std::to_string(row.presearch));
    SearchOptions options;
    options.searchType = row.type;
    options.presearch = row.presearch;
    // The query record is empty; with this option on, algorithms that send a target MW would turn
    // to the engine for an estimate.
    options.precursorMwFromSpectrum = false;
    options.inchiKey = "BSYNRYMUTXBXSQ-UHFFFAOYSA-N";
    auto request = Fresh();
    SetLibrarySearchParams(*request, options, query.record());
    EXPECT_EQ(Val(request->searchType), Val(row.sentType));
    EXPECT_EQ(Val(request->presearchOff), Val(row.presearchOff));
    EXPECT_EQ(Val(request->presearchFast), Val(row.presearchFast));
    EXPECT_EQ(Val(request->tandemPresearch), Val(row.tandemPresearch));
    EXPECT_EQ(Val(request->tandemMode), Val(row.tandemMode));
    EXPECT_EQ(Val(request->mwPresearchKind), Val(row.mwPresearchKind));
    EXPECT_EQ(Val(request->inchiKeyPresearch), Val(row.inchiKeyPresearch));
    // The options carry the key in every row, but it may reach the request under presearch kind 4
    // alone.
    EXPECT_STREQ(request->inchiKey, row.inchiKeyPresearch ? "BSYNRYMUTXBXSQ-UHFFFAOYSA-N" : "");
    // The constant bytes of every library search.
    EXPECT_EQ(Val(request->const615), 1);
    EXPECT_EQ(Val(request->const616), 1);
    EXPECT_EQ(Val(request->const619), 1);
    EXPECT_EQ(Val(request->const622), 1);
    EXPECT_EQ(Val(request->const626), 2);
    EXPECT_EQ(Val(request->const658), 0);
  }
}

TEST(LibrarySearchParams, WhatEachAlgorithmAddsToTheRequest) {
  EngineRecordHolder query;
  for (const TypeRow& row : kTypeRows) {
    SCOPED_TRACE("type " + std::to_string(row.type));
    SearchOptions options;
    options.searchType = row.type;
    options.penalize = true;
    options.precursorMwFromSpectrum = false;
    options.precursorMw = 150;
    options.parentMass = 250.5;
    options.peptideScoring = false;
    // The value 1 in all three units belongs with the 0x2D expected for algorithms 6 to 8.
    options.precursorToleranceUnits = options.productToleranceUnits = options.ignoreToleranceUnits = 1;
    auto request = Fresh();
    SetLibrarySearchParams(*request, options, query.record());
    EXPECT_EQ(Val(request->penalize), Val(row.penalize));
    EXPECT_EQ(Val(request->targetMW), Val(row.targetMW));
    // The options keep their default product tolerance here, so just its presence is checked; the
    // exact conversion has a test of its own.
    EXPECT_EQ(request->productTol > 0.0f, Val(row.productTol));
    EXPECT_EQ(Val(request->precursorMz), row.precursorMz ? static_cast<int32_t>(PackMass(250.5)) : 0);
    EXPECT_EQ(Val(request->tandemFlags), Val(row.tandemFlags));
    // A typed MW is not an estimate, so the mark stays off even where the target MW is sent.
    EXPECT_EQ(Val(request->mwEstimated), 0);
  }
}

TEST(LibrarySearchParams, LimitsOnlyWhenApplied) {
  EngineRecordHolder query;
  // Inputs first, then the three limits wanted in the request. With no limit in force the masses
  // are 0 but the abundance is 1. In the last case mode 2 turns the minimum 50 into -50, the
  // maximum is switched off and gives 0, and the abundance 5 passes unchanged.
  struct Case {
    bool apply;
    int32_t minMode, minMz, maxOn, maxMz, abundOn, abund;
    int32_t wantMin, wantMax, wantAbund;
  };
  const Case cases[] = {
      {false, 1, 50, 1, 500, 1, 20, 0, 0, 1},   // limits off: none, whatever the values
      {true, 0, 50, 0, 500, 0, 20, 0, 0, 1},    // every limit switched off one by one
      {true, 1, 50, 1, 500, 1, 20, 50, 500, 20},
      {true, 2, 50, 0, 500, 1, 5, -50, 0, 5},   // "never greater than": relative to the MW
  };
  for (const Case& c : cases) {
    SearchOptions options;
    options.applyLimits = c.apply;
    options.minMzMode = c.minMode;
    options.minMz = c.minMz;
    options.maxMzOn = c.maxOn;
    options.maxMz = c.maxMz;
    options.minAbundanceOn = c.abundOn;
    options.minAbundance = c.abund;
    auto request = Fresh();
    SetLibrarySearchParams(*request, options, query.record());
    EXPECT_EQ(Val(request->minMass), Val(c.wantMin));
    EXPECT_EQ(Val(request->maxMass), Val(c.wantMax));
    EXPECT_EQ(Val(request->minAbundance), Val(c.wantAbund));
  }
}

// A tolerance is multiplied by 100, and a positive one then moves up to the next float: 1.6 gives
// the first float above 160. Zero stays exactly 0 and -1 becomes exactly -100, neither of them
// raised.
TEST(LibrarySearchParams, TolerancesAreRaisedToTheNextSingleValue) {
  EXPECT_EQ(EngineTolerance(0.0), 0.0f);
  EXPECT_EQ(EngineTolerance(-1.0), -100.0f);
  const float t = EngineTolerance(1.6);
  EXPECT_GT(t, static_cast<float>(160.0));
  EXPECT_EQ(t, std::nextafter(static_cast<float>(1.6 * 100.0), 1e9f));
  SearchOptions options;
  // A tandem algorithm is needed here, since the others leave the product tolerance at zero.
  options.searchType = kAlgorithmMsMs;
  options.precursorTolerance = 2.5;
  options.productTolerance = 0.4;
  options.ignoreTolerance = 0;
  EngineRecordHolder query;
  auto request = Fresh();
  SetLibrarySearchParams(*request, options, query.record());
  EXPECT_EQ(Val(request->precursorTol), EngineTolerance(2.5));
  EXPECT_EQ(Val(request->productTol), EngineTolerance(0.4));
  // A zero tolerance must arrive as a true zero, not as the smallest step above it.
  EXPECT_EQ(Val(request->ignorePrecursorTol), 0.0f);
}

TEST(LibrarySearchParams, ParentMassOutsideThePackableRangeOrTakenFromTheSpectrumIsZero) {
  EngineRecordHolder query;
  // A mass of 1.5 is packed, while 1.0, 0 and 2e7 fall outside the range and give 0. The mass
  // 300.25 would fit, but it is ignored because the precursor is to come from the spectrum.
  const struct {
    double mass;
    bool fromSpectrum;
    int32_t want;
  } cases[] = {{1.5, false, static_cast<int32_t>(0x44000000)}, {1.0, false, 0}, {0.0, false, 0},
               {2e7, false, 0}, {300.25, true, 0}};
  for (const auto& c : cases) {
    SearchOptions options;
    options.searchType = kAlgorithmHiRes;
    options.parentMass = c.mass;
    options.precursorFromSpectrum = c.fromSpectrum;
    auto request = Fresh();
    SetLibrarySearchParams(*request, options, query.record());
    EXPECT_EQ(Val(request->precursorMz), Val(c.want)) << c.mass;
  }
}

// The sources are tried in order: the record's nominal MW, the engine's estimate, then the largest
// m/z among the peaks. The last two set the estimated mark.
TEST(LibrarySearchParams, PrecursorMwFromTheSpectrumItsEstimateOrItsHighestPeak) {
  RecordingEngine engine;
  SearchOptions options;
  options.searchType = kAlgorithmHybrid;
  options.precursorMwFromSpectrum = true;
  EngineRecordHolder query;
  // The largest m/z sits in the middle, so code that took the last peak would give 77 instead of
  // 120.
  query.record().peakCount = 3;
  query.record().peakMz[0] = 41;
  query.record().peakMz[1] = 120;
  query.record().peakMz[2] = 77;

  // A known nominal MW settles the matter, and the engine must not be asked at all.
  query.record().nominalMW = 136;
  auto request = Fresh();
  SetLibrarySearchParams(*request, options, query.record());
  EXPECT_EQ(Val(request->targetMW), 136);
  EXPECT_EQ(Val(request->mwEstimated), 0);
  EXPECT_EQ(engine.Count(ENGINE_ESTIMATE_MW), 0);

  query.record().nominalMW = 0;
  // The estimate comes back in the result field, while the returned 0 is the call's own code. The
  // request must point at the caller's record, not at a copy.
  engine.On(ENGINE_ESTIMATE_MW, [&](EngineRequest& r) {
    EXPECT_EQ(Val(r.record), &query.record());
    r.result = 134;
    return 0;
  });
  request = Fresh();
  SetLibrarySearchParams(*request, options, query.record());
  EXPECT_EQ(Val(request->targetMW), 134);
  EXPECT_EQ(Val(request->mwEstimated), 1);

  // The call succeeds but finds no MW. A result of 0 must not be taken as the answer, so the value
  // comes from the peaks: 120.
  engine.On(ENGINE_ESTIMATE_MW, [](EngineRequest& r) {
    r.result = 0;
    return 0;
  });
  request = Fresh();
  SetLibrarySearchParams(*request, options, query.record());
  EXPECT_EQ(Val(request->targetMW), 120);
  EXPECT_EQ(Val(request->mwEstimated), 1);
  // The estimate went out on a block of its own, never on the caller's.
  EXPECT_NE(Val(engine.Sent(ENGINE_ESTIMATE_MW).statusProc), nullptr);
  // The separate block has its progress field at the not-set value rather than at a zero.
  EXPECT_EQ(Val(engine.Sent(ENGINE_ESTIMATE_MW).progressFrom), kProgressNotSet);
}

// An InChIKey has 27 characters, so of the 40 given 27 are kept and the terminator follows at
// index 27.
TEST(LibrarySearchParams, InchiKeyIsCutToItsField) {
  SearchOptions options;
  options.presearch = kPresearchByInchiKey;
  options.inchiKey = std::string(40, 'K');
  EngineRecordHolder query;
  auto request = Fresh();
  SetLibrarySearchParams(*request, options, query.record());
  EXPECT_EQ(std::string(request->inchiKey), std::string(27, 'K'));
  EXPECT_EQ(Val(request->inchiKey[27]), '\0');
}

TEST(RiSearchParams, FlagsWindowAndSlope) {
  // The seven options stand in declaration order. In the flags the first adds 0x40, the second
  // adds 0x10 when it is 0, the third adds 0x08 and the fourth 0x20; the fifth picks 0x02, 0x01 or
  // 0x04 for 0, 1 or 2. So {1, 0, 1, 1, 0} gives 0x40 + 0x10 + 0x08 + 0x20 + 0x02 = 0x7A. The
  // sixth is sent as the window, and the last, 0 to 5, selects the slope 10, 20, 50, 100, 200 or
  // -1.
  struct Case {
    RiSearchOptions ri;
    uint8_t flags;
    int16_t window, slope;
  };
  const Case cases[] = {
      {{0, 1, 0, 0, 0, 0, 0}, 0x02, 0, 10},
      {{1, 1, 0, 0, 0, 20, 1}, 0x42, 20, 20},
      {{1, 0, 0, 0, 1, 30, 2}, 0x51, 30, 50},
      {{0, 1, 1, 0, 2, 40, 3}, 0x0C, 40, 100},
      {{0, 1, 0, 1, 2, 50, 4}, 0x24, 50, 200},
      {{1, 0, 1, 1, 0, 60, 5}, 0x7A, 60, -1},
  };
  for (const Case& c : cases) {
    auto request = Fresh();
    SetRiSearchParams(*request, c.ri);
    EXPECT_EQ(Val(request->riFlags), Val(c.flags)) << c.ri.penaltyRate;
    EXPECT_EQ(Val(request->riWindow), Val(c.window));
    EXPECT_EQ(Val(request->riSlope), Val(c.slope));
    EXPECT_EQ(Val(request->riFlag2), 1);
  }
}

}  // namespace tolvan
