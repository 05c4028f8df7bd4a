// MOL blocks and SD records through Brenzik's readers: one small malformed record per
// status code, the properties block, the data items and the "<MASS SPECTRUM>" item, and the
// MOL-to-structure rules on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brenzik/input/mol_structure.h"
#include "brenzik/input/spectrum_input.h"
#include "brenzik/input/tests/file_walk.h"
#include "common/formats/molfile_grammar.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using Lines = std::vector<std::string>;

using testing_support::V;

// An atom as a molfile's atom block states it. chargeCode is the block's code and not the charge:
// 3 stands for +1, 5 for -1 and 4 for a doublet radical. massDiff is the distance from the nominal
// mass, and a valence of 15 means none at all, while 0 leaves it unstated.
struct TestAtom {
  double x, y;
  std::string symbol;
  int chargeCode = 0;
  int massDiff = 0;
  int valence = 0;
};
// Atoms are numbered from 1, as in the molfile. Type 4 is an aromatic bond, and a stereo of 1 is a
// wedge starting at `first`, so swapping the two atoms changes its meaning.
struct TestBond {
  int first, second, type, stereo = 0;
};

// The columns are fixed: three coordinates of ten characters, a space, the symbol in columns 31 to
// 33 counted from 0, then the mass difference and the charge code. The cases below cut at 10, 31
// and 34 to damage one field, so a change of the format moves their cuts too.
std::string AtomLine(const TestAtom& a) {
  char line[96];
  std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0  0%3d  0  0  0  0  0  0", a.x, a.y, 0.0,
                a.symbol.c_str(), a.massDiff, a.chargeCode, a.valence);
  return line;
}

// The fields are three characters wide with nothing between them, which is why a type of 300 after
// atom 2 reads "2300".
std::string BondLine(const TestBond& b) {
  char line[32];
  std::snprintf(line, sizeof line, "%3d%3d%3d%3d", b.first, b.second, b.type, b.stereo);
  return line;
}

// A MOL block: header, counts line with "V2000", atoms, bonds, the given property lines and
// "M  END".
Lines Mol(const std::vector<TestAtom>& atoms, const std::vector<TestBond>& bonds, const Lines& properties = {}) {
  Lines l = {"test molecule", "  test", ""};
  char counts[48];
  // The two counts come from the lists themselves, so a block from Mol always agrees with its
  // counts line until a test replaces or cuts a line.
  std::snprintf(counts, sizeof counts, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000", atoms.size(), bonds.size());
  l.push_back(counts);
  for (const TestAtom& a : atoms) l.push_back(AtomLine(a));
  for (const TestBond& b : bonds) l.push_back(BondLine(b));
  l.insert(l.end(), properties.begin(), properties.end());
  l.push_back("M  END");
  return l;
}

// Methanol drawn as a carbon and an oxygen.
Lines Methanol(const Lines& properties = {}) { return Mol({{0, 0, "C"}, {1.5, 0, "O"}}, {{1, 2, 1}}, properties); }

Lines WithItems(Lines l, const Lines& items) {
  l.insert(l.end(), items.begin(), items.end());
  return l;
}

struct Result {
  int status = -1;
  std::unique_ptr<SpectrumReadRecord> record = std::make_unique<SpectrumReadRecord>();
  std::unique_ptr<StructureRecord> structure = std::make_unique<StructureRecord>();
  std::string problem;
  // Labels lie one after another in slots of kStructureLabelSlot bytes, and the text of a slot
  // ends at its NUL. The index must be below labelCount.
  std::string Label(int i) const { return std::string(structure->labelText + i * kStructureLabelSlot); }
};

// Kind 1 (structure and data items) or kind 3 (structure only) over the lines.
Result ReadRecord(const Lines& lines, int kind = kRecordSdWithStructure) {
  // Calls the reader of one kind directly, without the trial of several kinds that
  // ReadRecordSequence makes, so the status is that reader's own. Any kind but
  // kRecordSdWithStructure takes the structure-only reader, which is not given the read record;
  // that then stays as it was reset.
  Result r;
  ResetReadRecord(r.record.get());
  std::memset(r.structure.get(), 0x5A, sizeof *r.structure);  // must be overwritten
  LineSource source;
  // The source only points at the caller's lines, which have to live until the read is over. The
  // problem text is copied into the result because the source ends with this function.
  source.lines = &lines;
  r.status = kind == kRecordSdWithStructure ? ReadSdRecordWithStructure(&source, r.structure.get(), r.record.get())
                                            : ReadMolThenSkipRecord(&source, r.structure.get());
  r.problem = source.problem;
  return r;
}

// The list is taken by value, so the shared good record stays whole for the next case. The index
// must lie within the list.
Lines Replace(Lines l, size_t index, const std::string& line) {
  l[index] = line;
  return l;
}

// Keeps the first `count` lines; a count above the size would add empty lines instead.
Lines Cut(Lines l, size_t count) {
  l.resize(count);
  return l;
}

TEST(MolStatus, EachMalformedRecordGivesItsStatus) {
  // Line indexes used by the cases: 0 to 2 are the header, 3 the counts line, 4 and 5 the atoms, 6
  // the bond, 7 "M  END", and the data items follow from 8.
  const Lines good = WithItems(Methanol(), {"> <NAME>", "methanol", "", "$$$$"});
  // 81 characters are too many for a header line and for a data line read under kind 3, while kind
  // 1 takes data lines of up to 200.
  const std::string tooLong(81, 'x');
  Lines withStext = good;
  withStext[3] = "  2  1  0  0  0  1  0  0  0  0999 V2000";  // one stext entry: two lines
  // The cut after the bond line also removes "M  END", so the one line added here stands at index
  // 7 as the first of the two announced stext lines. Making it too long gives 52, and leaving it
  // out gives 51.
  Lines shortStext = Cut(withStext, 7);
  shortStext.push_back("stext line");
  // Without "V2000" the eleventh number of the counts line says how many property lines follow.
  // One is announced here, but the text ends after the atom.
  const Lines unversioned = {"x", "", "", "  1  0  0  0  0  0  0  0  0  0  1", AtomLine({0, 0, "O"})};
  struct Case {
    const char* what;
    Lines lines;
    int kind;
    int status;
  };
  // The tens digit of a status tells where reading stopped: 1 the header, 2 the counts line, 3 the
  // atoms, 4 the bonds, 5 the stext lines, 6 the properties and 9 the data items. A cut leaves the
  // lines before the missing part: five lines hold one atom of two and give 32, six hold no bond
  // and give 42.
  const std::vector<Case> cases = {
      {"a good record", good, kRecordSdWithStructure, 0},
      {"nothing at all", {}, kRecordSdWithStructure, kNothingRead},
      {"only the name line", Cut(good, 1), kRecordSdWithStructure, kNothingRead},
      {"first line too long", Replace(good, 0, tooLong), kRecordSdWithStructure, 12},
      {"second line too long", Replace(good, 1, tooLong), kRecordSdWithStructure, 14},
      {"no third line", Cut(good, 2), kRecordSdWithStructure, 17},
      {"third line too long", Replace(good, 2, tooLong), kRecordSdWithStructure, 18},
      {"no counts line", Cut(good, 3), kRecordSdWithStructure, 21},
      {"counts line too long", Replace(good, 3, good[3] + std::string(50, ' ') + "x"), kRecordSdWithStructure, 22},
      {"a letter in the atom count", Replace(good, 3, "  a  1  0  0  0  0  0  0  0  0999 V2000"), kRecordSdWithStructure,
       23},
      {"a negative atom count", Replace(good, 3, " -1  1  0  0  0  0  0  0  0  0999 V2000"), kRecordSdWithStructure,
       23},
      {"the atom block ends early", Cut(good, 5), kRecordSdWithStructure, 32},
      {"an atom line too long", Replace(good, 4, good[4] + std::string(20, '0')), kRecordSdWithStructure, 33},
      {"an x coordinate that is no number", Replace(good, 4, "    0.00x0" + good[4].substr(10)),
       kRecordSdWithStructure, 34},
      {"an empty symbol", Replace(good, 4, good[4].substr(0, 31) + "   " + good[4].substr(34)), kRecordSdWithStructure,
       34},
      {"a coordinate beyond the floats", Replace(good, 4, "   1.0e+39" + good[4].substr(10)), kRecordSdWithStructure,
       34},
      {"the bond block ends early", Cut(good, 6), kRecordSdWithStructure, 42},
      {"a bond line too long", Replace(good, 6, good[6] + std::string(80, ' ') + "1"), kRecordSdWithStructure, 43},
      {"a bond type of 300", Replace(good, 6, "  1  2300  0"), kRecordSdWithStructure, 44},
      {"stext lines missing", Cut(withStext, 7), kRecordSdWithStructure, 51},
      {"an stext line too long", Replace(shortStext, 7, tooLong), kRecordSdWithStructure, 52},
      {"no \"M  END\" before the end", Cut(good, 7), kRecordSdWithStructure, 62},
      {"a property line too long", WithItems(Cut(good, 7), {"M  CHG  1   1   1" + std::string(70, ' ') + "x"}),
       kRecordSdWithStructure, 63},
      {"a data line of 201 characters", WithItems(Methanol(), {"> <NAME>", std::string(201, 'n'), "", "$$$$"}),
       kRecordSdWithStructure, 93},
      {"a data line of 200 characters", WithItems(Methanol(), {"> <NAME>", std::string(200, 'n'), "", "$$$$"}),
       kRecordSdWithStructure, 0},
      {"a stray line outside every item", WithItems(Methanol(), {"stray text", "$$$$"}), kRecordSdWithStructure, 95},
      {"only empty lines after the block", WithItems(Methanol(), {"", ""}), kRecordSdWithStructure, 97},
      {"a bare MOL block", Methanol(), kRecordSdWithStructure, 0},
      {"an unversioned block without its announced property line", unversioned, kRecordSdWithStructure, 62},
      {"kind 3: a good record", good, kRecordMolOnly, 0},
      {"kind 3: nothing at all", {}, kRecordMolOnly, kNothingRead},
      {"kind 3: a data line of 81 characters", WithItems(Methanol(), {"> <NAME>", tooLong, "", "$$$$"}),
       kRecordMolOnly, 93},
      {"kind 3: a record without a MOL block", {"> <MASS SPECTRUM>", "Name: x", "Num Peaks: 1", "1 1", "", "$$$$"},
       kRecordMolOnly, 19},
  };
  for (const Case& c : cases) {
    const Result r = ReadRecord(c.lines, c.kind);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.problem;
    if (r.status != 0) {
      // A failed read leaves the structure zeroed.
      const StructureRecord zero{};
      // ReadRecord filled the structure with 0x5A bytes, so this comparison passes only if the
      // reader itself cleared the whole record, even when it failed on the first line.
      EXPECT_EQ(std::memcmp(r.structure.get(), &zero, sizeof zero), 0) << c.what;
    }
  }
}

TEST(MolStatus, StructuresTooLargeForTheRecord) {
  // 128 bonds need 256 points: the SD record reads on with an empty structure; a MOL block
  // read for its structure alone fails with 73.
  std::vector<TestAtom> atoms;
  std::vector<TestBond> bonds;
  // 129 carbons in a row joined by 128 bonds, each bond taking two points of its own even where
  // neighbours share an atom.
  for (int i = 0; i < 129; ++i) atoms.push_back({1.5 * i, 0, "C"});
  for (int i = 1; i <= 128; ++i) bonds.push_back({i, i + 1, 1});
  const Lines chain = WithItems(Mol(atoms, bonds), {"> <NAME>", "long chain", "", "$$$$"});
  const Result whole = ReadRecord(chain);
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(V(whole.structure->pointCount), 0);
  EXPECT_STREQ(whole.record->nameList, "long chain");
  // With the structure as the only thing asked for, nothing useful is left to return, so the same
  // chain is an error here.
  EXPECT_EQ(ReadRecord(chain, kRecordMolOnly).status, 73);
  auto record = std::make_unique<StructureRecord>();
  formats::ParsedMolecule mol;
  for (const TestAtom& a : atoms) mol.atoms.push_back({a.x, a.y, 0, a.symbol});
  for (const TestBond& b : bonds) mol.bonds.push_back({b.first, b.second, b.type, 0});
  // The builder reports the excess as its own code 3, and it is the reader that turns this into an
  // empty structure or a status.
  EXPECT_EQ(BuildStructureRecordFromMol(record.get(), mol), 3);
  // The last bond is the one that names atom 129, so the two go together and the chain stays
  // whole.
  mol.bonds.pop_back();  // 127 bonds between 128 atoms, 254 points: fits
  mol.atoms.pop_back();
  EXPECT_EQ(BuildStructureRecordFromMol(record.get(), mol), 0);
  EXPECT_EQ(V(record->pointCount), 254);
}

TEST(MolProperties, ChargesRadicalsIsotopesAndAliases) {
  struct Case {
    const char* what;
    Lines properties;
    int chargeCodeOfO;
    std::string oxygenLabel;
  };
  // The third value is the oxygen's charge code before the property lines apply. Code 3 is +1, so
  // "O+" shows that a line was ignored and "O-" that it was taken. From code 0 the plain label is
  // "OH", which an oxygen isotope leaves unchanged. An alias takes two lines, and its second is
  // used up even when the atom does not exist, so a charge line standing there has no effect.
  const std::vector<Case> cases = {
      {"charge code 4 is a doublet", {}, 4, "O."},
      {"a CHG line replaces the atom block's charges", {"M  CHG  1   2  -1"}, 3, "O-"},
      {"a CHG line of nine entries is ignored",
       {"M  CHG  9   2  -1   2  -1   2  -1   2  -1   2  -1   2  -1   2  -1   2  -1"}, 3, "O+"},
      {"a CHG line naming atom 3 of 2 is ignored", {"M  CHG  2   2  -1   3   1"}, 3, "O+"},
      {"a charge of 16 is ignored", {"M  CHG  1   2  16"}, 3, "O+"},
      {"RAD sets a triplet", {"M  RAD  1   2   3"}, 0, "OH:"},
      {"an ISO line on the oxygen", {"M  ISO  1   2  18"}, 0, "OH"},
      {"an alias with charge and radical marks", {"A    2", "  O^-  "}, 0, "O.-"},
      {"\"+2\" is a charge of 2", {"A    2", "N+2"}, 0, "N+2"},
      {"an alias of six characters leaves the atom", {"A    2", "ABCDEF"}, 0, "OH"},
      {"an alias \"D\" is deuterium", {"A    2", "D"}, 0, "D"},
      {"an alias for atom 5 skips its line", {"A    5", "M  CHG  1   2  -1"}, 0, "OH"},
      {"SKP skips the charge line", {"S  SKP  1", "M  CHG  1   2  -1"}, 0, "OH"},
      {"a V line is one line: the charge line after it reads", {"V    2 note", "M  CHG  1   2  -1"}, 0, "O-"},
      {"\"M  END\" with text after it", {"M  ENDtext"}, 0, "OH"},
  };
  for (const Case& c : cases) {
    Lines mol = Mol({{0, 0, "C"}, {1.5, 0, "O", c.chargeCodeOfO}}, {{1, 2, 1}}, c.properties);
    if (std::string(c.what).find("M  END") != std::string::npos) mol.pop_back();  // the case's line ends it
    const Result r = ReadRecord(mol);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.problem;
    // The carbon at the end of a bond has no label, so label 0 is the oxygen's.
    ASSERT_EQ(V(r.structure->labelCount), 1) << c.what;
    EXPECT_EQ(r.Label(0), c.oxygenLabel) << c.what;
  }
  // ISO: the mass difference is the mass minus the symbol's nominal mass; on hydrogen it
  // makes the label D or T.
  const Result d = ReadRecord(Mol({{0, 0, "C"}, {1.5, 0, "H"}}, {{1, 2, 1}}, {"M  ISO  1   2   2"}));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.Label(0), "D");
  const Result t = ReadRecord(Mol({{0, 0, "C"}, {1.5, 0, "H", 0, 2}}, {{1, 2, 1}}));
  EXPECT_EQ(t.Label(0), "T");
}

TEST(SdItems, NamesFormulaPeaksAndTheSpectrumItem) {
  // Data items give the fields; the first line of the record is no field.
  const Result items = ReadRecord(WithItems(Methanol(), {"> <NAME>", "methanol", "", "> <FORMULA>", "CH4O", "",
                                                  "> <MASS SPECTRAL PEAKS>", "15 300", "31 999", "32 660", "", "$$$$"}));
  ASSERT_EQ(items.status, 0) << items.problem;
  EXPECT_STREQ(items.record->nameList, "methanol");
  EXPECT_STREQ(items.record->formula, "CH4O");
  ASSERT_EQ(items.record->peakCount, 3u);
  // The largest abundance is 999 already, so scaling leaves the peaks at the values in the text.
  EXPECT_EQ(items.record->mz[1], 31);
  EXPECT_EQ(items.record->abundance[1], 999);
  // One bond gives two points, one for each end.
  EXPECT_EQ(V(items.structure->pointCount), 2);
  // A "<MASS SPECTRUM>" item stands for the record: its name wins over the NAME item.
  const Result inner = ReadRecord(WithItems(Methanol(), {"> <NAME>", "from the item", "", "> <MASS SPECTRUM>",
                                                  "Name: from the spectrum", "Num Peaks: 2", "31 100", "32 50", "",
                                                  "$$$$"}));
  ASSERT_EQ(inner.status, 0) << inner.problem;
  EXPECT_STREQ(inner.record->nameList, "from the spectrum");
  // The count comes from the inner spectrum as well, and the drawing still comes from the MOL
  // block in front of it.
  EXPECT_EQ(inner.record->peakCount, 2u);
  EXPECT_EQ(V(inner.structure->pointCount), 2);
  // A record that begins with the item has no structure and reads its spectrum.
  const Result alone =
      ReadRecord({"> <MASS SPECTRUM>", "Name: alone", "Num Peaks: 2", "41 999", "43 500", "", "$$$$"});
  // Kind 1 accepts a record without a MOL block if it begins with this item. Kind 3 refuses the
  // same form with status 19, as the table of statuses shows.
  ASSERT_EQ(alone.status, 0) << alone.problem;
  EXPECT_STREQ(alone.record->nameList, "alone");
  EXPECT_EQ(alone.record->peakCount, 2u);
  EXPECT_EQ(V(alone.structure->pointCount), 0);
}

// The record of a parsed molecule, built on its own (no ring perception).
struct Built {
  // The builder's result, where 0 is success; -1 stands only until Build has run.
  int code = -1;
  std::unique_ptr<StructureRecord> r = std::make_unique<StructureRecord>();
  std::string Label(int i) const { return std::string(r->labelText + i * kStructureLabelSlot); }
};

// Fills the parsed molecule by hand instead of printing and reading text, so the coordinates keep
// their full precision and a failure points at the structure rules and not at the parser.
Built Build(const std::vector<TestAtom>& atoms, const std::vector<TestBond>& bonds) {
  formats::ParsedMolecule mol;
  for (const TestAtom& a : atoms) {
    formats::MolAtom m;
    m.x = a.x;
    m.y = a.y;
    m.symbol = a.symbol;
    m.massDiff = a.massDiff;
    m.valence = a.valence;
    // Indexed by the charge code, which must be 0 to 7: code 1 is +3, 3 is +1, 5 is -1 and 7 is
    // -3. Code 4 carries no charge and is passed on as a radical of 2 on the next line.
    static constexpr int kCharges[8] = {0, 3, 2, 1, 0, -1, -2, -3};
    m.charge = kCharges[a.chargeCode];
    m.radical = a.chargeCode == 4 ? 2 : 0;
    mol.atoms.push_back(m);
  }
  for (const TestBond& b : bonds) mol.bonds.push_back({b.first, b.second, b.type, b.stereo});
  Built out;
  out.code = BuildStructureRecordFromMol(out.r.get(), mol);
  return out;
}

// In a regular hexagon the side equals the radius, so placing the atoms on a circle of radius
// `bond` makes every bond that long.
std::vector<TestAtom> Hexagon(double bond) {
  std::vector<TestAtom> atoms;
  for (int i = 0; i < 6; ++i)
    atoms.push_back({bond * std::cos(i * M_PI / 3), bond * std::sin(i * M_PI / 3), "C"});
  return atoms;
}

TEST(MolToStructure, LabelsPointsAndScale) {
  // Oxygen's valence of 2 less its one bond leaves one hydrogen, hence "OH". The label refers to
  // point 1, the second end of the only bond.
  const Built methanol = Build({{0, 0, "C"}, {1.5, 0, "O"}}, {{1, 2, 1}});
  ASSERT_EQ(methanol.code, 0);
  EXPECT_EQ(V(methanol.r->pointCount), 2);
  ASSERT_EQ(V(methanol.r->labelCount), 1);
  EXPECT_EQ(methanol.Label(0), "OH");
  EXPECT_EQ(V(methanol.r->labelPoint[0]), 1);

  const Built carbon = Build({{0, 0, "C"}}, {});
  // With no bond to draw, the atom itself supplies the single point, and the carbon is labelled
  // because otherwise nothing would be visible.
  EXPECT_EQ(V(carbon.r->pointCount), 1);
  ASSERT_EQ(V(carbon.r->labelCount), 1);
  EXPECT_EQ(carbon.Label(0), "C");
  EXPECT_EQ(V(carbon.r->mode), 0);

  // The four carbons stay unlabelled, so the charged nitrogen's label is the only one, and its
  // four bonds leave no hydrogen to write.
  const Built ammonium = Build({{0, 0, "N", 3}, {1, 0, "C"}, {-1, 0, "C"}, {0, 1, "C"}, {0, -1, "C"}},
                               {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}});
  ASSERT_EQ(V(ammonium.r->labelCount), 1);
  EXPECT_EQ(ammonium.Label(0), "N+");

  const Built isotopes = Build({{0, 0, "C"}, {1, 0, "H", 0, 1}, {-1, 0, "H", 0, 2}}, {{1, 2, 1}, {1, 3, 1}});
  ASSERT_EQ(V(isotopes.r->labelCount), 2);
  EXPECT_EQ(isotopes.Label(0), "D");
  EXPECT_EQ(isotopes.Label(1), "T");

  // Benzene with aromatic bonds and a bond of 1.4: no labels, type bytes 3, fitted into
  // 256 x 171 (bonds longer than 20), then scaled to bonds of 20 with ring radius 10.
  std::vector<TestBond> ring;
  // The remainder closes the ring: bond 6 joins atom 6 to atom 1.
  for (int i = 1; i <= 6; ++i) ring.push_back({i, i % 6 + 1, 4});
  const Built benzene = Build(Hexagon(1.4), ring);
  ASSERT_EQ(benzene.code, 0);
  EXPECT_EQ(V(benzene.r->labelCount), 0);
  EXPECT_EQ(V(benzene.r->bondEndCount), 12);
  for (int b = 0; b < 6; ++b) EXPECT_EQ(V(benzene.r->bondType[b]), 3);
  EXPECT_EQ(V(benzene.r->mode), 10);
  double total = 0;
  // The ends of bond b are the points 2b and 2b + 1; the test takes the mean length because single
  // bonds may differ a little.
  for (int b = 0; b < 6; ++b)
    total += std::hypot(benzene.r->pointX[2 * b] - benzene.r->pointX[2 * b + 1],
                        benzene.r->pointY[2 * b] - benzene.r->pointY[2 * b + 1]);
  EXPECT_NEAR(total / 6, 20, 0.6);

  // Bonds sorted by their atoms, lower atom first; a wedge drawn from the higher-numbered
  // atom is stored negated; y points down.
  const Built sorted = Build({{0, 0, "C"}, {1, 1, "C"}, {2, 0, "O"}}, {{3, 2, 1, 1}, {1, 2, 1}});
  ASSERT_EQ(V(sorted.r->bondEndCount), 4);
  EXPECT_EQ(V(sorted.r->bondStereo[0]), 0);
  EXPECT_EQ(V(sorted.r->bondStereo[1]), -1);
  EXPECT_EQ(V(sorted.r->pointX[0]), 0);
  EXPECT_GT(V(sorted.r->pointY[0]), V(sorted.r->pointY[1]));  // atom 1 lies below atom 2
  // The atoms have x of 0, 1 and 2, so atom 3 at point 3 must lie twice as far from atom 1 as atom
  // 2 at point 1. Unequal steps would mean a distorted scale.
  EXPECT_EQ(V(sorted.r->pointX[3]), V(sorted.r->pointX[0]) + 2 * (V(sorted.r->pointX[1]) - V(sorted.r->pointX[0])));
}

TEST(MolToStructure, RepairsBadBondsAndCoincidingAtoms) {
  // Atom 2 sits on atom 1: the bond between them goes, atom 2 merges into atom 1, and the
  // bond 2-3 becomes 1-2 (atom 3 moved down); a bond to atom 9 and a bond of an atom to
  // itself go too.
  const Built r = Build({{0, 0, "C"}, {0, 0, "C"}, {1.5, 0, "O"}}, {{1, 2, 1}, {2, 3, 1}, {1, 9, 1}, {3, 3, 1}});
  ASSERT_EQ(r.code, 0);
  // Of the four bonds one survives, with two ends. The oxygen's label counts only that bond, since
  // the dropped ones would otherwise use up its hydrogen.
  EXPECT_EQ(V(r.r->bondEndCount), 2);
  EXPECT_EQ(V(r.r->pointCount), 2);
  ASSERT_EQ(V(r.r->labelCount), 1);
  EXPECT_EQ(r.Label(0), "OH");
  // A valence field: the stated valence less the bonds; 15 means none at all.
  const Built valence = Build({{0, 0, "C"}, {1.5, 0, "N", 0, 0, 4}}, {{1, 2, 1}});
  EXPECT_EQ(valence.Label(0), "NH3");
  const Built zero = Build({{0, 0, "C"}, {1.5, 0, "N", 0, 0, 15}}, {{1, 2, 1}});
  EXPECT_EQ(zero.Label(0), "N");
}

TEST(MolToStructure, StandardValences) {
  // The second argument lowers the result: carbon's 4 less 2 is 2, and oxygen's 2 less 3 stops at
  // 0. "Cl" gives 1, so a two-letter symbol must not be taken for the carbon its first letter
  // suggests. An unknown symbol gives 0.
  EXPECT_EQ(StandardValence("C", 2), 2);
  EXPECT_EQ(StandardValence("Cl", 0), 1);
  EXPECT_EQ(StandardValence("Co", 1), 4);
  EXPECT_EQ(StandardValence("Zn", 2), 2);
  EXPECT_EQ(StandardValence("Xx", 0), 0);
  EXPECT_EQ(StandardValence("O", 3), 0);  // never below 0
  formats::ParsedMolecule mol;
  mol.atoms.resize(3);
  mol.bonds = {{1, 2, 4, 0}, {1, 3, 4, 0}, {2, 3, 2, 0}};
  EXPECT_EQ(CountAtomBonds(mol, 1).orderSum, 3);  // two aromatic bonds count 3
  EXPECT_EQ(CountAtomBonds(mol, 2).orderSum, 3);  // one aromatic bond counts 1, a double 2
  // The bond count ignores the orders: an aromatic and a double bond are two bonds.
  EXPECT_EQ(CountAtomBonds(mol, 2).bondCount, 2);
}

TEST(MolToStructure, ReadingPerceivesTheRings) {
  // Benzene drawn in Kekulé form through the reader: the copy into the caller's record
  // adds the ring centre.
  std::vector<TestBond> kekule;
  // Odd bonds are double and even ones single, so the ring alternates all the way round, including
  // the closing bond 6-1.
  for (int i = 1; i <= 6; ++i) kekule.push_back({i, i % 6 + 1, i % 2 ? 2 : 1});
  const Result r = ReadRecord(Mol(Hexagon(1.4), kekule));
  ASSERT_EQ(r.status, 0) << r.problem;
  // The builder alone does not look for rings, so this count can only come from the reader's path.
  EXPECT_EQ(V(r.structure->ringCount), 1);
  EXPECT_EQ(V(r.structure->labelCount), 0);
}

// Each line gets the end, the last one too, so joined records can be put one behind another in a
// file.
std::string Joined(const Lines& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// An SD record of methanol named `name`, with data item lines before its "$$$$".
std::string SdRecord(const std::string& name, const Lines& items, const char* end = "\n") {
  // The name goes into the first header line and no NAME item is added, so the names the tests
  // below read back come from that line.
  Lines l = Replace(Methanol(), 0, name);
  l.insert(l.end(), items.begin(), items.end());
  l.push_back("$$$$");
  return Joined(l, end);
}

TEST(SdBadInput, DamagedRecordsCostOnlyThemselves) {
  testing_support::TempDir dir;
  const std::string first = SdRecord("first", {"> <MASS SPECTRAL PEAKS>", "31 999", ""});
  const std::string last = SdRecord("last", {"> <MASS SPECTRAL PEAKS>", "32 999", ""});
  std::string nul = SdRecord("nul", {});
  // Overwrites the oxygen's symbol in its atom line; the spaces around the letter keep the search
  // from matching any other text of the record.
  nul[nul.find(" O ") + 1] = '\0';
  const struct {
    const char* what;
    std::string middle;
  } cases[] = {
      {"a peak count of 2,000,000,000",
       SdRecord("huge", {"> <NUM PEAKS>", "2000000000", "", "> <MASS SPECTRAL PEAKS>", "41 100", ""})},
      {"a 10 MB line", SdRecord("long", {"> <COMMENT>", std::string(10 << 20, 'x'), ""})},
      {"NUL bytes in an atom line", nul},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir / "bad.sdf";
    testing_support::WriteTextFile(file, first + c.middle + last);
    const FileWalk w = Walk(file, kRecordSdWithStructure);
    // Walk sets the source to the offset of each item the shared reader finds. Both neighbours are
    // read only if that reader still finds the start of the record after the damaged one and
    // nothing is carried over from the failed read.
    EXPECT_EQ(w.names, (std::vector<std::string>{"first", "last"}));
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_NE(w.statuses[0], 0);
    // The problem text has to name a line, so that a user can find the damaged place in a long
    // file.
    EXPECT_NE(w.problems[0].find("line "), std::string::npos) << w.problems[0];
  }
}

TEST(SdBadInput, Utf16AndMixedLineEndsRead) {
  testing_support::TempDir dir;
  // One record ends its lines with CR LF and the next with LF alone, so the line end has to be
  // judged line by line; a CR left behind would show up in the name or spoil the "$$$$" line.
  const std::string mixed = SdRecord("crlf", {"> <MASS SPECTRAL PEAKS>", "31 999", ""}, "\r\n") +
                            SdRecord("lf", {"> <MASS SPECTRAL PEAKS>", "32 999", ""});
  testing_support::WriteTextFile(dir / "mixed.sdf", mixed);
  const FileWalk w = Walk(dir / "mixed.sdf", kRecordSdWithStructure);
  EXPECT_EQ(w.names, (std::vector<std::string>{"crlf", "lf"}));
  EXPECT_TRUE(w.problems.empty());
  // The bytes FF FE mark little-endian UTF-16. The record is plain ASCII, so each character
  // becomes its own byte followed by a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (char c : SdRecord("wide", {"> <MASS SPECTRAL PEAKS>", "31 999", ""}, "\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  testing_support::WriteTextFile(dir / "wide.sdf", utf16);
  auto text = std::make_unique<SpectrumTextRecord>();
  auto structure = std::make_unique<StructureRecord>();
  // Goes through the file dispatch rather than Walk, so the ".sdf" extension selects the kinds and
  // both the spectrum and the structure are expected.
  ASSERT_EQ(ReadSpectrumOrStructureFile(text.get(), structure.get(), dir / "wide.sdf"), 0);
  EXPECT_STREQ(text->name, "wide");
  EXPECT_EQ(text->peakCount, 1);
  EXPECT_EQ(V(structure->pointCount), 2);
}

}  // namespace
}  // namespace brenzik
