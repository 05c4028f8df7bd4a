// Perception of drawn structures: label parsing, valences and the structure formula, and
// the Kekulé assignment, ring perception and record preparation on small drawings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brenzik/chem/structure_atoms.h"
#include "brenzik/chem/structure_rings.h"
#include "brenzik/testing/drawn_structure.h"

namespace {

using brenzik::AtomWorkRecord;
using brenzik_test::Atom;
using brenzik_test::Bond;
using brenzik_test::Draw;
using brenzik_test::Hexagon;

// Runs small drawings, made by Draw from atoms and bonds, through perception and compares the
// results with known chemistry. Build turns a record into atom work records, which
// BuildStructureFormula then sums up; it cuts its zeroed buffer to the returned count, but leaves
// it at full length when n is negative, so n has to be checked before the atoms are used. Prepare
// runs the whole preparation on a copy of a record, and Types reads the bond codes from the
// result. Labels are also tested alone, as text.
std::vector<AtomWorkRecord> Build(const StructureRecord& r, int& n) {
  std::vector<AtomWorkRecord> atoms(static_cast<size_t>(std::max(1, r.pointCount)));
  std::memset(atoms.data(), 0, atoms.size() * sizeof(AtomWorkRecord));
  n = brenzik::BuildAtomWorkRecords(r, atoms, 1);
  if (n >= 0) atoms.resize(static_cast<size_t>(n));
  return atoms;
}

// With keep 0, hydrogens and charge leave the text; with keep 1, "NH2" stays whole. "H2" has no
// other atom to carry its hydrogens and remains text, and so does a label made only of a sign or
// dots, though its charge or radical is still reported. A charge may be a repeated sign, "++" for
// 2, or a sign with a number, "-2". The radical codes are 1 for ":", 2 for "." and 3 for "..".
TEST(AtomLabels, Parse) {
  const struct {
    const char* in;
    int keep;
    const char* text;
    int hydrogens, charge, radical;
  } cases[] = {
      {"NH2", 0, "N", 2, 0, 0},   {"CH3", 0, "C", 3, 0, 0},  {"NH3+", 0, "N", 3, 1, 0}, {"O-", 0, "O", 0, -1, 0},
      {"SO3-2", 0, "SO3", 0, -2, 0}, {"H2", 0, "H2", 0, 0, 0}, {"Hg", 0, "Hg", 0, 0, 0}, {"NH2", 1, "NH2", 0, 0, 0},
      {".", 0, ".", 0, 0, 2},     {"C..", 0, "C", 0, 0, 3},  {":", 0, ":", 0, 0, 1},   {"C:", 0, "C", 0, 0, 1},
      {"+", 0, "+", 0, 1, 0},     {"N++", 0, "N", 0, 2, 0},  {"C^.", 0, "C", 0, 0, 2},  {"", 0, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    brenzik::LabelParse p;
    EXPECT_EQ(brenzik::ParseAtomLabel(c.keep, c.in, 20, p), 0);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.hydrogens, c.hydrogens);
    EXPECT_EQ(p.charge, c.charge);
    EXPECT_EQ(p.radical, c.radical);
  }
  // A capacity of 4 yields only three characters, and the return value 8 is the length of the
  // whole input, so a caller can tell that the text was cut.
  brenzik::LabelParse p;
  EXPECT_EQ(brenzik::ParseAtomLabel(1, "CH2CH2OH", 4, p), 8);  // does not fit: input length
  EXPECT_EQ(p.text, "CH2");

  brenzik::LabelElement entries[6];
  int flags = 0;
  // The entries do not follow the text: the hydrogens, with count 3, come after Cl.
  ASSERT_EQ(brenzik::ParseLabelElements("CH3Cl", entries, 6, flags), 3);
  // The symbols are read with an explicit length, so the test does not rely on a terminator.
  EXPECT_EQ(std::string(entries[0].symbol, 1), "C");
  EXPECT_EQ(std::string(entries[1].symbol, 2), "Cl");
  EXPECT_EQ(entries[2].count, 3);
  EXPECT_EQ(flags, 0);
  // An unknown character is reported through flags while the elements before it are still
  // returned; a bracket refuses the label with -1.
  EXPECT_EQ(brenzik::ParseLabelElements("NaCl?", entries, 6, flags), 2);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(brenzik::ParseLabelElements("C(O)", entries, 6, flags), -1);

  // The 2 after the plus signs goes with them as part of the charge, whereas the 3 of NH3 stands
  // before a sign and stays.
  std::string text = "NH3++2O--";
  EXPECT_EQ(brenzik::StripChargeSigns(text), 2);
  EXPECT_EQ(text, "NH3O");
}

// Carbon and hydrogen come first and the rest follows by alphabet; without carbon everything is
// alphabetical, hence "ClH". Open valences are filled with hydrogens: ethanol has 3 + 2 on its
// carbons and 1 in OH, together 6. Charges steer the hydrogen count but are not printed. Result 1
// stands for a bonded label that is no single atom, -2 for a formula that does not fit.
TEST(StructureFormula, Drawings) {
  const auto ring = Hexagon(100, 100);
  const struct {
    const char* name;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    int size;
    int result;
    const char* formula;
  } cases[] = {
      {"benzene", ring, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}}, 64, 0, "C6H6"},
      {"ethanol", {{0, 0}, {20, 0}, {40, 0, "OH"}}, {{0, 1, 1}, {1, 2, 1}}, 64, 0, "C2H6O"},
      {"hydrogen chloride", {{0, 0, "H"}, {20, 0, "Cl"}}, {{0, 1, 1}}, 64, 0, "ClH"},
      {"acetonitrile", {{0, 0}, {20, 0}, {40, 0, "N"}}, {{0, 1, 1}, {1, 2, 3}}, 64, 0, "C2H3N"},
      {"propane drawn with CH3", {{0, 0}, {20, 0}, {40, 0, "CH3"}}, {{0, 1, 1}, {1, 2, 1}}, 64, 0, "C3H8"},
      {"tetramethylammonium", {{0, 0, "N+"}, {20, 0}, {-20, 0}, {0, 20}, {0, -20}},
       {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}}, 64, 0, "C4H12N"},
      {"methoxide", {{0, 0}, {20, 0, "O-"}}, {{0, 1, 1}}, 64, 0, "CH3O"},
      {"carbon monoxide", {{0, 0}, {20, 0, "O"}}, {{0, 1, 3}}, 64, 0, "CO"},
      {"salt and methane as points", {{0, 0, "Na+"}, {40, 0, "CH4"}}, {}, 64, 0, "CH4Na"},
      {"deuterated water", {{0, 0, "D"}, {20, 0, "O"}, {40, 0, "D"}}, {{0, 1, 1}, {1, 2, 1}}, 64, 0, "D2O"},
      {"bonded COOH", {{0, 0}, {20, 0, "COOH"}}, {{0, 1, 1}}, 64, 1, ""},
      {"three-byte buffer", ring, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}}, 3, -2, ""},
      {"unknown atom", {{0, 0}, {20, 0, "?"}}, {{0, 1, 1}}, 64, 0, "CH2"},  // "?" takes a hydrogen's place
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StructureRecord r = Draw(c.atoms, c.bonds);
    int n = 0;
    const auto atoms = Build(r, n);
    ASSERT_GE(n, 0);
    // The old text makes sure that a failing call empties the formula instead of leaving it as it
    // was.
    std::string formula = "old";
    EXPECT_EQ(brenzik::BuildStructureFormula(formula, c.size, atoms), c.result);
    EXPECT_EQ(formula, c.formula);
  }
}

// A mark of 0 leaves the hydrogens to the ordinary valence rules. The marks 4 on N+ and 1 on O-
// equal the number of bonds drawn there, which leaves no room for hydrogens.
TEST(ValenceMarks, TellingAtoms) {
  int n = 0;
  // CH3 at the end of a chain keeps C with three written hydrogens; hydrogens by the rules.
  auto atoms = Build(Draw({{0, 0}, {20, 0}, {40, 0, "CH3"}}, {{0, 1, 1}, {1, 2, 1}}), n);
  // Stops the test before atoms are indexed that may not exist.
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(atoms[2].label, "C");
  EXPECT_EQ(atoms[2].labelHydrogens, 3);
  EXPECT_EQ(atoms[2].valenceMark, 0);
  // N+ with four single bonds; O- with one.
  atoms = Build(Draw({{0, 0, "N+"}, {20, 0}, {-20, 0}, {0, 20}, {0, -20, "O-"}}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}}), n);
  EXPECT_EQ(atoms[0].valenceMark, 4);
  EXPECT_EQ(atoms[4].valenceMark, 1);
  EXPECT_EQ(atoms[4].charge, -1);
  // Hg is no hydrogen; H alone as a point stays the text H; an atom without bonds is 15.
  atoms = Build(Draw({{0, 0, "Hg"}, {20, 0}, {60, 0, "H"}}, {{0, 1, 1}}), n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(atoms[0].label, "Hg");
  EXPECT_EQ(atoms[0].labelHydrogens, 0);
  EXPECT_STREQ(atoms[2].label, "H");
  EXPECT_EQ(atoms[2].valenceMark, brenzik::kValenceMarkNoBonds);
  // Two different labels on one atom: the second text wins, the mark follows the rules.
  StructureRecord r = Draw({{0, 0, "N"}, {20, 0}}, {{0, 1, 1}});
  // Draw gives an atom one label at most, so the second is put into the record by hand. Slot 1 is
  // free because the unlabelled carbon takes none, and labelCount has to be raised to 2 for it to
  // count.
  r.labelPoint[1] = 0;
  r.labelX[1] = 0;
  brenzik::SetRecordLabel(r, 1, "NH3+");
  r.labelCount = 2;
  atoms = Build(r, n);
  EXPECT_STREQ(atoms[0].label, "N");
  EXPECT_EQ(atoms[0].charge, 1);
  // More than 19 neighbours is refused.
  std::vector<Atom> star = {{0, 0}};
  std::vector<Bond> bonds;
  // Twenty neighbours around atom 0, one more than the limit.
  for (int i = 1; i <= 20; ++i) {
    star.push_back({i * 20, 40});
    bonds.push_back({0, i, 1});
  }
  Build(Draw(star, bonds), n);
  EXPECT_EQ(n, -1);
}

// What one preparation leaves behind: its return code, the changed copy of the record and the
// formula.
struct Prepared {
  int result;
  StructureRecord record;
  std::string formula;
};

// The record is changed in place, so the call works on the copy in p; the caller's drawing stays
// as it was and can be prepared again with other options. The 64 is the capacity for the formula.
Prepared Prepare(const StructureRecord& in, int convertNitro = 1, unsigned flags = brenzik::kPrepareNormalizeLabels) {
  Prepared p{0, in, ""};
  p.result = brenzik::PrepareStructureRecord(&p.record, convertNitro, flags, p.formula, 64);
  return p;
}

// bondEndCount counts two ends per bond, hence the half. The codes are one less than the orders
// given to Draw: 0 for single, 1 for double, 3 for aromatic.
std::vector<int> Types(const StructureRecord& r) {
  return std::vector<int>(r.bondType, r.bondType + r.bondEndCount / 2);
}

// Whether drawn with alternating or aromatic bonds, a benzenoid ring ends with all its bonds as
// type 3 and one ring entry at its centre. The formulas also show that hydrogens are counted
// correctly from aromatic input.
TEST(RingPerception, Benzenoids) {
  const std::vector<Bond> kekule = {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}};
  const std::vector<Bond> aromatic = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}};
  for (const auto& bonds : {kekule, aromatic}) {
    const Prepared p = Prepare(Draw(Hexagon(101, -50), bonds));
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.formula, "C6H6");
    EXPECT_EQ(Types(p.record), std::vector<int>(6, 3));
    ASSERT_EQ(int{p.record.ringCount}, 1);
    // Half the divisor is added to round the mean, and for a negative sum this is done without the
    // sign. Adding 3 to -300 directly would give -297 / 6 = -49 instead of -50.
    EXPECT_EQ(int{p.record.ringX[0]}, 101);   // (606 + 3) / 6
    EXPECT_EQ(int{p.record.ringY[0]}, -50);   // -((3 + 300) / 6)
  }
  // Toluene with aromatic bonds and an odd centre sum: the rounded mean.
  auto atoms = Hexagon(0, 0);
  atoms[1].x = 18;
  // The methyl carbon is atom 6, outside the ring: it does not enter the centre, and its bond
  // keeps type 0 while the six ring bonds become 3.
  atoms.push_back({34, -20});
  const Prepared toluene = Prepare(Draw(atoms, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}, {1, 6, 1}}));
  ASSERT_EQ(toluene.result, 0);
  EXPECT_EQ(toluene.formula, "C7H8");
  EXPECT_EQ(int{toluene.record.ringX[0]}, 0);  // (1 + 3) / 6
  EXPECT_EQ(Types(toluene.record), (std::vector<int>{3, 3, 3, 3, 3, 3, 0}));

  // Naphthalene in a Kekulé form whose right ring does not alternate by itself.
  std::vector<Atom> naph = Hexagon(0, 0);
  // Atoms 1 and 2 belong to both rings, so only four more are added.
  for (const Atom& a : std::vector<Atom>{{34, -20}, {51, -10}, {51, 10}, {34, 20}}) naph.push_back(a);
  // The right ring holds just two double bonds, 6=7 and 8=9, as atoms 1 and 2 have theirs in the
  // left ring. It can only be recognised by shifting double bonds or through its neighbour. The
  // shared bond counts once, so 6 + 6 - 1 = 11 bonds become type 3.
  const Prepared n = Prepare(Draw(naph, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}, {1, 6, 1},
                                         {6, 7, 2}, {7, 8, 1}, {8, 9, 2}, {9, 2, 1}}));
  ASSERT_EQ(n.result, 0);
  EXPECT_EQ(n.formula, "C10H8");
  EXPECT_EQ(Types(n.record), std::vector<int>(11, 3));
  EXPECT_EQ(int{n.record.ringCount}, 2);

  // Borazine: alternating B and N, alternating bonds.
  std::vector<Atom> bn = Hexagon(0, 0);
  // Even atoms are NH and odd ones BH, so each ring bond joins unlike atoms; the ring need not
  // contain carbon.
  for (size_t i = 0; i < bn.size(); ++i) bn[i].label = i % 2 ? "BH" : "NH";
  const Prepared b = Prepare(Draw(bn, kekule));
  ASSERT_EQ(b.result, 0);
  EXPECT_EQ(b.formula, "B3H6N3");
  EXPECT_EQ(Types(b.record), std::vector<int>(6, 3));
  EXPECT_EQ(int{b.record.ringCount}, 1);
}

// Conjugation alone is not enough: these drawings keep their single and double bonds exactly as
// drawn and get no ring entry, while the formula is still found.
TEST(RingPerception, RingsThatStayKekule) {
  // Azulene: the ten-membered perimeter is conjugated but tied to no six-ring.
  const std::vector<Atom> azulene = {{0, 0}, {-10, 20}, {0, 40}, {20, 40}, {25, 20}, {45, 10},
                                     {60, 25}, {60, 50}, {40, 65}, {15, 60}};
  // The last bond, 4-0, divides the ten-membered perimeter into a five-ring (0 to 4) and a
  // seven-ring (4 to 9 and 0).
  const std::vector<Bond> bonds = {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1},
                                   {6, 7, 2}, {7, 8, 1}, {8, 9, 2}, {9, 0, 1}, {4, 0, 1}};
  Prepared p = Prepare(Draw(azulene, bonds));
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.formula, "C10H8");
  EXPECT_EQ(Types(p.record), (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(int{p.record.ringCount}, 0);

  // Cyclooctatetraene: eight-membered without a chord.
  std::vector<Atom> cot;
  // Eight points on a circle of radius 40, spaced by 0.785, about an eighth of a turn.
  for (int i = 0; i < 8; ++i) cot.push_back({static_cast<int>(40 * std::cos(i * 0.785)), static_cast<int>(40 * std::sin(i * 0.785))});
  std::vector<Bond> cotBonds;
  // The modulo closes the ring from atom 7 back to 0; even bonds are double.
  for (int i = 0; i < 8; ++i) cotBonds.push_back({i, (i + 1) % 8, i % 2 ? 1 : 2});
  p = Prepare(Draw(cot, cotBonds));
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.formula, "C8H8");
  EXPECT_EQ(Types(p.record), (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(int{p.record.ringCount}, 0);
}

TEST(RecordPreparation, NitroEmptyAndFailures) {
  // Nitromethane drawn charge-separated: one N-O bond becomes double, charges and signs go.
  const StructureRecord nitro = Draw({{0, 0}, {20, 0, "N+"}, {30, 17, "O"}, {30, -17, "O-"}}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}});
  // Flags 0 keep label normalisation out, so any change in the texts comes from the nitro
  // conversion alone.
  Prepared p = Prepare(nitro, 1, 0);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.formula, "CH3NO2");
  EXPECT_EQ(Types(p.record), (std::vector<int>{0, 1, 1}));
  // The index counts labels, not atoms. The carbon has none, so 0 is the nitrogen, 1 the first
  // oxygen and 2 the one drawn with a minus.
  EXPECT_EQ(brenzik::RecordLabel(p.record, 0), "N");
  EXPECT_EQ(brenzik::RecordLabel(p.record, 2), "O");
  p = Prepare(nitro, 0, 0);
  EXPECT_EQ(Types(p.record), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(brenzik::RecordLabel(p.record, 0), "N+");
  // Label normalisation takes the signs out of the texts whatever the conversion did.
  p = Prepare(nitro, 0, brenzik::kPrepareNormalizeLabels);
  EXPECT_EQ(brenzik::RecordLabel(p.record, 2), "O");
  // The input here is the record that the previous call has already normalised; its formula must
  // come out the same although the signs are gone from the texts.
  EXPECT_EQ(brenzik::PrepareStructureRecord(&p.record, 0, brenzik::kPrepareOnlyFormula, p.formula, 64), 0);
  EXPECT_EQ(p.formula, "CH3NO2");

  // An empty record: nothing found, the ring count set to 0.
  StructureRecord empty;
  std::memset(&empty, 0, sizeof empty);
  // A stale value, so that the 0 checked below must have been written by the call.
  empty.ringCount = 5;
  p = Prepare(empty);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(int{p.record.ringCount}, 0);

  // Pyrrole with aromatic bonds and a neutral NH has no Kekulé form: -1, record unchanged.
  std::vector<Atom> pyrrole = {{0, -20, "NH"}, {19, -6}, {12, 16}, {-12, 16}, {-19, -6}};
  const StructureRecord in = Draw(pyrrole, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}});
  p = Prepare(in);
  EXPECT_EQ(p.result, -1);
  // Type 3 is the drawn aromatic order 4 as Draw stored it, not a ring that was recognised.
  EXPECT_EQ(Types(p.record), std::vector<int>(5, 3));
  EXPECT_EQ(brenzik::PrepareStructureRecord(nullptr, 1, 1, p.formula, 64), -1);

  // Damaged counts are bounded, never followed.
  StructureRecord damaged = nitro;
  // One count is negative and two are far too large. Only the lower bound of the result is
  // checked, since the point is that the call returns at all. Types takes bondEndCount as it finds
  // it and is therefore not used on this record.
  damaged.pointCount = 100000;
  damaged.bondEndCount = -7;
  damaged.labelCount = 9999;
  p = Prepare(damaged);
  EXPECT_GE(p.result, -1);
}

}  // namespace
