// Estimates by group contributions: the sums, the classes and the low-reliability rules on
// molecules whose groups can be counted by hand, and the molecules that cannot be estimated.

#include <gtest/gtest.h>

#include "kolbet/ctable.h"
#include "kolbet/estimation.h"
#include "test_molecules.h"

namespace {

using kolbet_test::Bond;
using kolbet_test::Plus;
using kolbet_test::Direct;
using kolbet_test::MolText;
using kolbet_test::MoleculeOf;
using kolbet_test::Ring;

const std::vector<Bond> kCube = {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 1, 1}, {5, 6, 1}, {6, 7, 1},
                                 {7, 8, 1}, {8, 5, 1}, {1, 5, 1}, {2, 6, 1}, {3, 7, 1}, {4, 8, 1}};

struct EstimateCase {
  const char* what;
  std::vector<std::string> atoms;
  std::vector<Bond> bonds;
  double estimate;  // to one decimal
  double interval;
  const char* className;
};

class Estimates : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimates, FromMolText) {
  const EstimateCase& c = GetParam();
  kolbet::InputMolecule mol;
  ASSERT_TRUE(MoleculeOf(MolText(c.atoms, c.bonds), mol)) << c.what;
  kolbet::Estimate e;
  ASSERT_TRUE(kolbet::EstimateRetentionIndex(mol, e)) << c.what;
  EXPECT_NEAR(e.estimate, c.estimate, 0.05) << c.what;
  EXPECT_DOUBLE_EQ(e.interval, c.interval) << c.what;
  EXPECT_STREQ(e.className, c.className) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Kolbet, Estimates,
    ::testing::Values(
        // -CH3 110.0 + >CH2 99.4 + 1-OH 253.3
        EstimateCase{"ethanol", {"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}}, 462.7, 40.8, "Alcohols"},
        // -CH3 + 5 aaCH 113.4 + aaC- 116.6, whether the file writes the ring aromatic or alternating
        EstimateCase{"toluene, aromatic bonds", {"C", "C", "C", "C", "C", "C", "C"}, Plus(Ring(1, 6, true), {{1, 7, 1}}),
                     793.6, 55.0, "Aromatic Hydrocarbons"},
        EstimateCase{"toluene, alternating bonds", {"C", "C", "C", "C", "C", "C", "C"},
                     Plus(Ring(1, 6, false, false), {{1, 7, 1}}), 793.6, 55.0, "Aromatic Hydrocarbons"},
        // a hydroxyl and a chlorine: no class allows both
        EstimateCase{"2-chloroethanol", {"Cl", "C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}},
                     235.8 + 2 * 99.4 + 253.3, 88.5, "Diverse functional groups"},
        // 3 of 5 atoms fluorine: -CH3 + >C< + 3 x -F, lowered by 123
        EstimateCase{"1,1,1-trifluoroethane", {"C", "C", "F", "F", "F"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 1}},
                     110.0 - 6.3 - 3 * 16.5 - 123.0, 174.0, "Low reliability"},
        // 8 >CrH-; 28 rings against E = 2 ring-size units
        EstimateCase{"cubane", {"C", "C", "C", "C", "C", "C", "C", "C"}, kCube, 8 * 71.0 - 123.0, 174.0, "Low reliability"},
        // ketone: -CH3 x 2 + >CO
        EstimateCase{"acetone", {"C", "C", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, 2 * 110.0 + 235.4, 57.0, "Ketones"},
        // ester -CO-O- taken as one group before the single-atom rows
        EstimateCase{"methyl acetate", {"C", "C", "O", "O", "C"}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}},
                     2 * 110.0 + 266.7, 46.5, "Esters"},
        // phenol: p-OH on an aromatic carbon
        EstimateCase{"phenol", {"C", "C", "C", "C", "C", "C", "O"}, Plus(Ring(1, 6, false), {{1, 7, 1}}),
                     5 * 113.4 + 116.6 + 217.4, 69.7, "Phenols"},
        // pyridine in alternating form comes out aromatic: 5 aaCH + aaN
        EstimateCase{"pyridine", {"N", "C", "C", "C", "C", "C"}, Ring(1, 6, false), 5 * 113.4 + 107.2, 82.5,
                     "Nitrogen-containing"},
        // nitrile: the nitrogen is absorbed into "CN "
        EstimateCase{"propionitrile", {"N", "C", "C", "C"}, {{1, 2, 3}, {2, 3, 1}, {3, 4, 1}}, 355.3 + 99.4 + 110.0, 82.5,
                     "Nitrogen-containing"}));

TEST(Estimates, MoleculesThatCannotBeEstimated) {
  struct Case {
    const char* what;
    std::vector<std::string> atoms;
    std::vector<Bond> bonds;
  } cases[] = {
      {"methanol: one carbon", {"C", "O"}, {{1, 2, 1}}},
      {"hexafluoroethane: sum not above 0", {"C", "C", "F", "F", "F", "F", "F", "F"},
       {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {2, 6, 1}, {2, 7, 1}, {2, 8, 1}}},
      {"boron is not accepted", {"C", "C", "B"}, {{1, 2, 1}, {2, 3, 1}}},
      {"tin is not accepted", {"C", "C", "Sn"}, {{1, 2, 1}, {2, 3, 1}}},
      {"an allene carbon matches no group", {"C", "C", "C"}, {{1, 2, 2}, {2, 3, 2}}},
      {"a hydrogen held by two bonds stays and matches nothing", {"C", "H", "C"}, {{1, 2, 1}, {2, 3, 1}}},
      {"nitroso on an aromatic ring", {"C", "C", "C", "C", "C", "C", "N", "O"},
       Plus(Ring(1, 6, false), {{1, 7, 1}, {7, 8, 2}})},
  };
  for (const Case& c : cases) {
    kolbet::InputMolecule mol;
    ASSERT_TRUE(MoleculeOf(MolText(c.atoms, c.bonds), mol)) << c.what;
    kolbet::Estimate e;
    EXPECT_FALSE(kolbet::EstimateRetentionIndex(mol, e)) << c.what;
  }
  kolbet::Estimate e;
  EXPECT_FALSE(kolbet::EstimateRetentionIndex(Direct({"C", "C", "C", "C"}, {{1, 2, 1}, {3, 4, 1}}), e)) << "two pieces";
  EXPECT_FALSE(kolbet::EstimateRetentionIndex(Direct({}, {}), e)) << "no atom";
}

std::array<uint8_t, kolbet::kGroupRows> GroupsOf(const kolbet::InputMolecule& mol) {
  kolbet::ConnectionTable t;
  std::array<uint8_t, kolbet::kGroupRows> counts{};
  EXPECT_TRUE(kolbet::FillTable(mol, t));
  EXPECT_TRUE(kolbet::PerceiveRings(t));
  EXPECT_TRUE(kolbet::TypeAtoms(t));
  EXPECT_TRUE(kolbet::CountGroups(t, counts));
  return counts;
}

TEST(Estimates, AlternatingRingFromADrawingCountsAsDoubleBondedRingCarbons) {
  // A drawing passes no aromaticity perception: its Kekule toluene is a ring of =CrH- and =Cr<.
  const auto counts = GroupsOf(Direct({"C", "C", "C", "C", "C", "C", "C"}, Plus(Ring(1, 6, false), {{1, 7, 1}})));
  EXPECT_EQ(counts[37], 5);
  EXPECT_EQ(counts[39], 1);
  EXPECT_EQ(counts[28], 1);
  EXPECT_EQ(counts[40] + counts[41], 0);
}

TEST(Estimates, ChlorineAndHydroxylTakeTheirClassFromTheFirstNeighbour) {
  // 1-Cl after a CH2, 2-Cl after a CH, 3-Cl after a quaternary carbon, p-Cl on a ring.
  EXPECT_EQ(GroupsOf(Direct({"Cl", "C", "C"}, {{1, 2, 1}, {2, 3, 1}}))[48], 1);
  EXPECT_EQ(GroupsOf(Direct({"Cl", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}}))[49], 1);
  EXPECT_EQ(GroupsOf(Direct({"Cl", "C", "C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 1}}))[50], 1);
  EXPECT_EQ(GroupsOf(Direct({"C", "C", "C", "C", "C", "C", "Cl"}, Plus(Ring(1, 6, true), {{1, 7, 1}})))[51], 1);
  // The hydroxyl of 2-propanol sits on a CH: 2-OH.
  EXPECT_EQ(GroupsOf(Direct({"C", "C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}}))[58], 1);
}

}  // namespace
