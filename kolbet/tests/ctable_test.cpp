// The connection table: implicit hydrogens, ring perception (every simple cycle, ring
// systems, smallest ring sizes, the limits of the ring list) and atom typing with the
// absorption of terminal atoms.

#include <gtest/gtest.h>

#include "kolbet/ctable.h"
#include "test_molecules.h"

namespace {

using kolbet_test::Bond;
using kolbet_test::Plus;
using kolbet_test::Direct;
using kolbet_test::Ring;

kolbet::ConnectionTable Table(const kolbet::InputMolecule& mol) {
  kolbet::ConnectionTable t;
  EXPECT_TRUE(kolbet::FillTable(mol, t));
  return t;
}

// A linear acene of `rings` fused six-membered rings.
kolbet::InputMolecule Acene(int rings) {
  std::vector<std::string> atoms(static_cast<size_t>(4 * rings + 2), "C");
  std::vector<Bond> bonds;
  // top row 1..rings+1, bottom row rings+2..2*rings+2, then a pair of side atoms per ring
  const int top = 1, bottom = rings + 2, side = 2 * rings + 3;
  for (int i = 0; i < rings; ++i) {
    bonds.push_back({top + i, side + 2 * i, 1});
    bonds.push_back({side + 2 * i, top + i + 1, 1});
    bonds.push_back({bottom + i, side + 2 * i + 1, 1});
    bonds.push_back({side + 2 * i + 1, bottom + i + 1, 1});
  }
  for (int i = 0; i <= rings; ++i) bonds.push_back({top + i, bottom + i, 1});
  return Direct(atoms, bonds);
}

TEST(Rings, CountsSystemsAndSmallestSizes) {
  struct Case {
    const char* what;
    kolbet::InputMolecule mol;
    int rings, systems;
    std::vector<int> sizes;
  } cases[] = {
      {"hexane", Direct({"C", "C", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}}), 0, 0,
       {0, 0, 0, 0, 0, 0}},
      {"naphthalene: two six-rings and the ten-ring around both",
       Direct(std::vector<std::string>(10, "C"), Plus(Ring(1, 6, true), {{6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 10, 4}, {10, 1, 4}})),
       3, 1, std::vector<int>(10, 6)},
      {"biphenyl: two systems", Direct(std::vector<std::string>(12, "C"), Plus(Plus(Ring(1, 6, true), Ring(7, 6, true)), {{1, 7, 1}})),
       2, 2, std::vector<int>(12, 6)},
      {"methylcyclopropane beside a cyclohexane through a chain",
       Direct(std::vector<std::string>(11, "C"), Plus(Plus(Ring(1, 3, false, false), Ring(5, 6, false, false)), {{1, 4, 1}, {4, 5, 1}, {11, 10, 1}})),
       2, 2, {3, 3, 3, 0, 6, 6, 6, 6, 6, 6, 0}},
      {"cubane: 28 simple cycles",
       Direct(std::vector<std::string>(8, "C"), {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 1, 1}, {5, 6, 1}, {6, 7, 1},
                                                   {7, 8, 1}, {8, 5, 1}, {1, 5, 1}, {2, 6, 1}, {3, 7, 1}, {4, 8, 1}}),
       28, 1, std::vector<int>(8, 4)},
  };
  for (auto& c : cases) {
    kolbet::ConnectionTable t = Table(c.mol);
    ASSERT_TRUE(kolbet::PerceiveRings(t)) << c.what;
    EXPECT_EQ(t.ringCount, c.rings) << c.what;
    EXPECT_EQ(t.ringSystemCount, c.systems) << c.what;
    std::vector<int> sizes;
    for (const auto& a : t.atoms) sizes.push_back(a.ringSize);
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
}

TEST(Rings, RingListHasItsLimits) {
  // 17 fused rings give 153 cycles in 4335 bytes of ring text; 18 give 171 in 5073 bytes,
  // more than the list holds.
  kolbet::ConnectionTable fits = Table(Acene(17));
  ASSERT_TRUE(kolbet::PerceiveRings(fits));
  EXPECT_EQ(fits.ringCount, 153);
  kolbet::ConnectionTable overflows = Table(Acene(18));
  EXPECT_FALSE(kolbet::PerceiveRings(overflows));
  // 250 atoms and more are refused.
  std::vector<std::string> chain(250, "C");
  std::vector<Bond> bonds;
  for (int i = 1; i < 250; ++i) bonds.push_back({i, i + 1, 1});
  kolbet::ConnectionTable large = Table(Direct(chain, bonds));
  EXPECT_FALSE(kolbet::PerceiveRings(large));
}

TEST(Table, ImplicitHydrogensCountAromaticBondsAsOneAndAHalf) {
  const kolbet::ConnectionTable t =
      Table(Direct({"C", "C", "C", "C", "C", "C", "C", "P", "O", "S"},
                   Plus(Ring(1, 6, true), {{1, 7, 1}, {7, 8, 1}, {8, 9, 2}, {7, 10, 1}})));
  EXPECT_EQ(t.atoms[1].hydrogens, 1);  // two aromatic bonds: 3
  EXPECT_EQ(t.atoms[0].hydrogens, 0);  // two aromatic and one single: 4
  EXPECT_EQ(t.atoms[6].hydrogens, 1);
  EXPECT_EQ(t.atoms[7].hydrogens, 0);  // phosphorus with bond sum 3
  EXPECT_EQ(t.atoms[9].hydrogens, 1);
  EXPECT_EQ(t.carbonCount, 7);
  // A symbol outside the element table stops the look-up: no carbons are counted.
  EXPECT_EQ(Table(Direct({"C", "Xx", "C"}, {{1, 2, 1}, {2, 3, 1}})).carbonCount, 0);
}

TEST(Table, RefusesMoreThan25Neighbours) {
  std::vector<std::string> atoms(27, "C");
  std::vector<Bond> bonds;
  for (int i = 2; i <= 27; ++i) bonds.push_back({1, i, 1});
  kolbet::ConnectionTable t;
  EXPECT_FALSE(kolbet::FillTable(Direct(atoms, bonds), t));
  bonds.pop_back();
  atoms.pop_back();
  EXPECT_TRUE(kolbet::FillTable(Direct(atoms, bonds), t));
}

struct TypingCase {
  const char* what;
  kolbet::InputMolecule mol;
  int atom;  // index after packing
  const char* type;
  int neighbours;
  size_t tableSize;
};

TEST(Typing, TypeCodesAndAbsorbedAtoms) {
  const TypingCase cases[] = {
      {"benzene, aromatic", Direct(std::vector<std::string>(6, "C"), Ring(1, 6, true)), 3, "CB ", 2, 6},
      {"furan, aromatic: carbons outside six-rings", Direct({"O", "C", "C", "C", "C"}, Ring(1, 5, true)), 1, "Cb ", 2, 5},
      {"acetonitrile, nitrogen first", Direct({"N", "C", "C"}, {{1, 2, 3}, {2, 3, 1}}), 0, "CN ", 1, 2},
      {"acetonitrile, carbon first", Direct({"C", "C", "N"}, {{1, 2, 1}, {2, 3, 3}}), 1, "CN ", 1, 2},
      {"acetic acid", Direct({"C", "C", "O", "O"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}), 1, "CO ", 2, 3},
      {"nitrobenzene with two N=O", Direct({"C", "C", "C", "C", "C", "C", "N", "O", "O"}, Plus(Ring(1, 6, true), {{1, 7, 1}, {7, 8, 2}, {7, 9, 2}})),
       6, "No ", 1, 7},
      {"dimethyl sulfone", Direct({"C", "S", "O", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}, {2, 5, 1}}), 1, "So ", 2, 3},
      {"dimethyl sulfoxide", Direct({"C", "S", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}), 1, "SO ", 2, 3},
      {"imine nitrogen", Direct({"C", "C", "N", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}}), 2, "NI ", 2, 4},
      {"azo nitrogen", Direct({"C", "N", "N", "C"}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}}), 1, "NA ", 2, 4},
      {"alkyne carbon", Direct({"C", "C", "C"}, {{1, 2, 3}, {2, 3, 1}}), 0, "CT ", 1, 3},
      {"chlorine keeps its bare symbol", Direct({"C", "Cl"}, {{1, 2, 1}}), 1, "Cl ", 1, 2},
      {"trimethyl phosphate P=O", Direct({"P", "O", "O", "O", "O"}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}), 0, "PO ", 3, 4},
  };
  for (const TypingCase& c : cases) {
    kolbet::ConnectionTable t = Table(c.mol);
    ASSERT_TRUE(kolbet::PerceiveRings(t)) << c.what;
    ASSERT_TRUE(kolbet::TypeAtoms(t)) << c.what;
    ASSERT_EQ(t.atoms.size(), c.tableSize) << c.what;
    EXPECT_EQ(t.atoms[static_cast<size_t>(c.atom)].type, c.type) << c.what;
    EXPECT_EQ(t.atoms[static_cast<size_t>(c.atom)].neighbours.size(), static_cast<size_t>(c.neighbours)) << c.what;
  }
}

TEST(Typing, UnknownBondOrderFails) {
  kolbet::ConnectionTable t = Table(Direct({"C", "C", "C"}, {{1, 2, 5}, {2, 3, 1}}));
  ASSERT_TRUE(kolbet::PerceiveRings(t));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kolbet::TypeAtoms(t));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown valence type\n");
}

}  // namespace
