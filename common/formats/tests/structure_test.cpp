// Molfiles into the structure drawing record: point order, labels, scale, limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "common/formats/aromatic_bonds.h"
#include "common/formats/molfile_grammar.h"
#include "common/formats/molfile_structure.h"
#include "platform/testing/test_support.h"

namespace formats {
namespace {

using testing_support::V;

// Fields stand in brace order, so {0, 0, "N", 3} sets the charge code. That is the molfile's code,
// not the charge itself: code 3 means +1, as the "N+" and "Na+" labels below show. A mass
// difference of 1 on "H" gives deuterium.
struct Atom {
  double x, y;
  const char* symbol;
  int chargeCode = 0;
  int massDiff = 0;
};
// `a` and `b` are atom numbers counted from 1, as in the molfile. Type 1 is single, 2 double and 4
// aromatic; stereo 1 is a wedge.
struct Bond {
  int a, b, type, stereo = 0;
};

// Builds the lines of a V2000 molfile: three header lines, the counts line, one line per atom, one
// per bond, the property lines and "M  END". Counts therefore sit at index 3 and atom k at index 3
// + k, which the tests that damage single lines rely on.
std::vector<std::string> Molfile(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds,
                                 const std::vector<std::string>& properties = {}) {
  std::vector<std::string> lines = {"name", "  test", ""};
  char buf[128];
  // The columns are fixed: 2 atoms and 1 bond begin the line as "  2  1". The widths must stay as
  // they are, since fields are found by position and not by separators.
  std::snprintf(buf, sizeof buf, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000", atoms.size(), bonds.size());
  lines.push_back(buf);
  for (const auto& a : atoms) {
    // Coordinates take ten columns with four decimals, so 1.5 becomes "    1.5000"; z is 0
    // throughout. The symbol is padded to three columns, which keeps the mass difference and
    // charge code in their places for one-letter and two-letter elements alike.
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0  0  0  0  0  0  0  0  0", a.x, a.y, 0.0, a.symbol,
                  a.massDiff, a.chargeCode);
    lines.push_back(buf);
  }
  for (const auto& b : bonds) {
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%3d", b.a, b.b, b.type, b.stereo);
    lines.push_back(buf);
  }
  for (const auto& p : properties) lines.push_back(p);
  lines.push_back("M  END");
  return lines;
}

// Label i occupies the six bytes from 6 * i of one flat array. Taking exactly six bytes first and
// then cutting at the first NUL handles both short labels and one that fills its slot with no
// terminator.
std::vector<std::string> Labels(const StructureRecord& r) {
  std::vector<std::string> out;
  for (int i = 0; i < r.labelCount; ++i) out.emplace_back(std::string(r.labelText + 6 * i, 6).c_str());
  return out;
}

// Parses and converts in one go. A parse failure is reported but does not stop the function, and a
// refused conversion is left to the caller, who gets the reason in `error` (empty on success). The
// record starts zeroed, so a test can check that a refusal left it empty.
StructureRecord Convert(const std::vector<std::string>& lines, std::string* error = nullptr) {
  ParsedMolecule mol;
  std::string why;
  StructureRecord r{};
  EXPECT_TRUE(ParseMolfile(lines, mol, why)) << why;
  const bool ok = MoleculeToStructure(mol, r, why);
  if (error) *error = ok ? "" : why;
  return r;
}

using L = std::vector<std::string>;

TEST(MolfileStructure, LabelsFollowElementHydrogensRadicalAndCharge) {
  struct Case {
    const char* title;
    std::vector<std::string> mol;
    L labels;
  };
  // Hydrogens fill up what the bonds leave free. In the sulfur case two double bonds and one
  // single make 5, the lowest valence that fits is 6, and one hydrogen remains: "SH". In the
  // radical case carbon has 4, less one bond and one for the radical, hence "CH2.". A property
  // line gives its entry count, then pairs of atom number and value, so "M  ISO  1   3   3" sets
  // atom 3 to mass 3, tritium.
  const std::vector<Case> cases = {
      {"methanol: the oxygen carries its hydrogen, the carbon has no label",
       Molfile({{0, 0, "C"}, {1.5, 0, "O"}}, {{1, 2, 1}}), {"OH"}},
      {"a lone carbon is labelled with its hydrogens", Molfile({{0, 0, "C"}}, {}), {"CH4"}},
      {"ammonium: N+ with four bonds", Molfile({{0, 0, "N", 3}, {1, 0, "C"}, {-1, 0, "C"}, {0, 1, "C"}, {0, -1, "C"}},
                                               {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}),
       {"N+"}},
      {"charge and radical from property lines override the atom block",
       Molfile({{0, 0, "C"}, {1.5, 0, "O"}}, {{1, 2, 1}}, {"M  CHG  1   2  -1", "M  RAD  1   1   2"}), {"CH2.", "O-"}},
      {"deuterium and tritium", Molfile({{0, 0, "C"}, {1, 0, "H", 0, 1}, {-1, 0, "H"}}, {{1, 2, 1}, {1, 3, 1}},
                                        {"M  ISO  1   3   3"}),
       {"D", "T"}},
      {"pyridine with aromatic bonds: only the nitrogen is labelled, without hydrogen",
       Molfile({{0, 1, "N"}, {0.87, 0.5, "C"}, {0.87, -0.5, "C"}, {0, -1, "C"}, {-0.87, -0.5, "C"}, {-0.87, 0.5, "C"}},
               {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}}),
       {"N"}},
      {"sulfur and chlorine take their lowest fitting valence",
       Molfile({{0, 0, "S"}, {1, 0, "O"}, {-1, 0, "O"}, {0, 1, "Cl"}}, {{1, 2, 2}, {1, 3, 2}, {1, 4, 1}}),
       {"SH", "O", "O", "Cl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const StructureRecord r = Convert(c.mol);
    EXPECT_EQ(Labels(r), c.labels);
  }
}

TEST(MolfileStructure, BondsArePointPairsThenLoneAtomsScaledAndTurned) {
  // Ethanol plus a sodium ion: two bonds, then the lone atom.
  const auto mol = Molfile({{0, 0, "C"}, {1.5, 0, "C"}, {2.25, 1.3, "O"}, {5, 5, "Na", 3}},
                           {{1, 2, 1}, {2, 3, 1, 1}});
  const StructureRecord r = Convert(mol);
  // Two bonds give four end points, and the sodium adds the fifth. The middle carbon is stored
  // twice, as point 1 and as point 2, because each bond keeps its own pair.
  EXPECT_EQ(V(r.bondEndCount), 4);
  EXPECT_EQ(V(r.pointCount), 5);
  // Average bond length 1.5 becomes 20 units; y grows downwards from the topmost atom.
  EXPECT_EQ(V(r.pointX[0]), 0);
  EXPECT_EQ(V(r.pointX[1]), 20);
  EXPECT_EQ(V(r.pointX[2]), 20);   // bond 2 starts where bond 1 ended
  // The sodium at y = 5 is the topmost atom and becomes 0. The oxygen at 1.3 lies 3.7 below it,
  // and 3.7 * 20 / 1.5 = 49.3 rounds to 49.
  EXPECT_EQ(V(r.pointY[3]), std::lround((5 - 1.3) * 20 / 1.5));
  EXPECT_EQ(V(r.pointY[0]), std::lround(5 * 20 / 1.5));
  EXPECT_EQ(V(r.pointX[4]), std::lround(5 * 20 / 1.5));  // the sodium
  EXPECT_EQ(V(r.pointY[4]), 0);
  // The record numbers bond types from 0: a single bond, type 1 in the molfile, is 0 here, and an
  // aromatic one, type 4, is 3 in the naphthalene test below.
  EXPECT_EQ(V(r.bondType[0]), 0);
  EXPECT_EQ(V(r.bondStereo[1]), 1);  // wedge, narrow end at the bond's first point
  EXPECT_EQ(Labels(r), (L{"OH", "Na+"}));
  // labelPoint is an index into the points, not an atom number: the oxygen is point 3, the end of
  // bond 2, and the sodium point 4.
  EXPECT_EQ(V(r.labelPoint[0]), 3);
  EXPECT_EQ(V(r.labelPoint[1]), 4);
  EXPECT_EQ(V(r.labelX[1]), V(r.pointX[4]));
  EXPECT_EQ(V(r.mode), 10);
}

// Rings of aromatic bonds: their Kekulé form (what the structure descriptors are made from)
// and the ring circles of their drawing.
ParsedMolecule Parsed(const std::vector<std::string>& lines) {
  ParsedMolecule mol;
  std::string why;
  EXPECT_TRUE(ParseMolfile(lines, mol, why)) << why;
  return mol;
}

// A ring of `symbols` with aromatic bonds (type 4), atoms on a circle, plus extra bonds.
std::vector<std::string> AromaticRing(const std::vector<const char*>& symbols, std::vector<Atom> extraAtoms = {},
                                      std::vector<Bond> extraBonds = {}) {
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  const int n = static_cast<int>(symbols.size());
  for (int i = 0; i < n; ++i) {
    // Atom 1 lands at (1, 0), so an extra atom at (2.5, 0) lies outside the ring, next to the atom
    // it is bonded to.
    const double angle = 6.283185307 * i / n;
    atoms.push_back({std::cos(angle), std::sin(angle), symbols[static_cast<size_t>(i)]});
    // The remainder closes the ring: with six atoms the last step, i = 5, bonds atom 6 to atom 1.
    bonds.push_back({i + 1, (i + 1) % n + 1, 4});
  }
  // Extra atoms follow the ring, so the first one is number n + 1: atom 7 on a six-ring, atom 6 on
  // a five-ring. The extra bonds in the cases below use these numbers.
  atoms.insert(atoms.end(), extraAtoms.begin(), extraAtoms.end());
  bonds.insert(bonds.end(), extraBonds.begin(), extraBonds.end());
  return Molfile(atoms, bonds);
}

// Double bonds at each atom, and the bond types left.
std::vector<int> DoubleBondsPerAtom(const ParsedMolecule& mol) {
  // Each double bond counts at both of its ends, so the sum over all atoms is twice the number of
  // double bonds. Six ones for a benzene ring mean three double bonds, with no atom in two of
  // them.
  std::vector<int> doubles(mol.atoms.size(), 0);
  for (const MolBond& b : mol.bonds) {
    if (b.type != 2) continue;
    ++doubles[static_cast<size_t>(b.first - 1)];
    ++doubles[static_cast<size_t>(b.second - 1)];
  }
  return doubles;
}

TEST(AromaticBonds, KekuleFormOfAromaticRings) {
  struct Case {
    const char* title;
    std::vector<std::string> mol;
    std::vector<int> doubles;  // per atom after the Kekulé form
    L labels;                  // the record's labels after it
  };
  // In the five-rings the hetero atom has 0: it keeps its single bonds while the four carbons pair
  // up into two double bonds. In 2-pyridone the 1 of the first carbon comes from its bond to the
  // oxygen, atom 7, so that carbon must not get another inside the ring; the nitrogen is left over
  // and carries a hydrogen.
  const std::vector<Case> cases = {
      {"toluene", AromaticRing({"C", "C", "C", "C", "C", "C"}, {{2.5, 0, "C"}}, {{1, 7, 1}}),
       {1, 1, 1, 1, 1, 1, 0}, {}},
      {"pyridine: the nitrogen takes a double bond too", AromaticRing({"N", "C", "C", "C", "C", "C"}),
       {1, 1, 1, 1, 1, 1}, {"N"}},
      {"2-pyridone: the carbonyl carbon has its double bond outside the ring",
       AromaticRing({"C", "N", "C", "C", "C", "C"}, {{2.5, 0, "O"}}, {{1, 7, 2}}), {1, 0, 1, 1, 1, 1, 1},
       {"NH", "O"}},
      {"pyrrole drawn without its hydrogen: the nitrogen carries it", AromaticRing({"N", "C", "C", "C", "C"}),
       {0, 1, 1, 1, 1}, {"NH"}},
      {"N-methylpyrrole", AromaticRing({"N", "C", "C", "C", "C"}, {{2.5, 0, "C"}}, {{1, 6, 1}}), {0, 1, 1, 1, 1, 0},
       {"N"}},
      {"furan", AromaticRing({"O", "C", "C", "C", "C"}), {0, 1, 1, 1, 1}, {"O"}},
      {"thiophene", AromaticRing({"S", "C", "C", "C", "C"}), {0, 1, 1, 1, 1}, {"S"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ParsedMolecule mol = Parsed(c.mol);
    StructureRecord after{};
    std::string why;
    // The molecule is changed in place, and the checks that follow look at this same object. If
    // the conversion fails they would say nothing, so the test stops here.
    ASSERT_TRUE(KekulizeAromaticBonds(mol));
    for (const MolBond& b : mol.bonds) EXPECT_NE(b.type, 4);
    EXPECT_EQ(DoubleBondsPerAtom(mol), c.doubles);
    ASSERT_TRUE(MoleculeToStructure(mol, after, why)) << why;
    EXPECT_EQ(Labels(after), c.labels);
    EXPECT_EQ(V(after.ringCount), 0) << "no aromatic bond is left to circle";
  }
  // An odd ring of carbon atoms has no Kekulé form: nothing changes.
  ParsedMolecule odd = Parsed(AromaticRing({"C", "C", "C", "C", "C"}));
  // This copy has to be taken before the call, which works on `odd` itself.
  const ParsedMolecule kept = odd;
  EXPECT_FALSE(KekulizeAromaticBonds(odd));
  for (size_t b = 0; b < odd.bonds.size(); ++b) EXPECT_EQ(odd.bonds[b].type, kept.bonds[b].type);
  EXPECT_EQ(odd.atoms[0].hydrogens, kept.atoms[0].hydrogens);
}

TEST(AromaticBonds, EachRingOfAromaticBondsGetsItsCircle) {
  // Naphthalene: two six-rings sharing a bond, drawn with aromatic bonds; a methyl outside.
  const double h = 0.866;
  // With h about half the square root of 3, every bond here has length 1: from (0, 1) to (h, 0.5)
  // is the root of 0.75 + 0.25. The average is then 1 as well, so one unit of these coordinates
  // becomes 20 in the record. The shared bond 2-3 is listed once, though it belongs to both rings.
  const auto naphthalene = Molfile({{0, 1, "C"},     {h, 0.5, "C"},   {h, -0.5, "C"}, {0, -1, "C"},
                                    {-h, -0.5, "C"}, {-h, 0.5, "C"},  {2 * h, 1, "C"}, {3 * h, 0.5, "C"},
                                    {3 * h, -0.5, "C"}, {2 * h, -1, "C"}, {-2 * h, 1, "C"}},
                                   {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {2, 7, 4},
                                    {7, 8, 4}, {8, 9, 4}, {9, 10, 4}, {10, 3, 4}, {6, 11, 1}});
  const ParsedMolecule mol = Parsed(naphthalene);
  const auto rings = AromaticRings(mol);
  // The outline of ten atoms around both rings is a closed path of aromatic bonds too, but must
  // not be counted as a third ring.
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].size(), 6u);
  EXPECT_EQ(rings[1].size(), 6u);
  const StructureRecord r = Convert(naphthalene);
  ASSERT_EQ(V(r.ringCount), 2);
  // Each centre lies between its ring's atoms: left ring around x = 0, right one around 2h.
  const int left = std::min(V(r.ringX[0]), V(r.ringX[1])), right = std::max(V(r.ringX[0]), V(r.ringX[1]));
  // The centres are 2h apart, and 2 * 0.866 * 20 = 34.6 rounds to 35. The tolerance of 2 leaves
  // room for rounding in the record's whole-number coordinates.
  EXPECT_NEAR(right - left, std::lround(2 * h * 20), 2);
  EXPECT_EQ(V(r.ringY[0]), V(r.ringY[1]));
  // Twelve bonds are stored; the loop leaves out the last one, the single bond to the methyl
  // group, and checks the eleven aromatic ones.
  for (int i = 0; i < V(r.bondEndCount) / 2 - 1; ++i) EXPECT_EQ(V(r.bondType[i]), 3) << "aromatic as drawn";
  // The same rings in Kekulé form carry no circle.
  EXPECT_EQ(V(Convert(Molfile({{0, 0, "C"}, {1, 0, "C"}}, {{1, 2, 2}})).ringCount), 0);
}

// A chain of 129 atoms has 128 bonds, just one more than fits, so this pins the exact limit.
TEST(MolfileStructure, MoleculesTooLargeForTheRecordAreRefused) {
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  for (int i = 0; i < 129; ++i) atoms.push_back({i * 1.5, 0, "C"});
  for (int i = 1; i < 129; ++i) bonds.push_back({i, i + 1, 1});
  std::string error;
  const StructureRecord r = Convert(Molfile(atoms, bonds), &error);
  EXPECT_EQ(error, "the structure has 128 bonds, more than the 127 a record holds");
  EXPECT_EQ(V(r.pointCount), 0);
}

TEST(MolfileStructure, UnreadableMolfilesSayWhy) {
  ParsedMolecule mol;
  std::string why;
  auto v3000 = Molfile({{0, 0, "C"}}, {});
  // Index 3 is the counts line; the atom line after it stays in V2000 form.
  v3000[3] = "  0  0  0     0  0            999 V3000";
  EXPECT_FALSE(ParseMolfile(v3000, mol, why));  // a V3000 header over a V2000 table
  EXPECT_EQ(why, "the V3000 connection table has no counts line");
  auto shortFile = Molfile({{0, 0, "C"}, {1, 0, "C"}}, {{1, 2, 1}});
  // Five lines are the header, the counts line and the first atom. The message reports the numbers
  // the counts line promises, not what was found.
  shortFile.resize(5);
  EXPECT_FALSE(ParseMolfile(shortFile, mol, why));
  EXPECT_EQ(why, "the molfile ends before its 2 atoms and 1 bonds");
  auto badField = Molfile({{0, 0, "C"}, {1, 0, "O"}}, {{1, 2, 1}});
  // Index 5 is the second atom, and the "x0" stands in its charge column.
  badField[5] = "    1.0000    0.0000    0.0000 O   0 x0  0  0  0  0  0  0  0  0  0  0";
  EXPECT_FALSE(ParseMolfile(badField, mol, why));
  EXPECT_EQ(why, "atom line 2 cannot be read");
  auto badBond = Molfile({{0, 0, "C"}, {1, 0, "O"}}, {{1, 3, 1}});
  EXPECT_FALSE(ParseMolfile(badBond, mol, why));  // Brenzik drops such a bond; the engine refuses the file
  EXPECT_EQ(why, "bond line 1 cannot be read");
}

// The engine reads V2000 blocks with the same fixed-column grammar as Brenzik, with its own
// options: lines of any length, the alias kept as written, and a block cut at "M  END".
TEST(MolfileGrammar, TheEngineUse) {
  // An "A" line names an atom and the line after it holds that atom's alias text, here with blanks
  // on both sides so that trimming would show. The atom's charge code 3 gives the +1 expected
  // below.
  auto mol = Molfile({{0, 0, "C"}, {1, 0, "O", 3}}, {{1, 2, 1}}, {"A    2", "  O^- ", "M  CHG  9   2  -1   2  -1"});
  mol[0] = std::string(120, 'n');  // longer than Brenzik's 80 columns
  ParsedMolecule parsed;
  std::string why;
  ASSERT_TRUE(ParseMolfile(mol, parsed, why)) << why;
  EXPECT_EQ(parsed.name.size(), 120u);
  ASSERT_EQ(parsed.atoms.size(), 2u);
  EXPECT_EQ(parsed.atoms[1].symbol, "O");
  EXPECT_EQ(parsed.atoms[1].alias, "  O^- ");
  EXPECT_FALSE(parsed.atoms[1].aliased);
  EXPECT_EQ(parsed.atoms[1].charge, 1);  // the CHG line of two entries that says nine is ignored
  mol.pop_back();  // no "M  END": the caller has cut the block
  EXPECT_TRUE(ParseMolfile(mol, parsed, why)) << why;
  // Brenzik's options on the same lines: the name line is too long, and the alias is read.
  size_t at = 0;
  // The source hands out one line per call and a null pointer after the last. It holds `at` and
  // `mol` by reference, so edits to the lines are seen, and `at` must go back to 0 before every
  // new parse.
  const MolLineSource next = [&]() -> const std::string* { return at < mol.size() ? &mol[at++] : nullptr; };
  MolGrammarOptions brenzik;
  brenzik.maxLineLength = 80;
  brenzik.readAliasMarks = true;
  EXPECT_EQ(ParseMolBlock(next, parsed, brenzik).status, kMolFirstLineTooLong);
  mol[0] = "name";
  mol.push_back("M  END");
  at = 0;
  ASSERT_EQ(ParseMolBlock(next, parsed, brenzik).status, kMolBlockRead);
  EXPECT_TRUE(parsed.atoms[1].aliased);
  EXPECT_EQ(parsed.atoms[1].alias, "O^-");
  // With alias marks read, "O^-" replaces the +1 of the atom block: the charge becomes -1 and the
  // radical 2. The same lines left the charge at 1 above, where the alias was only kept as text.
  EXPECT_EQ(parsed.atoms[1].charge, -1);
  EXPECT_EQ(parsed.atoms[1].radical, 2);
  // Here a missing "M  END" is an error of its own, whereas ParseMolfile accepted the cut block.
  mol.pop_back();
  at = 0;
  EXPECT_EQ(ParseMolBlock(next, parsed, brenzik).status, kMolPropertiesUnended);
}

TEST(MolfileGrammar, FixedFields) {
  struct Case {
    std::string line;
    int width;
    char type;
    int status;
    double value;
  };
  // Status 1 is a value read, 0 a blank or empty field, -1 one that cannot be read. Width 3 takes
  // just "  1" out of "  12", and width 0 sets no limit, so the number ends at the blank. The type
  // sets the range: 128 is too large for 'b' while -128 fits, and 3.5e+38 exceeds a float ('f')
  // but not a double ('d'). A tiny 1.5e-40 reads as 0 for 'f' instead of failing.
  const Case cases[] = {
      {"  12", 3, 's', 1, 1},        {"   ", 3, 's', 0, 0},          {"1 2", 3, 's', -1, 0},
      {"128", 3, 'b', -1, 0},        {"-128", 4, 'b', 1, -128},      {"   +7", 5, 'l', 1, 7},
      {"  1.5e-40", 10, 'f', 1, 0},  {" 3.5e+38 ", 10, 'f', -1, 0},  {"3.5e+38", 10, 'd', 1, 3.5e38},
      {"  42 rest", 0, 'l', 1, 42},  {"", 0, 'l', 0, 0},             {"x", 40, 'l', -1, 0},
  };
  for (const Case& c : cases) {
    size_t position = 0;
    double value = -99;
    std::string text;
    EXPECT_EQ(ReadFixedField(c.line, position, c.width, c.type, value, text), c.status) << c.line;
    // The value is compared only after a successful read; for the other statuses nothing is
    // required of it.
    if (c.status == 1) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
  size_t position = 0;
  double value = 0;
  std::string text;
  EXPECT_EQ(ReadFixedField(" Cl  x", position, 3, 't', value, text), 1);
  EXPECT_EQ(text, "Cl");
  // The position advances by the field's width, not by the length of the trimmed text, so that the
  // next field starts in its own column.
  EXPECT_EQ(position, 3u);
}

}  // namespace
}  // namespace formats
