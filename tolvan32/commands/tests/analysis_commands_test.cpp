// The analyses through EngineCall: MW alone and from hits, chlorine and bromine, and clean
// refusals of records and hit lists that cannot be analysed.

#include <cstring>
#include <vector>

#include "tolvan32/commands/tests/engine_fixture.h"
#include "platform/testing/test_support.h"

namespace tolvan32::testing {
namespace {

// Chlorobenzene as measured: 112 with its 37Cl partner at 114.
void FillChlorobenzene(EngineSpectrumRecord& r) {
  // The 114 peak is 320/999, about 32% of the 112 peak, which is the natural ratio of 37Cl to 35Cl
  // for one chlorine; 77 is 112 less the 35 of a lost chlorine. Changing these abundances changes
  // what the halogen test can expect.
  const int32_t mz[] = {50, 51, 77, 112, 113, 114, 115}, ab[] = {120, 150, 400, 999, 66, 320, 21};
  r.peakCount = 7;
  for (int i = 0; i < 7; ++i) {
    r.peakMz[i] = mz[i];
    r.peakAbundance[i] = ab[i];
  }
}

TEST_F(EngineTest, MolecularWeightAndHalogensOfOneSpectrum) {
  Record record;
  FillChlorobenzene(*record);
  Request mw(ENGINE_ESTIMATE_MW);
  mw.r.record = record.rec.get();
  ASSERT_EQ(mw.Call(), kEngineOk);
  // The heaviest peak is 115, so this holds only if 113 to 115 are taken as isotope peaks and not
  // as the molecule.
  EXPECT_EQ(Val(mw.r.result), 112);

  EngineAnalysisResult analysis;
  // Filled with a nonzero byte so that the zeros expected below, the bromine count and the end of
  // the first line, can only have been written by the call.
  std::memset(&analysis, 0x5A, sizeof analysis);
  Request clbr(ENGINE_ESTIMATE_CL_BR);
  clbr.r.record = record.rec.get();
  clbr.r.analysis = &analysis;
  ASSERT_EQ(clbr.Call(), kEngineOk);
  EXPECT_EQ(Val(analysis.chlorineCount), 1);
  EXPECT_EQ(Val(analysis.bromineCount), 0);
  EXPECT_GT(Val(analysis.chlorineProbability), 50);
  EXPECT_LT(Val(analysis.bromineProbability), 50);
  // Asserted, not just expected, because the text of the first line is read next and needs at
  // least one line to be there.
  ASSERT_GE(Val(analysis.lineCount), 1);
  ASSERT_LE(Val(analysis.lineCount), 8);
  EXPECT_NE(std::string(analysis.lines[0]).find("M+2"), std::string::npos);
  EXPECT_EQ(analysis.lines[0][69], 0);
}

TEST_F(EngineTest, MolecularWeightFromHitsUsesTheHitsLibrary) {
  const auto spectra = Sample(30);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto folder = BuildLibrary("lib", LibraryKind::kUser, spectra);
  ASSERT_EQ(Register({folder}), kEngineOk);
  // The query is spectrum 3 itself (identifiers are given in order from 1); its hits are it
  // and two others at lower match.
  Record query;
  FillRecord(spectra[3], query);
  // Identifiers run one ahead of the sample's indexes, so 4 is spectra[3], 11 is spectra[10] and
  // 21 is spectra[20]. The match and reverse arrays run parallel to the hits: hit 4 has 990 and
  // 995.
  std::vector<EngineHit> hits{{4, 0, 0}, {11, 0, 0}, {21, 0, 0}};
  std::vector<int32_t> match{990, 500, 400}, reverse{995, 520, 410};
  EngineAnalysisResult analysis;
  std::memset(&analysis, 0, sizeof analysis);
  Request r(ENGINE_ESTIMATE_MW_FROM_HITS);
  r.r.record = query.rec.get();
  r.r.hits = hits.data();
  r.r.hitCount = 3;
  r.r.values1 = match.data();
  r.r.aux = reverse.data();
  r.r.analysis = &analysis;
  ASSERT_EQ(r.Call(), kEngineOk);
  EXPECT_EQ(Val(analysis.mwCandidates[0]), spectra[3].nominalMW);
  EXPECT_GT(Val(analysis.mwScores[0]), 0);
  // Scores may tie but never rise from one slot to the next, and a slot scored 0 must name no
  // weight: with scores 80, 15, 0, 0, 0 the last three candidates have to be 0.
  for (int i = 1; i < 5; ++i) {
    EXPECT_LE(Val(analysis.mwScores[i]), Val(analysis.mwScores[i - 1]));
    if (analysis.mwScores[i] == 0) {
      EXPECT_EQ(Val(analysis.mwCandidates[i]), 0);
    }
  }
}

TEST_F(EngineTest, AnalysesRefuseWhatTheyCannotRead) {
  Record empty;
  Record chloro;
  FillChlorobenzene(*chloro);
  Record overfull;
  FillChlorobenzene(*overfull);
  // Only the count is spoiled; the peaks stay as filled, so the refusal has to come from the count
  // itself.
  overfull->peakCount = -5;
  EngineAnalysisResult analysis{};
  // A single hit and a single match value stand behind the pointers used below. The row with a
  // count of 1 << 30 must therefore be refused on the count alone, before the arrays are walked.
  EngineHit hit{1, 0, 0};
  int32_t match = 900;
  const struct {
    const char* what;
    int32_t code;
    EngineSpectrumRecord* record;
    bool withAnalysis;
    int32_t hitCount;
    bool withHits;
  } cases[] = {
      {"MW of an empty record", ENGINE_ESTIMATE_MW, empty.rec.get(), false, 0, false},
      {"MW without a record", ENGINE_ESTIMATE_MW, nullptr, false, 0, false},
      {"MW of a negative peak count", ENGINE_ESTIMATE_MW, overfull.rec.get(), false, 0, false},
      {"halogens of an empty record", ENGINE_ESTIMATE_CL_BR, empty.rec.get(), true, 0, false},
      {"halogens without a result block", ENGINE_ESTIMATE_CL_BR, chloro.rec.get(), false, 0, false},
      {"MW from hits without hits or peaks", ENGINE_ESTIMATE_MW_FROM_HITS, empty.rec.get(), true, 0, false},
      {"MW from a negative hit count", ENGINE_ESTIMATE_MW_FROM_HITS, chloro.rec.get(), true, -1, true},
      {"MW from hits not given", ENGINE_ESTIMATE_MW_FROM_HITS, chloro.rec.get(), true, 3, false},
      {"MW from an absurd hit count", ENGINE_ESTIMATE_MW_FROM_HITS, chloro.rec.get(), true, 1 << 30, true},
      {"MW from hits without a result block", ENGINE_ESTIMATE_MW_FROM_HITS, chloro.rec.get(), false, 1, true},
  };
  for (const auto& c : cases) {
    Request r(c.code);
    r.r.record = c.record;
    r.r.analysis = c.withAnalysis ? &analysis : nullptr;
    r.r.hitCount = c.hitCount;
    r.r.hits = c.withHits ? &hit : nullptr;
    r.r.values1 = c.withHits ? &match : nullptr;
    // Expected rather than asserted, so one failing row doesn't hide the others; the streamed text
    // tells which row it was.
    EXPECT_EQ(r.Call(), kEngineBadArgument) << c.what;
    EXPECT_EQ(Val(r.r.result), 0) << c.what;
  }
  // A hit in no registered library is left out rather than read.
  Request r(ENGINE_ESTIMATE_MW_FROM_HITS);
  r.r.record = chloro.rec.get();
  r.r.analysis = &analysis;
  r.r.hitCount = 1;
  r.r.hits = &hit;
  r.r.values1 = &match;
  ASSERT_EQ(r.Call(), kEngineOk);
  // The hit contributes nothing, so 112 comes from the record's own peaks, and the call succeeds
  // where the rows above are refused.
  EXPECT_EQ(Val(analysis.mwCandidates[0]), 112);
}

}  // namespace
}  // namespace tolvan32::testing
