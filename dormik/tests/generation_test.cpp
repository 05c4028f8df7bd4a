/*
 * Runs the whole fragment generation on small drawn molecules and checks which ions come out, with
 * what mechanism, hydrogen shift and score. In the drawings atoms count from 1 and bonds are
 * written "-" single, "=" double and ":" aromatic, while the built graph indexes both from 0 in
 * the order given. Most tests fragment a drawing and search the resulting list. A few build the
 * graph themselves, because generation changes it while working and they check that it is handed
 * back as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "dormik/generation.h"
#include "dormik/tests/run_fragmentation.h"
#include "dormik/tests/test_molecules.h"

namespace {

using dormik_test::Drawing;
using dormik_test::Hexanone;
using dormik_test::Find;
using dormik_test::Fragment;
using dormik_test::FragmentRun;

// CH3-CO-CH2-CH2-CH2-CH3
const dormik::FragmentIon* Best(const std::vector<const dormik::FragmentIon*>& list) {
  // An empty list gives null, so callers that dereference the result need at least one match. On
  // equal scores the earlier entry stays.
  const dormik::FragmentIon* best = nullptr;
  for (const auto* f : list)
    if (best == nullptr || f->score > best->score) best = f;
  return best;
}

TEST(Generation, HexanoneListsAlphaCleavagesMcLaffertyAndParents) {
  FragmentRun run;
  Fragment(run, Hexanone());
  ASSERT_TRUE(run.built);
  EXPECT_EQ(run.molecularIonMass, 100);
  struct Expected {
    const char* formula;
    int mass;
    int mechanism;
  };
  // The masses follow from the molecular ion at 100: the cleavage beside the carbonyl splits it
  // into 43 and 57, losing the methyl leaves 85, losing propene (42) leaves 58, and losing one
  // hydrogen leaves 99.
  for (const Expected& e : {Expected{"C2H3O", 43, dormik::kDissociation}, Expected{"C4H9", 57, dormik::kDissociation},
                            Expected{"C5H9O", 85, dormik::kDissociation}, Expected{"C3H6O", 58, dormik::kGammaShift},
                            Expected{"C6H11O", 99, dormik::kHLossDissociation}, Expected{"C6H12O", 100, dormik::kParent}}) {
    const auto found = Find(run, e.formula, e.mechanism);
    ASSERT_FALSE(found.empty()) << e.formula;
    EXPECT_EQ(found[0]->nominalMass, e.mass) << e.formula;
  }
  const auto mcLafferty = Find(run, "C3H6O", dormik::kGammaShift);
  EXPECT_EQ(Best(mcLafferty)->score, 95);
  // A shift of +1 means that the ion carries one hydrogen more than its side of the cleaved bond
  // had.
  EXPECT_EQ(Best(mcLafferty)->hydrogenShift, 1);
  // The acylium ion scores higher than the alkyl ion of the same cleavage.
  EXPECT_GT(Best(Find(run, "C2H3O", dormik::kDissociation))->score, Best(Find(run, "C4H9", dormik::kDissociation))->score);
  for (const auto& f : run.engine.fragments) EXPECT_GT(f.packedMass, 0u) << f.formula;
}

}  // namespace

namespace {

int BestScore(const FragmentRun& run, const std::string& formula, int mechanism, int shift) {
  // The start value doubles as the answer for no match. It lies far below the scores expected
  // here, so a comparison against it tests whether the entry exists.
  int best = -100000;
  for (const auto& f : run.engine.fragments)
    if (f.formula == formula && f.mechanism == mechanism && f.hydrogenShift == shift) best = std::max(best, f.score);
  return best;
}

// Generation marks bonds as cut on the shared graph while it works. A mark left behind would still
// divide the molecule for the next user of the graph.
bool AllCutFlagsClear(const dormik::MoleculeGraph& mol) {
  return std::none_of(mol.bonds.begin(), mol.bonds.end(), [](const auto& b) { return b->cut; });
}

TEST(Generation, ProtonatedChloroalkaneAndSmallLeavingGroups) {
  // 1-chloropropane, protonated: the propyl side gains the proton or the HCl leaves.
  FragmentRun run;
  // The trailing 1 is the mass offset of the ionisation, here a proton: 1-chloropropane has mass
  // 78, so the molecular ion is expected at 79.
  Fragment(run, Drawing("C C C Cl", "1-2 2-3 3-4"), 1);
  const int s = BestScore(run, "C3H8", dormik::kDissociation, 1);
  // Stops here if the reference ion is missing, since the next check is relative to its score.
  // Both ions come from the C-Cl cleavage: C3H8 has gained a hydrogen, C3H7 is what remains when
  // HCl leaves, and the latter ranks 100 higher.
  ASSERT_GT(s, -100000);
  EXPECT_EQ(BestScore(run, "C3H7", dormik::kProtonated, 0), s + 100);
  EXPECT_EQ(run.molecularIonMass, 79);
  EXPECT_GT(BestScore(run, "C3H8Cl", dormik::kParent, 1), -100000) << "[M+H]";

  struct Case {
    const char* name;
    const char* atoms;
    const char* bonds;
    const char* ion;
    int score;  // of the hydrogen loss to the departing group
  };
  // The C3H7 side gives one hydrogen to the leaving OH or NH2, so C3H6 carries a shift of -1. The
  // score depends on the leaving group: 90 for OH, 80 for NH2.
  for (const Case& c : {Case{"2-propanol", "C C C O", "1-2 2-3 2-4", "C3H6", 90},
                        Case{"2-propanamine", "C C C N", "1-2 2-3 2-4", "C3H6", 80}}) {
    FragmentRun r;
    Fragment(r, Drawing(c.atoms, c.bonds));
    EXPECT_EQ(BestScore(r, c.ion, dormik::kHLossDissociation, -1), c.score) << c.name;
  }
  // Diethyl ether: the ethoxy radical is no small group, so the hydrogen loss of the ethyl
  // side takes that side's cleavage score.
  FragmentRun ether;
  Fragment(ether, Drawing("C C O C C", "1-2 2-3 3-4 4-5"));
  // The reference is read from the same run, so the check ties the two scores together without
  // fixing a number for either.
  const int plain = BestScore(ether, "C2H5", dormik::kDissociation, 0);
  ASSERT_GT(plain, -100000);
  EXPECT_EQ(BestScore(ether, "C2H4", dormik::kHLossDissociation, -1), plain);
  // Methanol's carbon has no other bond to take a hydrogen from: no hydrogen loss there.
  FragmentRun methanol;
  Fragment(methanol, Drawing("C O", "1-2"));
  EXPECT_TRUE(Find(methanol, "CH2", dormik::kHLossDissociation).empty());
}

TEST(Generation, McLaffertyOntoRingsAndAcids) {
  FragmentRun butylbenzene;
  Fragment(butylbenzene, Drawing("C C C C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 1-7 7-8 8-9 9-10"));
  // The ring takes up the hydrogen as a carbonyl would, but at 70 instead of the 95 expected for
  // the acid below. C7H8 is the benzyl part C7H7 plus the shifted hydrogen.
  EXPECT_EQ(BestScore(butylbenzene, "C7H8", dormik::kGammaShift, 1), 70);
  EXPECT_FALSE(Find(butylbenzene, "C7H7", dormik::kDissociation).empty()) << "benzyl ion";
  FragmentRun butanoic;
  Fragment(butanoic, Drawing("C C C C O O", "1-2 2-3 3-4 4=5 4-6"));
  // Butanoic acid, mass 88, loses ethene (28) and leaves C2H4O2 at 60.
  EXPECT_EQ(BestScore(butanoic, "C2H4O2", dormik::kGammaShift, 1), 95);
}

TEST(Generation, DoubleBondIsomersAreMadeAndTheStructureRestored) {
  // 2-methyl-2-butene: the two methyls of the disubstituted carbon and the methyl of the
  // other double-bond carbon.
  dormik::MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(Drawing("C C C C C", "1-2 2=3 3-4 2-5"), 0));
  mol.Perceive();
  dormik::BondList targets;
  dormik::MolBond* start = dormik::FindMigrationTargets(mol, targets);
  // Bond 1 is the double bond, the start of every migration. The other three bonds all touch it,
  // and each leads to a methyl that has a hydrogen to give.
  ASSERT_EQ(start, mol.bonds[1].get());
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_TRUE(std::find(targets.begin(), targets.end(), mol.bonds[0].get()) != targets.end());
  EXPECT_TRUE(std::find(targets.begin(), targets.end(), mol.bonds[2].get()) != targets.end());
  EXPECT_TRUE(std::find(targets.begin(), targets.end(), mol.bonds[3].get()) != targets.end());

  // Orders and hydrogen counts are saved because generation rewrites both in place for each
  // isomer. All of them must match again afterwards, or later use would see a shifted double bond.
  std::vector<int> orders, hydrogens;
  for (const auto& b : mol.bonds) orders.push_back(b->order);
  for (const auto& a : mol.atoms) hydrogens.push_back(a->hydrogens);
  dormik::FragmentationEngine engine;
  dormik::GenerateAll(mol, engine);
  for (size_t i = 0; i < mol.bonds.size(); ++i) EXPECT_EQ(mol.bonds[i]->order, orders[i]) << "bond " << i;
  for (size_t i = 0; i < mol.atoms.size(); ++i) EXPECT_EQ(mol.atoms[i]->hydrogens, hydrogens[i]) << "atom " << i;
  EXPECT_EQ(mol.doubleBondFrom, nullptr);
  EXPECT_EQ(mol.doubleBondTo, nullptr);
  EXPECT_TRUE(AllCutFlagsClear(mol));
  // Fragments of isomers carry the migration as rearrangement segments.
  EXPECT_TRUE(std::any_of(engine.fragments.begin(), engine.fragments.end(), [](const auto& f) { return f.hasRearrangement; }));

  // A shift whose target carbon has no hydrogen fails, and the restore still puts the
  // starting structure back.
  dormik::MoleculeGraph blocked;
  ASSERT_TRUE(blocked.Build(Drawing("C C C C C C", "1=2 2-3 3-4 3-5 3-6"), 0));  // 3,3-dimethyl-1-butene
  blocked.Perceive();
  // The shift would take a hydrogen from the carbon with four carbon neighbours, which has none.
  // It reports false after the start bond has already been lowered to single, so a caller has to
  // restore the graph after a failure as well.
  EXPECT_FALSE(dormik::ShiftDoubleBond(blocked, blocked.bonds[0].get(), blocked.bonds[1].get()));
  EXPECT_EQ(blocked.bonds[0]->order, 1) << "the failed shift leaves the start single";
  // Migration needs a single unambiguous double bond. Butadiene has two, so there is no start and
  // the result is null.
  dormik::MoleculeGraph twoDoubles;
  ASSERT_TRUE(twoDoubles.Build(Drawing("C C C C", "1=2 2-3 3=4"), 0));
  EXPECT_EQ(dormik::FindMigrationTargets(twoDoubles, targets), nullptr);
  // A methyl-substituted ring with aromatic bonds throughout: aromatic bonds do not count as a
  // double bond to move.
  dormik::MoleculeGraph benzene;
  ASSERT_TRUE(benzene.Build(Drawing("C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 1-7"), 0));
  EXPECT_EQ(dormik::FindMigrationTargets(benzene, targets), nullptr);
}

TEST(Generation, RingCleavages) {
  // Cyclohexene: the retro-Diels-Alder pair gives butadiene and ethene ions.
  FragmentRun run;
  Fragment(run, Drawing("C C C C C C", "1=2 2-3 3-4 4-5 5-6 6-1"));
  // Both ions come from cutting the same two ring bonds: 82 splits into 54 and 28, and either half
  // may keep the charge. C4H5 is the larger half after giving up one hydrogen.
  EXPECT_FALSE(Find(run, "C4H6", dormik::kOneTwoDissociation).empty());
  EXPECT_FALSE(Find(run, "C2H4", dormik::kOneTwoDissociation).empty());
  EXPECT_FALSE(Find(run, "C4H5", dormik::kHTransferInRing).empty());
  for (const auto* f : Find(run, "C4H6", dormik::kOneTwoDissociation)) {
    EXPECT_EQ(f->nominalMass, 54);
    EXPECT_EQ(f->cleavedBondCount, 2);
    std::vector<int32_t> points(DORMIK_HIGHLIGHT_BYTES / 4);
    char formula[64], mechanism[64], neutral[64], cleaved[256];
    FragmentDetail d{points.data(), formula, 64, mechanism, 64, neutral, 64};
    d.cleavedBonds = cleaved;
    d.cleavedBondsSize = 256;
    ASSERT_TRUE(run.engine.DescribeFragment(static_cast<int>(f - run.engine.fragments.data()), d));
    // Every cleaved bond is written with a closing semicolon, so counting semicolons counts bonds.
    // It must agree with the cleaved bond count of the ion.
    EXPECT_EQ(std::count(cleaved, cleaved + std::strlen(cleaved), ';'), 2) << cleaved;
    EXPECT_EQ(cleaved[std::strlen(cleaved) - 1], ';');
    // The neutral is the other half of the ring, C2H4.
    EXPECT_STREQ(neutral, "C2H4");
  }
  // Cyclopropane bonds are no first bonds; benzene has no single ring bonds.
  for (const char* bonds : {"1-2 2-3 3-1", "1:2 2:3 3:4 4:5 5:6 6:1"}) {
    FragmentRun r;
    Fragment(r, Drawing(bonds[4] == '3' && bonds[8] == '1' ? "C C C" : "C C C C C C", bonds));
    for (const auto& f : r.engine.fragments) {
      EXPECT_NE(f.mechanism, dormik::kOneTwoDissociation) << bonds;
      EXPECT_NE(f.mechanism, dormik::kHTransferInRing) << bonds;
    }
  }
}

TEST(Generation, DiesterDisplacementNeedsNeighbouringEsters) {
  // Diethyl phthalate: ring 1-6, esters on 1 and 2.
  const std::string atoms = "C C C C C C C O O C C C O O C C";
  // Carbons 7 and 12 are the two ester carbons. The text starts with a space so that it can be
  // appended to any ring text, and the cases change only the ring bonds and where carbon 12 is
  // attached.
  const std::string esters = " 7=8 7-9 9-10 10-11 12=13 12-14 14-15 15-16";
  struct Case {
    const char* name;
    std::string bonds;
    bool displaced;
  };
  // Being neighbours is not enough: the ring bond between the two ester-bearing carbons must be
  // aromatic or drawn double. The two Kekule drawings describe the same molecule but differ in
  // that bond, so they give different results.
  const Case cases[] = {
      {"ortho, aromatic", "1:2 2:3 3:4 4:5 5:6 6:1 1-7 2-12" + esters, true},
      {"ortho, Kekule with the ester carbons double-bonded", "1=2 2-3 3=4 4-5 5=6 6-1 1-7 2-12" + esters, true},
      {"ortho, Kekule with the ester carbons single-bonded", "1-2 2=3 3-4 4=5 5-6 6=1 1-7 2-12" + esters, false},
      {"meta", "1:2 2:3 3:4 4:5 5:6 6:1 1-7 3-12" + esters, false},
      {"para", "1:2 2:3 3:4 4:5 5:6 6:1 1-7 4-12" + esters, false},
  };
  for (const Case& c : cases) {
    FragmentRun run;
    Fragment(run, Drawing(atoms, c.bonds));
    ASSERT_TRUE(run.built) << c.name;
    const auto found = Find(run, "C8H5O3", dormik::kDisplacement);
    // Compares presence in both directions, so an unwanted displacement in the meta or para case
    // fails just as a missing one in the ortho case does.
    EXPECT_EQ(!found.empty(), c.displaced) << c.name;
    for (const auto* f : found) {
      // From 222, cutting off one ethoxy group (45) and the ethyl of the other ester (29) leaves
      // 148. The one hydrogen shifted back makes 149, which explains two cleaved bonds and a shift
      // of 1.
      EXPECT_EQ(f->nominalMass, 149);
      EXPECT_EQ(f->hydrogenShift, 1);
      EXPECT_EQ(f->cleavedBondCount, 2);
    }
  }
}

TEST(Generation, UnspecifiedPiecesOnlyAtUnexplainedMasses) {
  // Dimethoxydimethylsilane: the middle piece between the two Si-O bonds and that piece
  // without one methyl (three cleaved bonds).
  FragmentRun run;
  Fragment(run, Drawing("C O Si O C C C", "1-2 2-3 3-4 4-5 3-6 3-7"));
  bool threeBonds = false;
  for (const auto& f : run.engine.fragments)
    if (f.mechanism == dormik::kUnspecified && f.cleavedBondCount == 3) threeBonds = true;
  EXPECT_TRUE(threeBonds);
  // 4-methylcyclohexanol and 5-methoxy-2-pentanone.
  for (const auto& [atoms, bonds] : {std::pair{"C C C C C C C O", "1-2 2-3 3-4 4-5 5-6 6-1 4-7 1-8"},
                                     std::pair{"C C O C C C O C", "1-2 2=3 2-4 4-5 5-6 6-7 7-8"}}) {
    FragmentRun r;
    Fragment(r, Drawing(atoms, bonds));
    const char* molecule = atoms;
    // The pieces are counted because the inner check passes trivially when there are none.
    int unspecified = 0;
    for (const auto& f : r.engine.fragments) {
      if (f.mechanism != dormik::kUnspecified) continue;
      ++unspecified;
      // The comparison goes by nominal mass, not by formula: an unspecified piece is unwanted as
      // soon as any ion with a named mechanism has its mass, even one of another composition.
      for (const auto& g : r.engine.fragments)
        EXPECT_FALSE(g.mechanism != dormik::kUnspecified && g.nominalMass == f.nominalMass) << f.formula;
    }
    EXPECT_GT(unspecified, 0) << molecule;
  }
  // Without hydrogens and without a proton the chain pairs give nothing.
  FragmentRun perchloro;
  // Propane with all eight hydrogens replaced by chlorine, and no ionisation offset, so no
  // hydrogen is available from either source.
  Fragment(perchloro, Drawing("C C C Cl Cl Cl Cl Cl Cl Cl Cl", "1-2 2-3 1-4 1-5 1-6 2-7 2-8 3-9 3-10 3-11"));
  for (const auto& f : perchloro.engine.fragments) EXPECT_NE(f.mechanism, dormik::kUnspecified) << f.formula;
  EXPECT_TRUE(Find(perchloro, "C3Cl7", dormik::kHLossDissociation).empty()) << "no hydrogen, no [M-H]";
}

TEST(Generation, MolecularIonEntriesByIonisation) {
  struct Case {
    int offset;
    const char* formula;
    int shift;
  };
  // The offset adds to the mass of 100 and also shows in the formula: 1 raises the hydrogen count
  // to 13, while 23 and 39 add Na and K and leave the hydrogens at 12.
  for (const Case& c : {Case{0, "C6H12O", 0}, Case{1, "C6H13O", 1}, Case{23, "C6H12NaO", 0}, Case{39, "C6H12KO", 0}}) {
    FragmentRun run;
    Fragment(run, Hexanone(), c.offset);
    EXPECT_EQ(run.molecularIonMass, 100 + c.offset);
    const auto parents = Find(run, c.formula, dormik::kParent);
    ASSERT_FALSE(parents.empty()) << c.offset;
    EXPECT_EQ(parents[0]->nominalMass, 100 + c.offset);
  }
  // Protonated mode also lists the ion without the proton, at the best hydrogen-loss score.
  FragmentRun soft;
  Fragment(soft, Hexanone(), 1);
  EXPECT_EQ(BestScore(soft, "C6H12O", dormik::kParent, 0), BestScore(soft, "C6H11O", dormik::kHLossDissociation, -1));
}

TEST(Generation, FragmentLimitIsReportedAndTheRunEnds) {
  dormik::MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(Hexanone(), 0));
  dormik::FragmentationEngine engine;
  // A limit far below what this molecule yields, so that the run is stopped partway through its
  // work.
  engine.maxFragments = 10;
  dormik::GenerateAll(mol, engine);
  EXPECT_EQ(engine.fragments.size(), 10u);
  EXPECT_TRUE(engine.limitReached);
  // Stopping early must not skip the clean-up: bonds cut at the moment the limit is met have to be
  // released too.
  EXPECT_TRUE(AllCutFlagsClear(mol));
  // Clearing resets the flag as well, so a reused engine does not report the limit of an earlier
  // run.
  engine.Clear();
  EXPECT_FALSE(engine.limitReached);
}

TEST(Generation, FortyHeavyAtomsWithinBudget) {
  // A steroid-like tetracycle with side chains: 40 heavy atoms.
  const std::string atoms = "C C C C C C C C C C C C C C C C C C C C C C C C C C C O O C C C C C C C C N C C";
  const std::string bonds =
      "1-2 2-3 3-4 4-5 5-6 6-1 5-7 7-8 8-9 9-10 10-6 9-11 11-12 12-13 13-14 14-8 13-15 15-16 16-17 17-14 "
      "17-18 18-19 19-20 20-21 21-22 22-23 23-24 24-25 25-26 26-27 3=28 27-29 29-30 30-31 31-32 32-33 "
      "33-34 34-35 35-36 36-37 37-38 38-39 38-40";
  FragmentRun run;
  // The measured span covers building the graph as well as generating the fragments. A monotonic
  // clock keeps changes of the system time out of the figure.
  const auto t0 = std::chrono::steady_clock::now();
  Fragment(run, Drawing(atoms, bonds));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(run.built);
  // Guards the time check that follows: a run that produced next to nothing would be fast without
  // proving anything.
  EXPECT_GT(run.engine.fragments.size(), 100u);
  EXPECT_LT(ms, 2000) << "generous for sanitizer builds; the release figure is in bench/README.md";
}

}  // namespace
