/*
 * Checks the fragment layer from formula text up to the finished description of one ion. The list
 * tests fill a FragmentationEngine by hand with ions from one helper, so that score, mass and
 * drawn segments are the values that vary, and then read back merging, formation rates and ranks.
 * The tests that need real bonds or sites fragment a small drawn molecule and look the ion up by
 * formula and mechanism. Formulas are compared as exact strings, so element order and the spacing
 * inside neutral-loss texts are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "dormik/fragments.h"
#include "dormik/generation.h"
#include "dormik/tests/run_fragmentation.h"
#include "dormik/tests/test_molecules.h"

namespace {

using dormik::FragmentIon;
using dormik_test::Drawing;

TEST(FormulaTexts, HillOrderCountsAndParsing) {
  dormik::MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(Drawing("C O", "1-2"), 0));  // methanol
  std::string text;
  dormik::FormulaOfAtoms(mol.AtomRefs(), text, 0, 0, 0);
  EXPECT_EQ(text, "CH4O");
  // The oxygen alone brings its one implicit hydrogen, OH, and the first number after the text
  // adds one more, giving H2O.
  dormik::FormulaOfAtoms({mol.atoms[1].get()}, text, 1, 0, 0);
  EXPECT_EQ(text, "H2O");
  dormik::FormulaOfAtoms({mol.atoms[0].get()}, text, 0, 0, 0);
  EXPECT_EQ(text, "CH3");
  // The last two numbers add potassium and sodium. After C and H the elements stand alphabetically
  // by symbol, so K comes before Na.
  dormik::FormulaOfAtoms({mol.atoms[0].get()}, text, 0, 1, 1);
  EXPECT_EQ(text, "CH3KNa");
  std::array<int, dormik::kElementCount> counts{};
  counts[dormik::kChlorine] = 1;
  counts[dormik::kHydrogen] = 1;
  dormik::WriteFormulaText(counts, text);
  EXPECT_EQ(text, "ClH") << "without carbon, hydrogen stands in its alphabetical place";
  counts = {};
  counts[dormik::kCarbon] = 2;
  // A negative count can be left after subtracting hydrogens; the writer leaves that element out
  // instead of printing a minus sign.
  counts[dormik::kHydrogen] = -1;
  counts[dormik::kBromine] = 1;
  dormik::WriteFormulaText(counts, text);
  EXPECT_EQ(text, "C2Br");

  std::string in = "C2H5+";
  counts = {};
  // The parser consumes the text it reads, which is why the input is a named string and is
  // inspected afterwards.
  dormik::ParseFormulaCounts(in, counts);
  EXPECT_EQ(counts[dormik::kCarbon], 2);
  EXPECT_EQ(counts[dormik::kHydrogen], 5);
  EXPECT_EQ(in, "+") << "reading stops before the plus sign";

  std::string formula = "H2O";
  // Water has an oxygen to give but no carbon. The subtraction is all or nothing: it reports false
  // and the oxygen stays in the formula.
  EXPECT_FALSE(dormik::SubtractFromFormula(formula, dormik::kCarbon, 1, dormik::kOxygen, 1));
  EXPECT_EQ(formula, "H2O");
  formula = "C2H5";
  EXPECT_TRUE(dormik::SubtractAtomWithHydrogens(formula, dormik::kCarbon, 3));
  EXPECT_EQ(formula, "CH2");
}

TEST(FormulaTexts, RoundToResolution) {
  // In these two cases the result keeps two decimals more than the resolution: 0.001 gives five
  // decimals, 0.01 gives four.
  EXPECT_DOUBLE_EQ(dormik::RoundToResolution(123.456789, 0.001), 123.45679);
  EXPECT_DOUBLE_EQ(dormik::RoundToResolution(123.456789, 0.01), 123.4568);
  // A resolution of 1 or 0 returns the value untouched, hence the exact comparison rather than one
  // with tolerance.
  EXPECT_EQ(dormik::RoundToResolution(123.456789, 1), 123.456789);
  EXPECT_EQ(dormik::RoundToResolution(123.456789, 0), 123.456789);
  EXPECT_EQ(dormik::RoundToResolution(0.001, 0.01), 0.001) << "a step above the value leaves it";
  EXPECT_EQ(dormik::RoundToResolution(123.456789, 1e-15), 123.456789) << "finer than the double resolves";
}

// Builds an ion from two collinear segments given as cut flag, x1, y1, x2, y2: the first is
// cleaved, the second intact. Formula and mechanism are the same for every ion made here, so two
// of them differ only where a test changes them.
FragmentIon Listed(int score, int mass = 57) {
  FragmentIon f;
  f.score = score;
  f.nominalMass = mass;
  f.formula = "C4H9";
  f.mechanism = dormik::kDissociation;
  f.cleavedBondCount = 1;
  f.segments = {{1, 0, 0, 20, 0}, {0, 20, 0, 40, 0}};
  return f;
}

TEST(FragmentList, DuplicatesKeepTheHighestScoreInTheFirstPlace) {
  for (const auto& scores : {std::pair{40, 55}, std::pair{55, 40}}) {
    dormik::FragmentationEngine engine;
    // An unrelated entry goes first so that the merged one must stay at index 1, whichever of the
    // two scores arrives first.
    ASSERT_TRUE(engine.AddFragment(Listed(10, 43)));
    ASSERT_TRUE(engine.AddFragment(Listed(scores.first)));
    // False means that no entry was added. The stored score may still have risen, as it does from
    // 40 to 55 in the first round.
    EXPECT_FALSE(engine.AddFragment(Listed(scores.second)));
    FragmentIon other = Listed(1);
    other.segments[1].x2 = 41;  // another drawing: another place
    EXPECT_TRUE(engine.AddFragment(std::move(other)));
    ASSERT_EQ(engine.fragments.size(), 3u);
    EXPECT_EQ(engine.fragments[1].score, 55);
  }
  // Cut flags are not part of the place.
  dormik::FragmentationEngine engine;
  FragmentIon a = Listed(5), b = Listed(6);
  b.segments[0].cut = 0;
  engine.AddFragment(std::move(a));
  EXPECT_FALSE(engine.AddFragment(std::move(b)));
  EXPECT_EQ(engine.fragments[0].score, 6);
}

TEST(FragmentList, SecondaryLossesFollowTheirPermissions) {
  // The molecular ion of 3-hexanone: a carbonyl between two chain carbons permits the CO
  // loss (in 2-hexanone one neighbour is a methyl end, so it does not bridge).
  dormik_test::FragmentRun run;
  dormik_test::Fragment(run, Drawing("C C C O C C C", "1-2 2-3 3=4 3-5 5-6 6-7"));
  const FragmentIon* co = nullptr;
  for (const auto& f : run.engine.fragments)
    if (f.mechanism == dormik::kParent && f.neutral == " + CO") co = &f;
  // The loss takes 28 from the molecular ion of mass 100. Its neutral text starts with a space
  // because the loss is appended to an empty neutral, and bit 12 is a count of one in the CO
  // counter.
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co->nominalMass, 72);
  EXPECT_EQ(co->formula, "C5H12");
  EXPECT_EQ(co->lossCounters, 1u << 12);
  EXPECT_EQ(co->score, 0);

  FragmentIon ethyl = Listed(20, 29);
  ethyl.formula = "C2H5";
  ethyl.neutral = "C2H5";
  ethyl.permitCH3 = true;
  FragmentIon out;
  // Losing CH3 takes 15 from the mass, 29 to 14, and 50 from the score, 20 to -30. It leaves the
  // loss counters at zero.
  ASSERT_TRUE(ethyl.WithNeutralLoss(dormik::kLossCH3, out));
  EXPECT_EQ(out.neutral, "C2H5+ CH3");
  EXPECT_EQ(out.formula, "CH2");
  EXPECT_EQ(out.nominalMass, 14);
  EXPECT_EQ(out.score, -30);
  EXPECT_EQ(out.lossCounters, 0u);
  EXPECT_FALSE(out.permitCH3) << "a derived fragment loses nothing further";
  EXPECT_FALSE(ethyl.WithNeutralLoss(dormik::kLossH2O, out));
  EXPECT_FALSE(ethyl.WithNeutralLoss(3, out));
  // A loss the formula cannot afford still changes the mass; counters wrap within 4 bits.
  ethyl.lossCounters = 0xFu;
  ethyl.permitH2O = true;
  // C2H5 has no oxygen, so the formula stays while the mass drops by 18 to 11. The water counter,
  // full at 15, returns to 0 without carrying into the next counter.
  ASSERT_TRUE(ethyl.WithNeutralLoss(dormik::kLossH2O, out));
  EXPECT_EQ(out.formula, "C2H5");
  EXPECT_EQ(out.nominalMass, 11);
  EXPECT_EQ(out.lossCounters, 0u);
  EXPECT_EQ(out.neutral, "C2H5 + H2O");
}

TEST(FragmentList, FormationRatesAndRecords) {
  dormik::FragmentationEngine engine;
  // F cleaves the first segment; G1 and G2 cleave F's intact second segment.
  FragmentIon f = Listed(50, 60);
  FragmentIon g1 = Listed(60, 70), g2 = Listed(40, 80);
  for (FragmentIon* g : {&g1, &g2}) g->segments = {{1, 20, 0, 40, 0}, {0, 40, 0, 60, 0}};
  FragmentIon unspecified = Listed(0, 90);
  unspecified.mechanism = dormik::kUnspecified;
  FragmentIon loss = Listed(0, 100);
  loss.neutral = "C2H5+ CH3";
  // Copies are passed because the list takes over what it is given. Distinct masses keep the five
  // apart even where their segments agree.
  for (FragmentIon* x : {&f, &g1, &g2, &unspecified, &loss}) engine.AddFragment(FragmentIon(*x));
  ASSERT_EQ(engine.fragments.size(), 5u);
  EXPECT_EQ(engine.CollectCompetitors(0), (std::vector<size_t>{1, 2}));
  // The expected value fits weights that double every ten score points: F counts 1, G1 at 60
  // counts 2 and G2 at 40 counts 0.5, so F gets 1 / 3.5.
  EXPECT_NEAR(engine.FormationRate(0, engine.CollectCompetitors(0)), 1 / 3.5, 1e-12);

  std::vector<FragmentRecord> records(8);
  const dormik::PeakBlockView none;
  ASSERT_EQ(engine.WriteRecords(none, true, records.data(), 8), 5);
  // The rate is a whole percentage with the fraction dropped: 28.57 becomes 28. Records keep the
  // order of the list; ranking shows only in the rank fields.
  EXPECT_EQ(records[0].formationRate, 28);
  EXPECT_EQ(records[3].formationRate, -1) << "unspecified";
  EXPECT_EQ(records[4].formationRate, -1) << "secondary loss";
  EXPECT_EQ(records[4].secondaryLoss, 1);
  for (const auto& r : records) EXPECT_EQ(r.generalRank, r.abundanceRank);
  EXPECT_EQ(records[1].generalRank, 0) << "highest score first";
  ASSERT_EQ(engine.WriteRecords(none, false, records.data(), 8), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(records[static_cast<size_t>(i)].formationRate, -1);
  EXPECT_EQ(engine.WriteRecords(none, true, records.data(), 0), 0);
  // The capacity limits what is written, and the return value is the number of records written,
  // not the number of fragments held.
  EXPECT_EQ(engine.WriteRecords(none, true, records.data(), 2), 2);

  // With peaks the second rank follows the abundance at each fragment's mass.
  const DormikPeakPoint peaks[] = {{60, 10}, {80, 900}};
  // Only F at mass 60 and G2 at mass 80 have peaks. G2 leads with 900 against 10, although its
  // score is the lower of the two.
  const dormik::PeakBlockView block{peaks, 0, 0, 2, 0};
  ASSERT_EQ(engine.WriteRecords(block, false, records.data(), 8), 5);
  EXPECT_EQ(records[2].abundanceRank, 0);
  EXPECT_EQ(records[0].abundanceRank, 1);
}

TEST(FragmentList, RanksSaturateInsteadOfWrapping) {
  dormik::FragmentationEngine engine;
  // The entries are pushed directly because AddFragment would merge them: they share mass, formula
  // and segments. Falling scores make each index its own expected rank, up to the 16-bit maximum
  // of 32767.
  for (int i = 0; i < 40000; ++i) engine.fragments.push_back(Listed(-i, 57));
  std::vector<FragmentRecord> records(engine.fragments.size());
  ASSERT_EQ(engine.WriteRecords({}, false, records.data(), static_cast<int>(records.size())), 40000);
  EXPECT_EQ(records[32767].generalRank, 32767);
  EXPECT_EQ(records[39999].generalRank, 32767);
  for (const auto& r : records) ASSERT_GE(r.generalRank, 0);
}

TEST(FragmentDescription, TextsPointsAndSites) {
  // Chloroethane: the chlorine ion cut from the rest by one bond.
  dormik_test::FragmentRun run;
  dormik_test::Fragment(run, Drawing("C C Cl", "1-2 2-3"));
  const auto cl = dormik_test::Find(run, "Cl", dormik::kDissociation);
  ASSERT_FALSE(cl.empty());
  // The lookup returns pointers into the engine's vector, so the difference to its start is the
  // index. It holds only while the list is unchanged.
  const auto index = static_cast<int>(cl[0] - run.engine.fragments.data());
  std::vector<int32_t> points(DORMIK_HIGHLIGHT_BYTES / 4, -7);
  char formula[8], mechanism[64], neutral[64], cleaved[128];
  FragmentDetail d{points.data(), formula, 8, mechanism, 64, neutral, 64};
  d.cleavedBonds = cleaved;
  d.cleavedBondsSize = 128;
  ASSERT_TRUE(run.engine.DescribeFragment(index, d));
  EXPECT_STREQ(formula, "Cl");
  EXPECT_STREQ(mechanism, "dissociation");
  EXPECT_STREQ(neutral, "C2H5");
  // The fragment's own atom comes first. The brackets list each atom's remaining neighbours: none
  // for chlorine, one carbon and two hydrogens for the carbon.
  EXPECT_STREQ(cleaved, "Cl[]-Cs[Cs,H,H];");
  ASSERT_EQ(points[0], 2);
  // The buffer holds the point count, then room for the x and y of the maximum number of points,
  // then one flag per point. The flags therefore start at a fixed offset, however few points are
  // used.
  const int32_t* flags = points.data() + 1 + 2 * DORMIK_HIGHLIGHT_POINTS;
  const auto& segment = run.engine.fragments[static_cast<size_t>(index)].segments[0];
  // Either end of the segment may be the chlorine, so the site coordinates decide which flag must
  // be set.
  const bool clFirst = segment.x1 == run.engine.fragments[static_cast<size_t>(index)].siteX &&
                       segment.y1 == run.engine.fragments[static_cast<size_t>(index)].siteY;
  EXPECT_EQ(flags[0], clFirst ? 1 : 0);
  EXPECT_EQ(flags[1], clFirst ? 0 : 1);

  // The molecular ion: no cleaved bond, every end belongs to the fragment.
  const auto parent = dormik_test::Find(run, "C2H5Cl", dormik::kParent);
  ASSERT_FALSE(parent.empty());
  ASSERT_TRUE(run.engine.DescribeFragment(static_cast<int>(parent[0] - run.engine.fragments.data()), d));
  EXPECT_STREQ(cleaved, "");
  ASSERT_EQ(points[0], 4) << "two bonds; implicit hydrogens have no drawing";
  for (int i = 0; i < points[0]; ++i) EXPECT_EQ(flags[i], 1);
  EXPECT_FALSE(run.engine.DescribeFragment(-1, d));
  EXPECT_FALSE(run.engine.DescribeFragment(static_cast<int>(run.engine.fragments.size()), d));

  EXPECT_STREQ(dormik::MechanismName(12), "dissociation/displacement");
  EXPECT_STREQ(dormik::MechanismName(13), "protonated by Na+");
  EXPECT_STREQ(dormik::MechanismName(14), "protonated by K+");
  EXPECT_STREQ(dormik::MechanismName(15), "");
}

TEST(FragmentDescription, HighlightBufferHoldsAtMost127Segments) {
  std::vector<dormik::BondSegment> segments(200, dormik::BondSegment{0, 1, 2, 3, 4});
  // One extra element acts as a guard behind the buffer. Of the 200 segments 127 fit, with two
  // points each, which gives the count of 254.
  std::vector<int32_t> buffer(DORMIK_HIGHLIGHT_BYTES / 4 + 1, -1);
  dormik::FillHighlightPoints(segments, buffer.data(), false, 0, 0);
  EXPECT_EQ(buffer[0], 254);
  EXPECT_EQ(buffer.back(), -1) << "nothing written past the buffer";
}

}  // namespace
