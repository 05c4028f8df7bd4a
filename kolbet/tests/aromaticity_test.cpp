// Aromaticity perception of molfile input: aromatic bonds are given alternating orders, and
// rings that qualify come back as aromatic bonds, whichever way the file wrote them.

#include <gtest/gtest.h>

#include "common/formats/molfile_structure.h"
#include "kolbet/aromaticity.h"
#include "test_molecules.h"

namespace {

using kolbet_test::Bond;
using kolbet_test::Plus;
using kolbet_test::Ring;

formats::ParsedMolecule Parsed(const std::vector<std::string>& symbols, const std::vector<Bond>& bonds) {
  formats::ParsedMolecule mol;
  for (const auto& s : symbols) {
    formats::MolAtom a;
    a.symbol = s;
    mol.atoms.push_back(a);
  }
  for (const Bond& b : bonds) mol.bonds.push_back({b.first, b.second, b.type, 0});
  return mol;
}

int AromaticBonds(const formats::ParsedMolecule& mol) {
  int n = 0;
  for (const auto& b : mol.bonds) n += b.type == 4;
  return n;
}

const std::vector<Bond> kNaphthaleneKekule = Plus(Ring(1, 6, false), {{6, 7, 1}, {7, 8, 2}, {8, 9, 1}, {9, 10, 2}, {10, 1, 1}});
const std::vector<Bond> kNaphthaleneAromatic = Plus(Ring(1, 6, true), {{6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 10, 4}, {10, 1, 4}});

TEST(Aromaticity, RingsComeOutAsTheyShould) {
  struct Case {
    const char* what;
    std::vector<std::string> atoms;
    std::vector<Bond> bonds;
    int aromaticBonds;  // after perception
  } cases[] = {
      {"benzene, alternating", std::vector<std::string>(6, "C"), Ring(1, 6, false), 6},
      {"benzene, aromatic", std::vector<std::string>(6, "C"), Ring(1, 6, true), 6},
      {"naphthalene, alternating", std::vector<std::string>(10, "C"), kNaphthaleneKekule, 11},
      {"naphthalene, aromatic", std::vector<std::string>(10, "C"), kNaphthaleneAromatic, 11},
      {"pyridine", {"N", "C", "C", "C", "C", "C"}, Ring(1, 6, false), 6},
      {"toluene: the methyl bond stays single", std::vector<std::string>(7, "C"), Plus(Ring(1, 6, false), {{1, 7, 1}}), 6},
      {"biphenyl: the bond between the rings stays single", std::vector<std::string>(12, "C"),
       Plus(Plus(Ring(1, 6, false), Ring(7, 6, false)), {{1, 7, 1}}), 12},
      {"borazine", {"B", "N", "B", "N", "B", "N"}, Ring(1, 6, false), 6},
      {"furan, alternating: oxygen is no candidate", {"O", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 1, 1}}, 0},
      {"thiophene, alternating", {"S", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 1, 1}}, 0},
      {"pyrrole, alternating", {"N", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 1, 1}}, 0},
      {"cyclooctatetraene: eight atoms without a cross bond", std::vector<std::string>(8, "C"), Ring(1, 8, false), 0},
      {"1,3-cyclohexadiene", std::vector<std::string>(6, "C"), {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 1}, {6, 1, 1}}, 0},
      {"indole, alternating: the benzene ring only", {"C", "C", "C", "C", "C", "C", "C", "C", "N"},
       Plus(Ring(1, 6, false), {{6, 7, 1}, {7, 8, 2}, {8, 9, 1}, {9, 1, 1}}), 6},
  };
  for (const Case& c : cases) {
    formats::ParsedMolecule mol = Parsed(c.atoms, c.bonds);
    ASSERT_TRUE(kolbet::PerceiveAromaticity(mol)) << c.what;
    EXPECT_EQ(AromaticBonds(mol), c.aromaticBonds) << c.what;
    for (size_t b = 0; b < mol.bonds.size(); ++b)
      if (mol.bonds[b].type != 4 && c.bonds[b].type != 4) {
        EXPECT_EQ(mol.bonds[b].type, c.bonds[b].type) << c.what << " bond " << b;
      }
  }
}

TEST(Aromaticity, RefusedInput) {
  struct Case {
    const char* what;
    std::vector<std::string> atoms;
    std::vector<Bond> bonds;
  } cases[] = {
      {"furan with aromatic bonds: five atoms admit no alternation", {"O", "C", "C", "C", "C"}, Ring(1, 5, true)},
      {"a bond to atom 7 of 6", std::vector<std::string>(6, "C"), {{1, 7, 1}}},
      {"two bonds between the same atoms", {"C", "C"}, {{1, 2, 1}, {2, 1, 1}}},
      {"two pieces", {"C", "C", "C", "C"}, {{1, 2, 1}, {3, 4, 1}}},
  };
  for (const Case& c : cases) {
    formats::ParsedMolecule mol = Parsed(c.atoms, c.bonds);
    const auto before = mol.bonds;
    EXPECT_FALSE(kolbet::PerceiveAromaticity(mol)) << c.what;
    for (size_t b = 0; b < before.size(); ++b) EXPECT_EQ(mol.bonds[b].type, before[b].type) << c.what;
  }
  std::vector<std::string> atoms(21, "C");
  std::vector<Bond> star;
  for (int i = 2; i <= 21; ++i) star.push_back({1, i, 1});
  formats::ParsedMolecule crowded = Parsed(atoms, star);
  EXPECT_FALSE(kolbet::PerceiveAromaticity(crowded)) << "20 bonds at one atom";
}

TEST(Aromaticity, PhenanthreneIsAromaticThroughout) {
  // Three six-rings fused at an angle, in the alternating form drawing programs write.
  const std::vector<Bond> phenanthrene = {{1, 2, 2},  {2, 3, 1},  {3, 4, 2},   {4, 5, 1},   {5, 6, 2},   {6, 1, 1},
                                          {5, 7, 1},  {7, 8, 2},  {8, 9, 1},   {9, 10, 2},  {10, 6, 1},  {7, 11, 1},
                                          {11, 12, 2}, {12, 13, 1}, {13, 14, 2}, {14, 8, 1}};
  formats::ParsedMolecule mol = Parsed(std::vector<std::string>(14, "C"), phenanthrene);
  ASSERT_TRUE(kolbet::PerceiveAromaticity(mol));
  EXPECT_EQ(AromaticBonds(mol), 16);
}

}  // namespace
