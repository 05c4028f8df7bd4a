// The molecular ion and halogen estimates on MassBank's EI spectra, judged against the
// formula and MW of each record, and on clusters whose intensities are known.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/search/spectrum_analysis.h"
#include "tolvan32/search/tests/search_test_data.h"
#include "tolvan32/testing/formula_atoms.h"

namespace tolvan32::search {
namespace {

TEST(SpectrumAnalysis, KnownClustersGiveTheirHalogens) {
  const struct {
    const char* what;
    std::vector<int32_t> mz, abundance;
    int32_t ion;
    int chlorine, bromine;
  } cases[] = {
      // Chlorobenzene: 112 with 37Cl at 114 (32 %) and 13C at 113.
      {"one chlorine", {51, 77, 112, 113, 114, 115}, {150, 400, 999, 66, 320, 21}, 112, 1, 0},
      // Bromobenzene: 156 and 158 almost alike.
      {"one bromine", {51, 77, 156, 157, 158, 159}, {300, 999, 980, 64, 950, 62}, 156, 0, 1},
      // Carbon tetrachloride's CCl3+ cluster at 117: three chlorines 100 : 96 : 31 : 3.
      {"three chlorines", {82, 117, 119, 121, 123}, {300, 999, 959, 307, 33}, 117, 3, 0},
      // Dibromomethane 172 : 174 : 176 = 51 : 100 : 49.
      {"two bromines", {93, 95, 172, 174, 176}, {999, 970, 510, 999, 490}, 172, 0, 2},
      // Toluene: nothing but carbon isotopes.
      {"no halogen", {65, 91, 92, 93}, {120, 999, 620, 45}, 92, 0, 0},
  };
  for (const auto& c : cases) {
    const HalogenEstimate e = EstimateMolecularIon(c.mz, c.abundance);
    EXPECT_EQ(e.molecularIon, c.ion) << c.what;
    EXPECT_EQ(e.chlorine, c.chlorine) << c.what;
    EXPECT_EQ(e.bromine, c.bromine) << c.what;
    EXPECT_GT(e.probability, 0) << c.what;
    EXPECT_EQ(e.chlorinePresent > 50, c.chlorine > 0) << c.what;
    EXPECT_EQ(e.brominePresent > 50, c.bromine > 0) << c.what;
  }
  EXPECT_EQ(EstimateMolecularIon({}, {}).molecularIon, 0);
  const std::vector<int32_t> mz{50, 60}, zero{0, 0};
  EXPECT_EQ(EstimateMolecularIon(mz, zero).molecularIon, 0);
}

// Floors a little under what the estimates reach on the whole file (bench/README.md has
// the figures), so that a change that loses ground fails here.
TEST(SpectrumAnalysis, RealSpectraMolecularIonsAndHalogens) {
  const search_test::RealLibrary* lib = search_test::MassbankLibrary();
  if (lib == nullptr) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  ASSERT_GT(lib->spectra.size(), 10000u);
  size_t withMw = 0, mwRight = 0, halogenated = 0, halogensRight = 0, plain = 0, plainRight = 0;
  for (const search_test::TestSpectrum& s : lib->spectra) {
    const HalogenEstimate e = EstimateMolecularIon(s.mz, s.abundance);
    if (s.nominalMw > 0) {
      ++withMw;
      mwRight += e.molecularIon == s.nominalMw;
    }
    if (s.formula.empty() || e.molecularIon != s.nominalMw) continue;  // counts judged where M+ is found
    const int cl = testing::AtomCount(s.formula, "Cl"), br = testing::AtomCount(s.formula, "Br");
    if (cl + br > 0) {
      ++halogenated;
      halogensRight += e.chlorine == cl && e.bromine == br;
    } else {
      ++plain;
      plainRight += e.chlorine == 0 && e.bromine == 0;
    }
  }
  const double mwShare = double(mwRight) / withMw, halogenShare = double(halogensRight) / halogenated;
  const double plainShare = double(plainRight) / plain;
  std::printf("molecular ion = MW: %.3f of %zu; Cl/Br right: %.3f of %zu; none found in plain: %.3f of %zu\n", mwShare,
              withMw, halogenShare, halogenated, plainShare, plain);
  // Measured: 0.570, 0.847 (561 records), 0.993 (6,465 records).
  EXPECT_GT(mwShare, 0.55);
  EXPECT_GT(halogenShare, 0.80);
  EXPECT_GT(plainShare, 0.98);
}

TEST(SpectrumAnalysis, HitsOutvoteAMissingMolecularIon) {
  // An alcohol-like spectrum whose top peak is M-18: the hits know the MW is 18 higher.
  const std::vector<int32_t> mz{41, 43, 55, 56, 70, 84}, abundance{700, 999, 600, 500, 300, 80};
  const HitEvidence hits[] = {{102, 84, 850, 870}, {116, 98, 700, 720}, {102, 84, 650, 700}};
  const auto candidates = EstimateMwFromHits(mz, abundance, hits);
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates[0].mw, 102);
  EXPECT_LE(candidates.size(), 5u);
  for (size_t i = 1; i < candidates.size(); ++i) EXPECT_LE(candidates[i].score, candidates[i - 1].score);
  // A hit whose MW is below peaks the query shows cannot win against the query's own ion.
  const HitEvidence low[] = {{60, 60, 900, 900}};
  EXPECT_EQ(EstimateMwFromHits(mz, abundance, low)[0].mw, 84);
}

}  // namespace
}  // namespace tolvan32::search
