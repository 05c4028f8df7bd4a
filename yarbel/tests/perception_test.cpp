// Record conversion, atom table, rings and atom types on small drawings and on MassBank's
// structures.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "yarbel/molecule.h"
#include "yarbel/tests/drawings.h"

using yarbel_test::Bond;
using yarbel_test::CarbonRing;
using yarbel_test::Draw;

namespace {

// Keeps the result code next to the molecule it belongs to. The molecule lives on the heap and is
// owned here, so a Perceived can be returned and moved but not copied. Indexing is unchecked,
// which is why the tests assert the result or the atom count before reading atoms in a loop.
struct Perceived {
  int result = 0;
  std::unique_ptr<yarbel::PerceivedMolecule> m = std::make_unique<yarbel::PerceivedMolecule>();
  const yarbel::PerceivedAtom& operator[](int i) const { return m->atoms[i]; }
  std::string Type(int i) const { return m->atoms[i].type; }
};

// The mode sets how far perception goes: plain atoms, rings, or atom types. A result of 1 means
// success, and the refused drawings below give negative codes.
Perceived Perceive(const StructureRecord& record, int mode) {
  Perceived p;
  p.result = yarbel::PerceiveRecord(&record, mode, p.m.get());
  return p;
}

// The same six-ring drawn two ways. Each entry holds two atom indexes and a bond type: 1 single, 2
// double, 3 triple, 4 aromatic.
const std::vector<Bond> kBenzeneKekule = {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}};
const std::vector<Bond> kBenzeneAromatic = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}};
// Naphthalene: atoms 0-5 one ring, 4-9 the other; 4 and 5 are the fusion atoms.
const std::vector<Bond> kNaphthalene = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4},
                                        {4, 6, 4}, {6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 5, 4}};

TEST(Conversion, LabelsAndPointsFollowTheRecord) {
  StructureRecord r = Draw({"", "D", "OH"}, {{0, 1, 1}, {0, 2, 1}});
  // Draw wrote two labels, since the empty string adds none, so labelCount is 2 and indexes the
  // next free entry. The count is raised only after the position and text are in place.
  r.labelX[r.labelCount] = 999;  // a label on no end point
  // Label texts lie in one flat buffer of fixed-width slots, so the third one starts at twice the
  // slot width.
  std::strcpy(r.labelText + r.labelCount * kStructureLabelSlot, "Br");
  ++r.labelCount;
  yarbel::StructureDrawing* d = yarbel::ConvertStructureRecord(&r);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->bonds.size(), 2u);
  EXPECT_EQ(d->bonds[1].type, 1);
  ASSERT_EQ(d->labels.size(), 3u);
  EXPECT_EQ(d->labels[0].text, "H");  // D becomes H
  // Points number the bond ends from 1 in drawing order. The two bonds run 0-1 and 0-2, so the
  // ends are atoms 0, 1, 0, 2: atom 1 is point 2 and atom 2 is point 4. The stray label matches no
  // end and gets 0.
  EXPECT_EQ(d->labels[0].point, 2);
  EXPECT_EQ(d->labels[1].text, "OH");
  EXPECT_EQ(d->labels[1].point, 4);
  EXPECT_EQ(d->labels[2].point, 0);
  // A drawing that was returned belongs to the caller and has to be released; the null results
  // below leave nothing to release.
  yarbel::ReleaseDrawing(d);

  StructureRecord empty{};
  EXPECT_EQ(yarbel::ConvertStructureRecord(&empty), nullptr);
  empty.bondEndCount = -8;  // damaged counts never index outside the record
  EXPECT_EQ(yarbel::ConvertStructureRecord(&empty), nullptr);
  StructureRecord huge = CarbonRing(6);
  huge.labelCount = 100000;
  huge.bondEndCount = 100000;
  d = yarbel::ConvertStructureRecord(&huge);
  ASSERT_NE(d, nullptr);
  // The record claims 100000 bond ends but the conversion still succeeds, so the count must be cut
  // to what a record can hold.
  EXPECT_LE(d->bonds.size(), 127u);
  yarbel::ReleaseDrawing(d);
}

TEST(Perception, AtomsHydrogensAndFormula) {
  // Ethanol labelled only on the oxygen.
  Perceived ethanol = Perceive(Draw({"", "", "OH"}, {{0, 1, 1}, {1, 2, 1}}), yarbel::kPlainAtoms);
  ASSERT_EQ(ethanol.result, 1);
  EXPECT_EQ(ethanol.m->atomCount, 3);
  EXPECT_STREQ(ethanol[2].symbol, "O");
  // Hydrogens fill carbon up to four bonds: the end carbon has one single bond and gets 3, the
  // middle one has two and gets 2. With the one on oxygen that makes the H6 of the formula, which
  // lists hydrogen first.
  EXPECT_EQ(ethanol[0].hydrogens, 3);
  EXPECT_EQ(ethanol[1].hydrogens, 2);
  EXPECT_EQ(ethanol[2].hydrogens, 1);
  EXPECT_STREQ(ethanol.m->formula, "H6C2O");
  // Type codes are two characters wide, so a one-letter code carries a trailing blank.
  EXPECT_EQ(ethanol.Type(2), "O ");

  // Ethane with an explicit hydrogen: folded into the carbon.
  Perceived ethane = Perceive(Draw({"", "", "H"}, {{0, 1, 1}, {0, 2, 1}}), yarbel::kPlainAtoms);
  ASSERT_EQ(ethane.result, 1);
  EXPECT_EQ(ethane.m->atomCount, 2);
  EXPECT_EQ(ethane.m->bondCount, 1);
  // The carbon has two bonds, one to carbon and one to the drawn hydrogen. That leaves 2 implied
  // hydrogens, and the folded one brings the count to 3, while the neighbour list keeps only the
  // other carbon.
  EXPECT_EQ(ethane[0].hydrogens, 3);
  EXPECT_EQ(ethane[0].neighbourCount, 1);
  EXPECT_STREQ(ethane.m->formula, "H6C2");

  // Aromatic and Kekule benzene give the same hydrogens; a pyrrole N with two aromatic bonds none.
  for (const auto& bonds : {kBenzeneKekule, kBenzeneAromatic}) {
    Perceived benzene = Perceive(Draw(std::vector<std::string>(6), bonds), yarbel::kPlainAtoms);
    ASSERT_EQ(benzene.result, 1);
    // In the Kekule drawing each carbon has a double and a single bond, 4 - 3 = 1. Two aromatic
    // bonds have to use up the same three valences.
    for (int a = 0; a < 6; ++a) EXPECT_EQ(benzene[a].hydrogens, 1);
    EXPECT_STREQ(benzene.m->formula, "H6C6");
  }
  Perceived pyrrole = Perceive(Draw({"N", "", "", "", ""}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}}),
                               yarbel::kPlainAtoms);
  ASSERT_EQ(pyrrole.result, 1);
  EXPECT_EQ(pyrrole[0].hydrogens, 0);

  // Phosphorus: one single bond 2 hydrogens, four single bonds 1.
  Perceived ph2 = Perceive(Draw({"", "P"}, {{0, 1, 1}}), yarbel::kPlainAtoms);
  // Phosphorus fills up to three bonds here, 3 - 1 = 2; with four bonds, below, it moves up to
  // five, 5 - 4 = 1.
  EXPECT_EQ(ph2[1].hydrogens, 2);
  Perceived p4 = Perceive(Draw({"P", "", "", "", ""}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}}), yarbel::kPlainAtoms);
  EXPECT_EQ(p4[0].hydrogens, 1);

  // Labels read in table order: SO2 is oxygen, Cl chlorine, COOH carbon.
  Perceived labels = Perceive(Draw({"", "SO2", "Cl", "COOH"}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}}), yarbel::kPlainAtoms);
  ASSERT_EQ(labels.result, 1);
  EXPECT_STREQ(labels[1].symbol, "O");
  EXPECT_STREQ(labels[2].symbol, "Cl");
  EXPECT_STREQ(labels[3].symbol, "C");
}

TEST(Perception, RefusedDrawings) {
  struct Case {
    const char* what;
    StructureRecord record;
    int result;
  };
  StructureRecord sameStart = Draw({"", ""}, {{0, 1, 1}});
  // Only x is copied, so the bond has zero length as long as both atoms also share their y.
  sameStart.pointX[1] = sameStart.pointX[0];
  StructureRecord apart = Draw({"", "", "", ""}, {{0, 1, 1}, {2, 3, 1}});
  apart.pointX[2] = apart.pointX[1] + 1;  // one unit from the first bond's end
  // The codes group the reasons: -10 for labels and for the table limits further down, -11 for
  // drawings that are not one connected piece or start with an empty bond, -14 for a bond type
  // without an atom type, and -3 for the ring size.
  const Case cases[] = {
      {"charged label", Draw({"", "N+"}, {{0, 1, 1}}), -10},
      {"label x", Draw({"", "x"}, {{0, 1, 1}}), -10},
      {"dotted label", Draw({"", "Na.Cl"}, {{0, 1, 1}}), -10},
      {"salt in two parts", Draw({"", "", "", ""}, {{0, 1, 1}, {2, 3, 1}}), -11},
      {"end points one unit apart", apart, -11},
      {"first bond of zero length", sameStart, -11},
      {"type 5 bond cannot be typed", Draw({"", "", ""}, {{0, 1, 5}, {1, 2, 1}}), -14},
      {"40-atom ring", CarbonRing(40), -3},
  };
  for (const Case& c : cases) {
    // The fullest mode is used so that the cases refused while rings or types are worked out are
    // reached as well.
    EXPECT_EQ(Perceive(c.record, yarbel::kWithTypes).result, c.result) << c.what;
  }
  // More distinct end points than the atom table holds: refused, not written past it.
  std::vector<Bond> chain;
  // The 126 bonds share no atom, which gives 252 distinct end points. The drawing is also in 126
  // pieces, so -10 instead of -11 shows that the table limit is met before connectivity is judged.
  for (int i = 0; i < 126; ++i) chain.push_back({2 * i, 2 * i + 1, 1});
  StructureRecord many = Draw(std::vector<std::string>(252), chain);
  EXPECT_EQ(Perceive(many, yarbel::kPlainAtoms).result, -10);
  // 26 neighbours on one atom.
  std::vector<Bond> star;
  // The star has only 27 atoms, fewer than the 41-atom ring that is accepted below, so the
  // neighbour limit is what refuses it.
  for (int i = 1; i <= 26; ++i) star.push_back({0, i, 1});
  EXPECT_EQ(Perceive(Draw(std::vector<std::string>(27), star), yarbel::kPlainAtoms).result, -10);
}

TEST(Rings, CountsSizesAndSystems) {
  Perceived benzene = Perceive(Draw(std::vector<std::string>(6), kBenzeneKekule), yarbel::kWithRings);
  ASSERT_EQ(benzene.result, 1);
  EXPECT_EQ(benzene.m->ringCount, 1);
  EXPECT_EQ(benzene.m->ringSystemCount, 1);
  for (int a = 0; a < 6; ++a) {
    // An atom carries the size of its smallest ring and the number of its ring system, counted
    // from 1; 0 stands for no ring.
    EXPECT_EQ(benzene[a].ringSize, 6);
    EXPECT_EQ(benzene[a].ringSystem, 1);
  }
  Perceived naphthalene = Perceive(Draw(std::vector<std::string>(10), kNaphthalene), yarbel::kWithRings);
  ASSERT_EQ(naphthalene.result, 1);
  EXPECT_EQ(naphthalene.m->ringCount, 3);  // two six-rings and the ten-ring around them
  EXPECT_EQ(naphthalene.m->ringSystemCount, 1);
  // Each atom also lies on the ten-ring, so a size of 6 shows that the smallest ring wins.
  for (int a = 0; a < 10; ++a) EXPECT_EQ(naphthalene[a].ringSize, 6) << a;

  // Bicyclohexyl: two systems; the bridge bond's atoms 0 and 6.
  std::vector<Bond> bicyclohexyl = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}, {0, 6, 1},
                                    {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 10, 1}, {10, 11, 1}, {11, 6, 1}};
  Perceived two = Perceive(Draw(std::vector<std::string>(12), bicyclohexyl), yarbel::kWithRings);
  ASSERT_EQ(two.result, 1);
  EXPECT_EQ(two.m->ringSystemCount, 2);
  EXPECT_NE(two[0].ringSystem, two[6].ringSystem);
  // The numbers differ and add up to 3, so they are 1 and 2; which ring gets which is left open.
  EXPECT_EQ(two[0].ringSystem + two[6].ringSystem, 3);

  // Chain on a ring: chain atoms have no ring. A 41-ring is not stored: no ring at all.
  Perceived toluene = Perceive(Draw(std::vector<std::string>(7), {{6, 0, 1}, {0, 1, 2}, {1, 2, 1}, {2, 3, 2},
                                                                  {3, 4, 1}, {4, 5, 2}, {5, 0, 1}}),
                               yarbel::kWithRings);
  ASSERT_EQ(toluene.result, 1);
  EXPECT_EQ(toluene[0].ringSize, 0);  // atom 0 is the methyl carbon (first end point)
  // Atoms are numbered by first appearance among the bond ends, not by their index in the drawing.
  // The first bond is {6, 0}, so drawn atom 6 becomes atom 0 and drawn atom 0 becomes atom 1, the
  // ring carbon beside the methyl.
  EXPECT_EQ(toluene[1].ringSize, 6);
  Perceived big = Perceive(CarbonRing(41), yarbel::kWithRings);
  ASSERT_EQ(big.result, 1);
  // An oversized ring is no error in this mode: perception succeeds and the atoms simply count as
  // chain atoms.
  EXPECT_EQ(big.m->ringCount, 0);
  EXPECT_EQ(big[20].ringSize, 0);
  Perceived ring39 = Perceive(CarbonRing(39), yarbel::kWithRings);
  ASSERT_EQ(ring39.result, 1);
  EXPECT_EQ(ring39[0].ringSize, 39);

  // Spiro[4.5]decane: two rings sharing one atom form one system; that atom's smallest ring is 5.
  Perceived spiro = Perceive(Draw(std::vector<std::string>(10), {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 0, 1},
                                                                 {0, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1},
                                                                 {9, 0, 1}}),
                             yarbel::kWithRings);
  ASSERT_EQ(spiro.result, 1);
  EXPECT_EQ(spiro.m->ringSystemCount, 1);
  // Atom 0 lies on the five-ring 0-4 and on the six-ring 0, 5-9, and takes the smaller size; atom
  // 6 lies on the six-ring only.
  EXPECT_EQ(spiro[0].ringSize, 5);
  EXPECT_EQ(spiro[6].ringSize, 6);
}

TEST(AtomTypes, CodesOfTheTypicalGroups) {
  struct Case {
    const char* what;
    StructureRecord record;
    // Counted after compaction, when atoms absorbed into a neighbour's code are gone. Dimethyl
    // sulfone is drawn with five atoms and keeps three, both oxygens having gone into So, while
    // the phosphine oxide keeps its oxygen.
    int atomCount;
    std::vector<std::string> types;  // the codes after compaction, in atom order
  };
  // Aromatic codes depend on the drawn bond type: benzene with type 4 bonds gives CB, with
  // alternating bonds CD. Six-rings take the upper-case second letter, the five- and seven-rings
  // here the lower-case one, and F or f marks fusion atoms.
  const Case cases[] = {
      {"acetone", Draw({"", "", "O", ""}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}), 3, {"C ", "CO", "C "}},
      {"benzene", Draw(std::vector<std::string>(6), kBenzeneAromatic), 6, {"CB", "CB", "CB", "CB", "CB", "CB"}},
      {"benzene drawn Kekule", Draw(std::vector<std::string>(6), kBenzeneKekule), 6, {"CD", "CD", "CD", "CD", "CD", "CD"}},
      {"naphthalene", Draw(std::vector<std::string>(10), kNaphthalene), 10,
       {"CB", "CB", "CB", "CB", "CF", "CF", "CB", "CB", "CB", "CB"}},
      // Azulene: 5-ring 0-4, 7-ring through the fusion bond 3-4.
      {"azulene", Draw(std::vector<std::string>(10), {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}, {3, 5, 4},
                                                       {5, 6, 4}, {6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 4, 4}}),
       10, {"Cb", "Cb", "Cb", "Cf", "Cf", "Cb", "Cb", "Cb", "Cb", "Cb"}},
      {"pyridine", Draw({"N", "", "", "", "", ""}, kBenzeneAromatic), 6, {"NB", "CB", "CB", "CB", "CB", "CB"}},
      {"pyrrole", Draw({"NH", "", "", "", ""}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}}), 5,
       {"Nb", "Cb", "Cb", "Cb", "Cb"}},
      {"nitromethane", Draw({"", "N", "O", "O"}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 2}}), 2, {"C ", "No"}},
      {"nitrosomethane", Draw({"", "N", "O"}, {{0, 1, 1}, {1, 2, 2}}), 2, {"C ", "NO"}},
      {"acetonitrile", Draw({"", "", "N"}, {{0, 1, 1}, {1, 2, 3}}), 2, {"C ", "CN"}},
      {"acetaldoxime", Draw({"", "", "N", "OH"}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}}), 4, {"C ", "CD", "NI", "O "}},
      {"dimethyl sulfone", Draw({"", "S", "", "O", "O"}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 2}, {1, 4, 2}}), 3,
       {"C ", "So", "C "}},
      {"dimethyl sulfoxide", Draw({"", "S", "", "O"}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 2}}), 3, {"C ", "SO", "C "}},
      {"trimethylphosphine oxide", Draw({"P", "", "", "", "O"}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 2}}), 5,
       {"P ", "C ", "C ", "C ", "O "}},
      {"acetic acid", Draw({"", "", "O", "OH"}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}), 3, {"C ", "CO", "O "}},
      {"thioacetone", Draw({"", "", "S", ""}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}), 3, {"C ", "CS", "C "}},
      {"azomethane", Draw({"", "N", "N", ""}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}}), 4, {"C ", "NA", "NA", "C "}},
      {"propyne", Draw({"", "", ""}, {{0, 1, 1}, {1, 2, 3}}), 3, {"C ", "CT", "CT"}},
      {"allene", Draw({"", "", ""}, {{0, 1, 2}, {1, 2, 2}}), 3, {"CD", "CA", "CD"}},
      {"chloromethane", Draw({"", "Cl"}, {{0, 1, 1}}), 2, {"C ", "Cl"}},
  };
  for (const Case& c : cases) {
    Perceived p = Perceive(c.record, yarbel::kWithTypes);
    ASSERT_EQ(p.result, 1) << c.what;
    // The loop below indexes both lists up to atomCount, so a wrong count has to stop the test
    // here, and each case needs exactly that many types.
    ASSERT_EQ(p.m->atomCount, c.atomCount) << c.what;
    for (int a = 0; a < c.atomCount; ++a) EXPECT_EQ(p.Type(a), c.types[a]) << c.what << " atom " << a;
  }
  // A terminal =PH on nitrogen is absorbed but keeps its hydrogen, so it stays, unbonded.
  Perceived np = Perceive(Draw({"", "N", "PH"}, {{0, 1, 1}, {1, 2, 2}}), yarbel::kWithTypes);
  ASSERT_EQ(np.result, 1);
  EXPECT_EQ(np.m->atomCount, 3);
  EXPECT_EQ(np.Type(1), "NP");
  EXPECT_EQ(np[2].neighbourCount, 0);
  // Acetone after compaction: neighbour indexes follow the renumbering.
  Perceived acetone = Perceive(Draw({"", "", "O", ""}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}), yarbel::kWithTypes);
  // The oxygen, atom 2 as drawn, is absorbed into the CO carbon, so the second methyl moves from
  // index 3 to 2 and the carbon's neighbours have to read 0 and 2.
  ASSERT_EQ(acetone[1].neighbourCount, 2);
  EXPECT_EQ(acetone[1].neighbours[0], 0);
  EXPECT_EQ(acetone[1].neighbours[1], 2);
}

}  // namespace
