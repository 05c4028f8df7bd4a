// The molecule an estimate starts from: structure drawings (shared end points, labels,
// explicit hydrogens) and MOL files (alias texts, charge lines, skipped lines, a missing end).

#include <gtest/gtest.h>

#include <cstring>

#include "common/formats/molfile_structure.h"
#include "kolbet/molecule_input.h"
#include "platform/testing/test_support.h"
#include "test_molecules.h"

namespace {

using kolbet_test::Bond;
using kolbet_test::DrawnAtom;
using kolbet_test::Drawing;
using kolbet_test::MolText;

// Reduces a molecule to its symbols in atom order, so one comparison checks the number of atoms,
// their order and their spelling.
std::vector<std::string> Symbols(const kolbet::InputMolecule& mol) {
  std::vector<std::string> s;
  for (const auto& a : mol.atoms) s.push_back(a.symbol);
  return s;
}

// Signs add up, so "S+-+" ends at +1, and a digit after the sign gives the size, so "O-2" is -2.
// "CH3" is accepted with its hydrogens still in the symbol; reducing it to "C" happens later, in
// MoleculeFromMolfile. Blank texts and "CH2CH3" are refused.
TEST(AliasText, GivesSymbolChargeRadicalAndIsotope) {
  struct Case {
    const char* alias;
    bool applied;
    const char* symbol;
    int charge, radical, massDiff;
  } cases[] = {
      {"CH3", true, "CH3", 0, 0, 0},  {"N+", true, "N", 1, 0, 0},    {"O-", true, "O", -1, 0, 0},
      {"O-2", true, "O", -2, 0, 0},   {"N++", true, "N", 2, 0, 0},   {"S+-+", true, "S", 1, 0, 0},
      {"C^", true, "C", 0, 2, 0},     {"C^^", true, "C", 0, 3, 0},   {"C.", true, "C", 0, 2, 0},
      {"C..", true, "C", 0, 3, 0},    {"C^..", true, "C", 0, 0, 0},  {"C:", true, "C", 0, 1, 0},
      {"D", true, "H", 0, 0, 1},      {"T", true, "H", 0, 0, 2},     {"  N  H ", true, "N H", 0, 0, 0},
      {"", false, "X", 7, 3, 0},      {"   ", false, "X", 7, 3, 0},  {"CH2CH3", false, "X", 7, 3, 0},
  };
  for (const Case& c : cases) {
    // The start values differ from what the accepted cases expect. A refused alias must leave X, 7
    // and 3 standing, while an accepted one must overwrite them even with zero, as "CH3" does for
    // charge and radical.
    std::string symbol = "X";
    int charge = 7, radical = 3, massDiff = 0;
    EXPECT_EQ(kolbet::ApplyAlias(c.alias, symbol, charge, radical, massDiff), c.applied) << c.alias;
    EXPECT_EQ(symbol, c.symbol) << c.alias;
    EXPECT_EQ(charge, c.charge) << c.alias;
    EXPECT_EQ(radical, c.radical) << c.alias;
    EXPECT_EQ(massDiff, c.massDiff) << c.alias;
  }
}

TEST(MolInput, AliasLinesSymbolCaseAndChargeLines) {
  // Atom 3 is drawn as "CH3" through an alias; atom 2's symbol is written "CL"; atom 1 has
  // charge code 3 (+1), which the first charge line clears before giving atom 2 the charge -1.
  std::string text = MolText({"C", "CL", "R"}, {{1, 2, 1}, {1, 3, 1}}, {"A    3", "CH3", "M  CHG  1   2  -1"});
  // The match starts at the blank before "C", so offset 5 is the first number after the symbol and
  // the four characters "0  0" span two fields. Only the second becomes 3. The replacement has the
  // same length, which keeps the fixed columns in place.
  text.replace(text.find(" C   0  0  0") + 5, 4, "0  3");  // charge code of atom 1
  formats::ParsedMolecule parsed;
  std::string error;
  ASSERT_TRUE(formats::ParseMolfile(kolbet_test::Lines(text), parsed, error)) << error;
  EXPECT_EQ(parsed.atoms[1].symbol, "Cl");
  EXPECT_EQ(parsed.atoms[0].charge, 0);
  EXPECT_EQ(parsed.atoms[1].charge, -1);
  EXPECT_EQ(parsed.atoms[2].alias, "CH3");
  kolbet::InputMolecule mol;
  ASSERT_TRUE(kolbet::MoleculeFromMolfile(parsed, mol));
  // The placeholder symbol "R" is gone: the alias "CH3" has replaced it and lost its hydrogens on
  // the way.
  EXPECT_EQ(Symbols(mol), (std::vector<std::string>{"C", "Cl", "C"}));
}

// "S  SKP  1" takes the one line after it out of the reading, and "G" owns the line that follows
// as its text. Both charge lines sit in such places, so a reader that missed the first rule would
// give atom 1 the charge -1, and one that missed the second would give atom 2 +1.
TEST(MolInput, SkippedLinesAreNotReadAsProperties) {
  const std::string text = MolText({"C", "C"}, {{1, 2, 1}}, {"S  SKP  1", "M  CHG  1   1  -1", "G    1  1", "M  CHG  1   2   1"});
  formats::ParsedMolecule parsed;
  std::string error;
  ASSERT_TRUE(formats::ParseMolfile(kolbet_test::Lines(text), parsed, error)) << error;
  EXPECT_EQ(parsed.atoms[0].charge, 0);
  EXPECT_EQ(parsed.atoms[1].charge, 0);
}

TEST(MolInput, FilesThatCannotBeRead) {
  testing_support::TempDir dir;
  const std::string complete = MolText({"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  const std::string noEnd = complete.substr(0, complete.find("M  END"));
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  } cases[] = {
      {"complete", complete, true},
      {"V2000 without M  END", noEnd, false},
      {"$$$$ before M  END", noEnd + "$$$$\n", false},
      {"atom line with a letter in a number field", [&] {
         std::string t = complete;
         // The first "1.0000" in the text is the x coordinate of atom 2, since atom 1 lies at
         // zero. The new text is six characters long as well, so the letter is the only thing
         // wrong with the line.
         t.replace(t.find("1.0000"), 6, "1.00x0");
         return t;
       }(), false},
      {"more than 255 atoms", MolText(std::vector<std::string>(256, "C"), {}), false},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, so the reader goes through the real path from disk.
    testing_support::WriteTextFile(dir / "in.mol", c.text);
    kolbet::InputMolecule mol;
    EXPECT_EQ(kolbet::MoleculeFromMolFile((dir / "in.mol").string(), mol), c.reads) << c.what;
  }
  kolbet::InputMolecule mol;
  EXPECT_FALSE(kolbet::MoleculeFromMolFile((dir / "missing.mol").string(), mol));
}

TEST(Drawing, AtomsFromEndPointsAndLabels) {
  // Ethanol drawn with two bonds that share the middle end point, the oxygen labelled "OH".
  const std::vector<DrawnAtom> atoms = {{0, 0, ""}, {20, 0, ""}, {40, 0, "OH"}};
  kolbet::InputMolecule mol;
  // The two bonds give four end points, two of them at (20, 0). These must merge into one atom,
  // which leaves three atoms and lets both bonds refer to atom 2.
  ASSERT_TRUE(kolbet::MoleculeFromDrawing(Drawing(atoms, {{1, 2, 1}, {2, 3, 1}}), mol));
  EXPECT_EQ(Symbols(mol), (std::vector<std::string>{"C", "C", "O"}));
  ASSERT_EQ(mol.bonds.size(), 2u);
  EXPECT_EQ(mol.bonds[1].first, 2);
  EXPECT_EQ(mol.bonds[1].second, 3);

  struct Case {
    const char* label;
    const char* symbol;
  } labels[] = {{"CH3", "C"}, {"OH", "O"}, {"Cl", "Cl"}, {"NH4+", "N"}, {"NH2", "N"}, {"S", "S"}};
  for (const Case& c : labels) {
    // The molecule is reused from call to call, so the check holds only if each call replaces the
    // earlier contents. "OH" must lose its second letter while "Cl" keeps it.
    ASSERT_TRUE(kolbet::MoleculeFromDrawing(Drawing({{0, 0, ""}, {20, 0, c.label}}, {{1, 2, 1}}), mol)) << c.label;
    EXPECT_EQ(mol.atoms[1].symbol, c.symbol) << c.label;
  }
}

TEST(Drawing, ExplicitHydrogensAndRefusedDrawings) {
  kolbet::InputMolecule mol;
  // A hydrogen on one single bond goes; the table renumbers the bonds after it.
  ASSERT_TRUE(kolbet::MoleculeFromDrawing(Drawing({{0, 0, "H"}, {20, 0, ""}, {40, 0, ""}}, {{1, 2, 1}, {2, 3, 1}}), mol));
  EXPECT_EQ(Symbols(mol), (std::vector<std::string>{"C", "C"}));
  EXPECT_EQ(mol.bonds.size(), 1u);
  // Atom 1 and its bond 1-2 are gone, so the former bond 2-3 now has to read 1-2.
  EXPECT_EQ(mol.bonds[0].first, 1);
  EXPECT_EQ(mol.bonds[0].second, 2);
  // A hydrogen held by two bonds stops the removal and stays.
  ASSERT_TRUE(kolbet::MoleculeFromDrawing(Drawing({{0, 0, ""}, {20, 0, "H"}, {40, 0, ""}}, {{1, 2, 1}, {2, 3, 1}}), mol));
  EXPECT_EQ(Symbols(mol), (std::vector<std::string>{"C", "H", "C"}));

  EXPECT_FALSE(kolbet::MoleculeFromDrawing(Drawing({}, {}, {{0, 0, "CH4"}}), mol)) << "no bonds";
  EXPECT_FALSE(kolbet::MoleculeFromDrawing(Drawing({{0, 0, ""}, {20, 0, ""}}, {{1, 2, 1}}, {{20, 0, ""}}), mol))
      << "a loose point on an atom";
  // Drawing places labels only at the coordinates of atoms or loose points, so the stray label is
  // written into the record by hand. Its y stays 0 from the cleared record, and no point lies at
  // (99, 0).
  StructureRecord stray = Drawing({{0, 0, ""}, {20, 0, ""}}, {{1, 2, 1}});
  stray.labelCount = 1;
  stray.labelX[0] = 99;
  std::strcpy(stray.labelText, "O");
  EXPECT_FALSE(kolbet::MoleculeFromDrawing(stray, mol)) << "a label on no atom";
  // Once the charge signs are taken off "++", nothing is left to name an element.
  EXPECT_FALSE(kolbet::MoleculeFromDrawing(Drawing({{0, 0, ""}, {20, 0, "++"}}, {{1, 2, 1}}), mol)) << "an empty symbol";
}

}  // namespace
