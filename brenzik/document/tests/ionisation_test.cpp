// The precursor's ionisation, the parent-ion mass and ion formula, the peaks a
// fragmentation run matches, and the stepping through listed fragments.

#include <gtest/gtest.h>

#include "brenzik/document/ionisation.h"

namespace brenzik {
namespace {

TEST(Ionisation, PrecursorTypes) {
  const struct {
    const char* type;
    int32_t mode;
    bool deprotonated;
  } cases[] = {
      {"[M+Na]+", kSodiumAdduct, false}, {"[M+NH4]+", kProtonated, false}, {"[M]+", kProtonated, false},
      {"[M+K]+", kPotassiumAdduct, false}, {"[M+H]+", kProtonated, false}, {"[M-H]-", kNoIonisation, true},
      {"", kSodiumAdduct, true},  // nothing changes: the state set before the call stays
      {"M-H", kSodiumAdduct, true},
  };
  for (const auto& c : cases) {
    IonisationState s;
    s.mode = kSodiumAdduct;
    s.deprotonated = true;
    s.ParsePrecursorType(c.type);
    EXPECT_EQ(s.mode, c.mode) << c.type;
    EXPECT_EQ(s.deprotonated, c.deprotonated) << c.type;
  }
}

// A compound's ion type belongs to that compound: the user's own choice comes back with the
// next compound that names none, and a choice made meanwhile stays.
TEST(Ionisation, AnIonTypeLastsOnlyAsLongAsItsCompound) {
  IonisationState s;
  s.Choose(kProtonated, false);  // "Protonate molecule", as the options stored it
  s.ParsePrecursorType("[M+Na]+");
  EXPECT_EQ(s.mode, kSodiumAdduct);
  s.ParsePrecursorType("[M-H]-");
  EXPECT_EQ(s.mode, kNoIonisation);
  EXPECT_TRUE(s.deprotonated);
  s.ParsePrecursorType("");
  EXPECT_EQ(s.mode, kProtonated) << "an electron-ionisation spectrum is no sodium adduct";
  EXPECT_FALSE(s.deprotonated);
  s.ParsePrecursorType("");
  EXPECT_EQ(s.mode, kProtonated);

  s.ParsePrecursorType("[M+K]+");
  s.Choose(kNoIonisation, false);  // the user switched the adduct off for this compound
  s.ParsePrecursorType("");
  EXPECT_EQ(s.mode, kNoIonisation);
}

TEST(Ionisation, ParentIonMassAndFormula) {
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  IonisationState s;
  s.mode = kProtonated;
  EXPECT_DOUBLE_EQ(ParentIonMass(s, 0, 180, tables), 181.0);
  EXPECT_DOUBLE_EQ(ParentIonMass(s, 180.0634, 180, tables), 181.0634);  // the parent mass first
  s.mode = kSodiumAdduct;
  EXPECT_NEAR(ParentIonMass(s, 0, 180, tables), 202.9897692809, 1e-6);
  s.mode = kPotassiumAdduct;
  EXPECT_NEAR(ParentIonMass(s, 0, 180, tables), 218.96370668, 1e-6);
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+K]+"), "C6H12O6(K)");
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+Na]+"), "C6H12O6(Na)");
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", ""), "C6H12O6(H)");
  EXPECT_EQ(IonFormulaText(s, "", "[M+K]+"), "");
  s.mode = kNoIonisation;
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+K]+"), "C6H12O6");
  EXPECT_DOUBLE_EQ(ParentIonMass(s, 0, 180, tables), 180);
}

TEST(Ionisation, PeaksForFragmentation) {
  DocSpectrum s;
  EXPECT_EQ(FragmentationPoints(s, false), nullptr);
  s.firstPeaks.decimals = 4;
  s.secondPeaks.decimals = 0;
  s.firstPoints = {{77.0391, 999}};
  s.secondPoints = {{77, 999}};
  EXPECT_EQ(FragmentationPoints(s, true), &s.secondPoints);
  EXPECT_EQ(FragmentationPoints(s, false), &s.firstPoints);
  s.firstPoints.clear();
  EXPECT_EQ(FragmentationPoints(s, false), &s.secondPoints);  // unit masses rather than none
}

TEST(Ionisation, SteppingWrapsAndRewindGoesBackTwo) {
  EXPECT_EQ(RewoundFragmentPosition(1, 4), 3);
  EXPECT_EQ(NextFragmentPosition(3, 4), 0);
  EXPECT_EQ(PreviousFragmentPosition(0, 4), 3);
  EXPECT_EQ(RewoundFragmentPosition(0, 1), 0);
  EXPECT_EQ(NextFragmentPosition(0, 0), 0);
  EXPECT_TRUE(KeyStepsForward(true, 0));
  EXPECT_FALSE(KeyStepsForward(false, 0));
  EXPECT_TRUE(KeyStepsForward(false, 2));  // the left arrow with sort order 2 steps forward
}

}  // namespace
}  // namespace brenzik
