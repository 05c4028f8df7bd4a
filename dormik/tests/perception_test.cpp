/*
 * Checks what a MoleculeGraph and the functions around it derive from small drawn molecules: ring
 * sizes, atom types, bridging flags, and the scores for cleavage, hydrogen loss and gamma shift.
 * Every test builds its graphs through BuildAndPerceive, since the assertions read values that are
 * looked at after Perceive. Atoms and bonds are numbered from 1 in the drawing strings but indexed
 * from 0 in the graph, in drawing order: the hexane bond "3-4" is bonds[2] and joins atoms[2] and
 * atoms[3].
 */
#include <gtest/gtest.h>

#include "dormik/molecule.h"
#include "dormik/tests/test_molecules.h"

namespace {

using dormik::MoleculeGraph;
using dormik_test::Drawing;

// ASSERT_TRUE needs a function returning void and leaves only that function. After a failed Build,
// Perceive is skipped, but the calling test goes on with the graph as it stands.
void BuildAndPerceive(MoleculeGraph& mol, const char* atoms, const char* bonds) {
  ASSERT_TRUE(mol.Build(Drawing(atoms, bonds), 0)) << atoms;
  mol.Perceive();
}

// A bond in several rings counts with the smallest one, and a bond in no ring has size 0, like 1-4
// of methylcyclopropane. In norbornane, bond 1-2 lies in the six-ring 1-2-3-4-5-6 and in the
// five-ring 1-2-3-4-7, so 5 is expected.
TEST(Perception, SmallestRingOfEveryBond) {
  struct Case {
    const char* name;
    const char* atoms;
    const char* bonds;
    std::vector<int> sizes;  // per bond, in drawing order
  };
  const Case cases[] = {
      {"methylcyclopropane", "C C C C", "1-2 2-3 3-1 1-4", {3, 3, 3, 0}},
      {"cyclohexane", "C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1", {6, 6, 6, 6, 6, 6}},
      {"ethylcyclobutane", "C C C C C C", "1-2 2-3 3-4 4-1 1-5 5-6", {4, 4, 4, 4, 0, 0}},
      {"toluene", "C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 1-7", {6, 6, 6, 6, 6, 6, 0}},
      // Norbornane: the six-ring bonds lie in five-rings through the bridge.
      {"norbornane", "C C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1 1-7 7-4", {5, 5, 5, 5, 5, 5, 5, 5}},
      // Decalin: the fusion bond lies in two six-rings.
      {"decalin", "C C C C C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1 5-7 7-8 8-9 9-10 10-6", {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
      {"spiro[2.5]octane", "C C C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1 1-7 7-8 8-1", {6, 6, 6, 6, 6, 6, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    MoleculeGraph mol;
    BuildAndPerceive(mol, c.atoms, c.bonds);
    // A count that differs must stop the test here, because the loop below indexes the bonds by
    // the length of the expected list.
    ASSERT_EQ(mol.bonds.size(), c.sizes.size()) << c.name;
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_EQ(mol.bonds[i]->RingSize(), c.sizes[i]) << c.name << " bond " << i;
  }
}

TEST(Perception, AtomTypesAndBridgingFlags) {
  struct Case {
    const char* name;
    const char* atoms;
    const char* bonds;
    // One expected type per atom, in drawing order.
    std::vector<int> types;
  };
  using namespace dormik;
  // The two triple-bond nitrogen cases differ in which atom carries the group: acetonitrile types
  // the carbon as kTypeCN and its nitrogen as kTypeNt, while the isocyanide types the nitrogen as
  // kTypeNC and its outer carbon as kTypeCt. Fluorine is expected to come out as kTypeUnknown.
  const Case cases[] = {
      // Nitro drawn with charges becomes N(=O)=O before typing.
      {"nitromethane", "C N+ O O-", "1-2 2=3 2-4", {kTypeCs, kTypeNO2, kTypeO, kTypeO}},
      {"acetamide", "C C O N", "1-2 2=3 2-4", {kTypeCs, kTypeCO, kTypeO, kTypeN}},
      {"acetonitrile", "C C N", "1-2 2#3", {kTypeCs, kTypeCN, kTypeNt}},
      {"methyl isocyanide", "C N+ C-", "1-2 2#3", {kTypeCs, kTypeNC, kTypeCt}},
      {"dimethyl sulfone", "C S O O C", "1-2 2=3 2=4 2-5", {kTypeCs, kTypeSO2, kTypeO, kTypeO, kTypeCs}},
      {"dimethyl sulfoxide", "C S O C", "1-2 2=3 2-4", {kTypeCs, kTypeSO, kTypeO, kTypeCs}},
      {"tetramethylsilane", "Si C C C C", "1-2 1-3 1-4 1-5", {kTypeSi, kTypeCs, kTypeCs, kTypeCs, kTypeCs}},
      {"propene", "C C C", "1-2 2=3", {kTypeCs, kTypeCd, kTypeCd}},
      {"propyne", "C C C", "1-2 2#3", {kTypeCs, kTypeCt, kTypeCt}},
      {"fluorobenzene", "C C C C C C F", "1:2 2:3 3:4 4:5 5:6 6:1 1-7",
       {kTypeCb, kTypeCb, kTypeCb, kTypeCb, kTypeCb, kTypeCb, kTypeUnknown}},
      {"pyridine", "N C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1", {kTypeNb, kTypeCb, kTypeCb, kTypeCb, kTypeCb, kTypeCb}},
      {"methylphosphine", "C P", "1-2", {kTypeCs, kTypeP}},
      {"imine", "C C N", "1-2 2=3", {kTypeCs, kTypeCd, kTypeNd}},
  };
  for (const Case& c : cases) {
    MoleculeGraph mol;
    BuildAndPerceive(mol, c.atoms, c.bonds);
    ASSERT_EQ(mol.atoms.size(), c.types.size()) << c.name;
    for (size_t i = 0; i < c.types.size(); ++i)
      EXPECT_EQ(mol.atoms[i]->type, c.types[i]) << c.name << " atom " << i << " is " << dormik::LookupTypeName(mol.atoms[i]->type, false);
  }
  // Bridging: a carbonyl between two chain neighbours with further bonds; not at a chain end.
  MoleculeGraph ketone;
  // The carbonyl is drawn atom 3. Its chain neighbours 2 and 5 lead on to atoms 1 and 6, so both
  // sides have a further bond.
  BuildAndPerceive(ketone, "C C C O C C", "1-2 2-3 3=4 3-5 5-6");
  EXPECT_TRUE(ketone.atoms[2]->bridging);
  MoleculeGraph aldehyde;
  // Here the carbonyl carbon has a chain on one side only, through atom 2.
  BuildAndPerceive(aldehyde, "C C C O", "1-2 2-3 3=4");
  EXPECT_FALSE(aldehyde.atoms[2]->bridging);
  MoleculeGraph cyclic;
  // The carbonyl carbon has two carbon neighbours with further bonds, as in the ketone, but both
  // bonds to them belong to the ring.
  BuildAndPerceive(cyclic, "C C C C C C O", "1-2 2-3 3-4 4-5 5-6 6-1 1=7");
  EXPECT_FALSE(cyclic.atoms[0]->bridging) << "ring bonds do not bridge";
  MoleculeGraph nitro;
  // The nitro nitrogen has a single carbon neighbour, yet the flag is expected, unlike for the
  // aldehyde carbon above.
  BuildAndPerceive(nitro, "C C N+ O O-", "1-2 2-3 3=4 3-5");
  EXPECT_TRUE(nitro.atoms[2]->bridging);
}

TEST(Perception, CleavageScoresWithRingAndSiliconRules) {
  // Hexane C3-C4: each end a CH2 with a carbon neighbour; 35 + 20 each way.
  MoleculeGraph hexane;
  BuildAndPerceive(hexane, "C C C C C C", "1-2 2-3 3-4 4-5 5-6");
  EXPECT_EQ(dormik::CleavageScores(*hexane.bonds[2]), std::make_pair(55, 55));
  // The same ends in a six-ring score 5 less, in a three-ring 20 less.
  MoleculeGraph cyclohexane;
  BuildAndPerceive(cyclohexane, "C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1");
  EXPECT_EQ(dormik::CleavageScores(*cyclohexane.bonds[0]), std::make_pair(50, 50));
  MoleculeGraph cyclopropane;
  BuildAndPerceive(cyclopropane, "C C C", "1-2 2-3 3-1");
  EXPECT_EQ(dormik::CleavageScores(*cyclopropane.bonds[0]), std::make_pair(35, 35));
  // Silicon: Si-CH3 gives 60 on the silicon side, Si-O 100 (plus the other end's B).
  MoleculeGraph tms;
  BuildAndPerceive(tms, "Si C C C O C", "1-2 1-3 1-4 1-5 5-6");
  const auto siC = dormik::CleavageScores(*tms.bonds[0]);
  const auto siO = dormik::CleavageScores(*tms.bonds[3]);
  // The b values of the far end are summed from the graph instead of being written as numbers, so
  // the checks pin only the silicon part, 60 or 100.
  int methylB = 0, oxygenB = 0;
  for (const auto& d : tms.bonds[0]->end[1].descriptors) methylB += d.b;
  for (const auto& d : tms.bonds[3]->end[1].descriptors) oxygenB += d.b;
  EXPECT_EQ(siC.first, 60 + methylB);
  EXPECT_EQ(siO.first, 100 + oxygenB);
  // A bond to fluorine has no rule on the fluorine end: no score either way.
  MoleculeGraph fluoro;
  BuildAndPerceive(fluoro, "C C F", "1-2 2-3");
  EXPECT_EQ(dormik::CleavageScores(*fluoro.bonds[1]), std::make_pair(dormik::kNoScore, dormik::kNoScore));
  // While an isomer is active 95 and above become 90, the rest lose 5.
  hexane.doubleBondFrom = hexane.bonds[0].get();
  // Setting both pointers makes the isomer active. The graph keeps ownership of the bonds; these
  // are plain pointers into it.
  hexane.doubleBondTo = hexane.bonds[1].get();
  // CleavageScores gave 55 each way for this bond; BondScores takes the active isomer into
  // account, and 55 is below 95, so it becomes 50.
  EXPECT_EQ(hexane.BondScores(*hexane.bonds[2]), std::make_pair(50, 50));
  tms.doubleBondFrom = tms.bonds[0].get();
  tms.doubleBondTo = tms.bonds[1].get();
  // The plain score is 100 + oxygenB. It is set to 90 rather than lowered by 5.
  EXPECT_EQ(tms.BondScores(*tms.bonds[3]).first, 90);
}

TEST(Perception, HydrogenLossAndGammaAcceptors) {
  // The oxygen is drawn as atom 3, so atoms[3] is chain carbon C3, next to the carbonyl, and
  // atoms[6] is the methyl at the far end.
  MoleculeGraph hexanone;
  BuildAndPerceive(hexanone, "C C O C C C C", "1-2 2=3 2-4 4-5 5-6 6-7");
  EXPECT_EQ(dormik::HydrogenLossScore(*hexanone.atoms[2]), dormik::kNoScore) << "the carbonyl oxygen has no hydrogen";
  EXPECT_EQ(dormik::HydrogenLossScore(*hexanone.atoms[1]), dormik::kNoScore) << "the carbonyl carbon has no hydrogen";
  EXPECT_GT(dormik::HydrogenLossScore(*hexanone.atoms[3]), dormik::HydrogenLossScore(*hexanone.atoms[6]))
      << "an alpha hydrogen leaves more easily than a methyl hydrogen";
  // The maximum runs over all atoms. C1 is next to the carbonyl too, so this also requires that
  // its hydrogens score no higher than those of C3.
  EXPECT_EQ(dormik::MaxHydrogenLossScore(hexanone.AtomRefs()), dormik::HydrogenLossScore(*hexanone.atoms[3]));
  // C3-C4 with the charge on C3 (X) and a hydrogen-bearing saturated gamma carbon: the C=O
  // of the carbonyl accepts, at 95.
  const dormik::MolBond& c3c4 = *hexanone.bonds[3];
  // C3-C4 in chain numbering is the drawn bond 4-5, hence bonds[3]. The second argument names the
  // end that keeps the charge, and the acceptor is looked for beside that end.
  const dormik::MolBond* acceptor = dormik::FindGammaAcceptor(c3c4, hexanone.atoms[3].get());
  ASSERT_NE(acceptor, nullptr);
  EXPECT_EQ(acceptor, hexanone.bonds[1].get());
  EXPECT_EQ(hexanone.GammaShiftScore(*acceptor), 95);
  // With the charge on the other end, the next carbon has only single bonds, so nothing can accept
  // the hydrogen.
  EXPECT_EQ(dormik::FindGammaAcceptor(c3c4, hexanone.atoms[4].get()), nullptr) << "no acceptor next to C4";
  // Butylbenzene: the ring accepts at 70, a C=C at 85.
  MoleculeGraph butylbenzene;
  BuildAndPerceive(butylbenzene, "C C C C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 1-7 7-8 8-9 9-10");
  // The bond is 7-8 with the charge on atom 7, which is attached to the ring. Bonds 1:2 and 6:1
  // both touch ring atom 1, so the test asks only that an acceptor is found, not which one.
  const dormik::MolBond* ring = dormik::FindGammaAcceptor(*butylbenzene.bonds[7], butylbenzene.atoms[6].get());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(butylbenzene.GammaShiftScore(*ring), 70);
  MoleculeGraph hexene;
  BuildAndPerceive(hexene, "C C C C C C", "1=2 2-3 3-4 4-5 5-6");
  // The bond is 3-4 with the charge on atom 3; the double bond 1=2 lies right beside it.
  const dormik::MolBond* alkene = dormik::FindGammaAcceptor(*hexene.bonds[2], hexene.atoms[2].get());
  ASSERT_NE(alkene, nullptr);
  EXPECT_EQ(hexene.GammaShiftScore(*alkene), 85);
}

}  // namespace
