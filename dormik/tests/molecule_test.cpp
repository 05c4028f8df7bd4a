/*
 * Builds molecule graphs from drawings and checks the atoms, bonds, hydrogens and counts that come
 * out, along with the element, type and neighbour tables behind them. Drawings come either from
 * RecordBuilder, where coordinates decide what belongs together, or from the shorter Drawing
 * notation. A graph accepts one Build only, so each drawing gets a new MoleculeGraph before
 * anything is read from it. The table tests need no graph, but one of them reads the rule file
 * from the source tree while it runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/structure_record.h"
#include "dormik/molecule.h"
#include "dormik/tests/test_molecules.h"

namespace {

using dormik::MoleculeGraph;
using dormik_test::Drawing;

// A drawing made by hand: bonds as point pairs, then isolated points, then labels.
struct RecordBuilder {
  StructureRecord r{};
  // Bond i owns points 2i and 2i + 1, so the third bond, with bondEndCount at 4, writes points 4
  // and 5. The point count is reset to the bond ends, so isolated points must be added after the
  // last bond or they are overwritten.
  void Bond(int x1, int y1, int x2, int y2, int type = 0) {
    const int i = r.bondEndCount / 2;
    r.pointX[2 * i] = x1;
    r.pointY[2 * i] = y1;
    r.pointX[2 * i + 1] = x2;
    r.pointY[2 * i + 1] = y2;
    r.bondType[i] = static_cast<uint8_t>(type);
    r.bondEndCount += 2;
    r.pointCount = r.bondEndCount;
  }
  // A point past bondEndCount belongs to no bond, which is what makes it isolated.
  void Point(int x, int y) {
    r.pointX[r.pointCount] = x;
    r.pointY[r.pointCount] = y;
    ++r.pointCount;
  }
  // A label finds its atom by position, so the coordinates must be those of a point. strncpy
  // zero-fills the slot, but a text as long as the slot is stored without a terminator.
  void Label(int x, int y, const char* text) {
    const int i = r.labelCount++;
    r.labelX[i] = x;
    r.labelY[i] = y;
    std::strncpy(r.labelText + i * kStructureLabelSlot, text, kStructureLabelSlot);
  }
};

// Three bonds have six ends at four positions. The atom labelled H is then folded into its oxygen,
// leaving three atoms and two bonds.
TEST(MoleculeBuild, SharedPointsAreOneAtomAndExplicitHydrogensFold) {
  RecordBuilder b;
  b.Bond(0, 0, 20, 0);
  b.Bond(20, 0, 40, 0);  // shares (20, 0)
  b.Bond(40, 0, 60, 0);
  b.Label(40, 0, "O");
  b.Label(60, 0, "H");
  MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(b.r, 0));
  ASSERT_EQ(mol.atoms.size(), 3u);  // ethanol: C, C, O with the hydrogen folded
  ASSERT_EQ(mol.bonds.size(), 2u);
  const dormik::MolAtom& o = *mol.atoms[2];
  EXPECT_EQ(o.element, dormik::kOxygen);
  EXPECT_EQ(o.hydrogens, 1);
  ASSERT_EQ(o.extraPositions.size(), 1u);
  // The place of the folded hydrogen is kept with the oxygen, although the atom itself is gone.
  EXPECT_EQ(o.extraPositions[0], std::make_pair(60, 0));
  EXPECT_EQ(o.bonds.size(), 1u);
  // Four valences less the bonds drawn: the end carbon has one bond and gets 3 hydrogens, the
  // middle one has two and gets 2.
  EXPECT_EQ(mol.atoms[0]->hydrogens, 3);  // implicit hydrogens of unlabelled carbons
  EXPECT_EQ(mol.atoms[1]->hydrogens, 2);
}

TEST(MoleculeBuild, RefusesWhatCannotBeAMolecule) {
  struct Case {
    const char* what;
    RecordBuilder record;
  };
  // The order matters: the entry at index 1, the unknown element, is used again after the loop.
  std::vector<Case> cases;
  {
    RecordBuilder b;
    b.Bond(0, 0, 20, 0);
    b.Point(20, 0);
    cases.push_back({"isolated point on an atom", b});
  }
  {
    RecordBuilder b;
    b.Bond(0, 0, 20, 0);
    b.Label(20, 0, "Xx");
    cases.push_back({"unknown element", b});
  }
  {
    RecordBuilder b;
    b.Bond(0, 0, 20, 0);
    b.Label(50, 50, "O");
    cases.push_back({"label on no atom", b});
  }
  {
    RecordBuilder b;
    b.Bond(0, 0, 20, 0);
    b.Bond(100, 0, 120, 0);
    cases.push_back({"two components", b});
  }
  {
    RecordBuilder b;
    b.Point(0, 0);
    cases.push_back({"one atom without bonds", b});
  }
  {
    RecordBuilder b;
    b.Bond(0, 0, 20, 0);
    b.r.pointCount = -5;  // damaged counts are bounded, never trusted
    // A count like this would lead a loop far past the fixed arrays of the record if it were used
    // as it stands.
    b.r.bondEndCount = 100000;
    cases.push_back({"damaged counts", b});
  }
  for (const Case& c : cases) {
    MoleculeGraph mol;
    EXPECT_FALSE(mol.Build(c.record.r, 0)) << c.what;
  }
  // What was built before the refusal stays: the parent entries are made from it.
  MoleculeGraph partial;
  // The unknown label makes Build fail, yet both atoms and the bond made from the points are still
  // there.
  ASSERT_FALSE(partial.Build(cases[1].record.r, 0));
  EXPECT_EQ(partial.atoms.size(), 2u);
  EXPECT_EQ(partial.bonds.size(), 1u);
  MoleculeGraph twice;
  RecordBuilder ok;
  ok.Bond(0, 0, 20, 0);
  ASSERT_TRUE(twice.Build(ok.r, 0));
  EXPECT_FALSE(twice.Build(ok.r, 0)) << "a graph is built once";
}

TEST(MoleculeLabels, SetLabelReadsMarksChargesAndHydrogens) {
  // The radical field is a code and not a count of dots: one dot gives 1, a colon 2 and two dots
  // 3. A digit after H counts hydrogens, a digit after the sign gives the size of the charge, so
  // "^NH+3" has one hydrogen and charge 3.
  struct Case {
    const char* label;
    bool known;
    int element, hydrogens, charge, radical;
  };
  const Case cases[] = {
      {"CH3", true, dormik::kCarbon, 3, 0, 0},     {"NH2+", true, dormik::kNitrogen, 2, 1, 0},
      {"O-", true, dormik::kOxygen, 0, -1, 0},     {"OH", true, dormik::kOxygen, 1, 0, 0},
      {"Hg", true, 79, 0, 0, 0},                   {"H", true, dormik::kHydrogen, 0, 0, 0},
      {"C.", true, dormik::kCarbon, 0, 0, 1},      {"C..", true, dormik::kCarbon, 0, 0, 3},
      {"N:", true, dormik::kNitrogen, 0, 0, 2},    {"O-2", true, dormik::kOxygen, 0, -2, 0},
      {"^NH+3", true, dormik::kNitrogen, 1, 3, 0}, {"Xx", false, dormik::kCarbon, 0, 0, 0},
      {"ClH", true, dormik::kChlorine, 1, 0, 0},
  };
  for (const Case& c : cases) {
    dormik::MolAtom a;
    EXPECT_EQ(a.SetLabel(c.label), c.known) << c.label;
    // Element numbers are the atomic number less one, hence 79 for mercury. An unknown symbol
    // leaves the atom a carbon, so only the return value tells "Xx" from a real one.
    EXPECT_EQ(a.element, c.element) << c.label;
    EXPECT_EQ(a.hydrogens, c.hydrogens) << c.label;
    EXPECT_EQ(a.charge, c.charge) << c.label;
    EXPECT_EQ(a.radical, c.radical) << c.label;
    EXPECT_TRUE(a.labelled);
  }
}

TEST(MoleculeTables, NamesMassesAndNeighbourRules) {
  EXPECT_STREQ(dormik::LookupTypeName(1, false), "");
  EXPECT_STREQ(dormik::LookupTypeName(26, false), "");
  EXPECT_STREQ(dormik::LookupTypeName(-1, false), "");
  // The flag chooses between the group names, with true, and the atom type names, with false.
  // Number 13 is therefore empty here while 12 still has a name.
  EXPECT_STREQ(dormik::LookupTypeName(13, true), "");
  EXPECT_STREQ(dormik::LookupTypeName(25, false), "Si");
  EXPECT_STREQ(dormik::LookupTypeName(12, true), "RR");
  // Curium has atomic number 96 and so index 95; the next index is past the table and gives an
  // empty string.
  EXPECT_EQ(dormik::ElementSymbol(95), "Cm");
  EXPECT_EQ(dormik::ElementSymbol(96), "");
  EXPECT_EQ(dormik::ElementNominalMass(40), 92);  // Nb
  EXPECT_EQ(dormik::ElementNominalMass(dormik::kChlorine), 35);
  EXPECT_EQ(dormik::ElementNominalMass(dormik::kBromine), 79);
  EXPECT_EQ(dormik::FindElementSymbol("Cl"), dormik::kChlorine);
  EXPECT_EQ(dormik::FindElementSymbol("CL"), -1);
  EXPECT_EQ(dormik::ElementSymbol(dormik::FormulaElementOrder().front()), "Ac");

  EXPECT_TRUE(dormik::IsRuleAtomType(dormik::kTypeCs));
  EXPECT_TRUE(dormik::IsRuleAtomType(dormik::kTypeP));
  EXPECT_FALSE(dormik::IsRuleAtomType(dormik::kTypeUnknown));  // fluorine and unknown atoms have no rule
  EXPECT_FALSE(dormik::IsRuleAtomType(dormik::kTypeNb));

  // A saturated carbon with three hydrogens and the site skips the first rule: the
  // hydrogens take the first rows of the three slots, the site the last slot.
  std::vector<dormik::NeighbourDescriptor> list = {
      {dormik::kTypeH, 0, 0, 0}, {dormik::kTypeH, 0, 0, 0}, {dormik::kTypeH, 0, 0, 0}, {dormik::kTypeSite, 0, 0, 0}};
  // The match rewrites the list in place, filling a and b from the rule rows it used.
  ASSERT_TRUE(dormik::MatchNeighbourRule(dormik::kTypeCs, list));
  const int expected[4][3] = {{dormik::kTypeH, 5, 15}, {dormik::kTypeH, 0, 0}, {dormik::kTypeH, 0, 0}, {dormik::kTypeSite, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[static_cast<size_t>(i)].type, expected[i][0]) << i;
    EXPECT_EQ(list[static_cast<size_t>(i)].a, expected[i][1]) << i;
    EXPECT_EQ(list[static_cast<size_t>(i)].b, expected[i][2]) << i;
  }
  // Next to a double bond the first rule applies and the vinyl neighbour is moved first.
  std::vector<dormik::NeighbourDescriptor> allyl = {
      {dormik::kTypeH, 0, 0, 0}, {dormik::kTypeH, 0, 0, 0}, {dormik::kTypeCd, dormik::kGroupCdH2, 0, 0}, {dormik::kTypeSite, 0, 0, 0}};
  ASSERT_TRUE(dormik::MatchNeighbourRule(dormik::kTypeCs, allyl));
  // The Cd entry was third on input, so a caller must not rely on positions from before the match.
  EXPECT_EQ(allyl[0].type, dormik::kTypeCd);
  EXPECT_EQ(allyl[0].a, 53);
  EXPECT_EQ(allyl[0].b, 30);
  // A list longer than every rule of its centre fits none.
  std::vector<dormik::NeighbourDescriptor> tooLong(5, {dormik::kTypeH, 0, 0, 0});
  EXPECT_FALSE(dormik::MatchNeighbourRule(dormik::kTypeO, tooLong));
}

TEST(MoleculeTables, LoadedRulesEqualTheGeneratedSource) {
  // neighbour_rules.inc is written by scripts/extract_neighbour_rules.py, which also checks
  // it against the rule description; here the tables the library loads must give back that
  // file row for row.
  std::ifstream in(DORMIK_SOURCE_DIR "/neighbour_rules.inc");
  ASSERT_TRUE(in) << DORMIK_SOURCE_DIR;
  std::vector<std::string> expected;
  // Rule rows start with a brace in the first column; other lines of the file are passed over.
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == '{') expected.push_back(line);
  std::vector<std::string> loaded;
  for (const auto& r : dormik::LoadedNeighbourRules()) {
    char line[96];
    // Compared as text, so the spacing and the closing comma must match the way the file is
    // written.
    std::snprintf(line, sizeof line, "{%d, %d, %d, %d, %d, %d, %d},", r.rule, r.centre, r.slot, r.type, r.group, r.a, r.b);
    loaded.emplace_back(line);
  }
  EXPECT_EQ(loaded, expected);
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(dormik::LoadedNeighbourRules().back().rule, 21);
  // Slot counts per rule, as the rule table gives them.
  std::vector<int> slots(21, 0);
  // Each row overwrites the count of its rule, so the last row decides; this relies on the rows of
  // a rule being in slot order. Rules count from 1, hence the minus one.
  for (const auto& r : dormik::LoadedNeighbourRules()) slots[static_cast<size_t>(r.rule - 1)] = r.slot + 1;
  EXPECT_EQ(slots, (std::vector<int>{4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 4, 2}));
}

TEST(MoleculeInfo, StructureCountsOfBenzeneInBothDrawings) {
  struct Case {
    const char* bonds;
    int aromatic, doubles, cc;
  };
  for (const Case& c : {Case{"1-2 2=3 3-4 4=5 5-6 6=1", 0, 3, 3}, Case{"1:2 2:3 3:4 4:5 5:6 6:1", 6, 0, 0}}) {
    MoleculeGraph mol;
    ASSERT_TRUE(mol.Build(Drawing("C C C C C C", c.bonds), 0));
    int32_t counts[18];
    // The filler 77 exposes a place that is not written, which matters most for those expected to
    // be 0.
    std::fill(counts, counts + 18, 77);
    mol.FillStructureInfo(counts);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 6) << c.bonds;
    EXPECT_EQ(counts[12], c.aromatic);
    EXPECT_EQ(counts[13], c.doubles);
    EXPECT_EQ(counts[14], c.cc);
    EXPECT_EQ(counts[17], 1);
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16}) EXPECT_EQ(counts[k], 0) << k;
  }
  // Chloro(trimethyl)silane with an oxygen and a nitrile: element columns and triple bonds.
  MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(Drawing("Si C C Cl O C C N Br", "1-2 1-3 1-4 1-5 5-6 6-7 7#8 6-9"), 0));
  int32_t counts[18];
  mol.FillStructureInfo(counts);
  EXPECT_EQ(counts[0], 4);
  // The two methyl groups have three hydrogens each, and the carbon bonded to oxygen, the nitrile
  // carbon and bromine has one left.
  EXPECT_EQ(counts[1], 3 + 3 + 1);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(counts[6], 1);
  EXPECT_EQ(counts[7], 1);
  EXPECT_EQ(counts[10], 1);
  EXPECT_EQ(counts[15], 1);
  EXPECT_EQ(counts[16], 0);
  EXPECT_EQ(counts[17], 0);
}

TEST(MoleculeHelpers, ConnectedAtomsStopAtCutBondsAndMassesCount) {
  MoleculeGraph mol;
  ASSERT_TRUE(mol.Build(Drawing("C C O C C C C", "1-2 2=3 2-4 4-5 5-6 6-7"), 0));
  const dormik::AtomList all = mol.AtomRefs();
  EXPECT_EQ(dormik::SumNominalMass(all), 100);
  EXPECT_EQ(dormik::CountAtomsOfElement(all, dormik::kHydrogen), 12);
  // C6H12O has 36 + 12 + 8 = 56 electrons, so the neutral molecule is even and the ion of charge
  // 1, with 55, is odd.
  EXPECT_FALSE(dormik::IsElectronCountEven(1, all));
  EXPECT_TRUE(dormik::IsElectronCountEven(0, all));
  mol.bonds[3]->cut = true;  // C4-C5
  dormik::AtomList part;
  dormik::CollectConnectedAtoms(mol.atoms[0].get(), part);
  EXPECT_EQ(part.size(), 4u);
  EXPECT_EQ(part[0], mol.atoms[0].get());
  // The walk from the first atom stops at the cut bond and keeps CH3, the carbonyl carbon, oxygen
  // and one CH2: 57 of the 100.
  EXPECT_EQ(dormik::SumNominalMass(part), 15 + 12 + 16 + 14);
  EXPECT_EQ(mol.CountComponents(), 1) << "components ignore cut flags";
}

}  // namespace
