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

// A precursor without an ion type takes the ion of its polarity, which the type's sign gives
// when the record names no ion mode; the type wins where it names an ion.
TEST(Ionisation, APolarityMakesTheIonWhereTheTypeNamesNone) {
  const struct {
    const char* type;
    char ionMode;
    char polarity;
    int32_t mode;
    bool deprotonated;
  } cases[] = {
      {"", 'P', 'P', kProtonated, false},        {"", 'N', 'N', kNoIonisation, true},
      {"[M+Na]+", 'P', 'P', kSodiumAdduct, false}, {"[M-H]-", 0, 'N', kNoIonisation, true},
      {"[M+H]+", 0, 'P', kProtonated, false},     {"", 0, 0, kSodiumAdduct, true},  // the state set before stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.type << "\" " << (c.ionMode ? c.ionMode : '0'));
    EXPECT_EQ(PrecursorPolarity(c.type, c.ionMode), c.polarity);
    IonisationState s;
    s.mode = kSodiumAdduct;
    s.deprotonated = true;
    s.ParsePrecursorType(c.type, c.polarity);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.deprotonated, c.deprotonated);
  }
}

// Why nothing fits a precursor calculated as a neutral molecule; nothing to say for a
// charged one or without a precursor.
TEST(Ionisation, UnchargedPrecursorReason) {
  IonisationState none;
  EXPECT_NE(UnchargedPrecursorReason(none, 195.0878, "").find("the precursor's ion type is not known"), std::string::npos);
  EXPECT_NE(UnchargedPrecursorReason(none, 195.0878, "[M+H]+").find("the charge of the [M+H]+ precursor is set to 0"),
            std::string::npos);
  EXPECT_EQ(UnchargedPrecursorReason(none, 0, ""), "") << "no precursor";
  IonisationState protonated;
  protonated.mode = kProtonated;
  EXPECT_EQ(UnchargedPrecursorReason(protonated, 195.0878, ""), "");
  IonisationState deprotonated;
  deprotonated.deprotonated = true;
  EXPECT_EQ(UnchargedPrecursorReason(deprotonated, 205.1235, ""), "");
}

// The stored precursor is the ion; an exact parent mass takes the exact adduct ion (the
// electron counted); a nominal molecular weight keeps whole units.
TEST(Ionisation, ParentIonMass) {
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  const struct {
    const char* what;
    int32_t mode;
    bool deprotonated;
    ParentMasses masses;
    double expected;
    bool exact;
  } cases[] = {
      {"ibuprofen [M-H]- precursor", kNoIonisation, true, {205.1233, 206.1307, 206}, 205.1233, true},
      {"caffeine [M+H]+ precursor", kProtonated, false, {195.0877, 194.0804, 194}, 195.0877, true},
      {"ibuprofen [M-H]- exact", kNoIonisation, true, {0, 206.1306798, 206}, 205.1234, true},
      {"caffeine [M+H]+ exact", kProtonated, false, {0, 194.0803756, 194}, 195.08765, true},
      {"[M+Na]+ exact", kSodiumAdduct, false, {0, 527.3251, 527}, 550.3143, true},
      {"[M+K]+ exact", kPotassiumAdduct, false, {0, 180.0634, 180}, 219.02656, true},
      {"neutral exact", kNoIonisation, false, {0, 180.0634, 180}, 180.0634, true},
      {"precursor beyond any ion: the exact mass", kProtonated, false, {20000, 194.0804, 194}, 195.08768, true},
      {"nominal [M+H]+", kProtonated, false, {0, 0, 180}, 181.0, false},
      {"nominal [M-H]-", kNoIonisation, true, {0, 0, 180}, 179.0, false},
      {"nominal neutral", kNoIonisation, false, {0, 0, 180}, 180.0, false},
      {"nominal [M+Na]+", kSodiumAdduct, false, {0, 0, 180}, 202.9897692809, false},
      {"nominal [M+K]+", kPotassiumAdduct, false, {0, 0, 180}, 218.96370668, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IonisationState s;
    s.mode = c.mode;
    s.deprotonated = c.deprotonated;
    EXPECT_NEAR(ParentIonMass(s, c.masses, tables), c.expected, c.exact ? 0.00005 : 1e-9);
    EXPECT_EQ(ParentIonIsExact(c.masses), c.exact);
  }
}

TEST(Ionisation, IonFormula) {
  IonisationState s;
  s.mode = kPotassiumAdduct;
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+K]+"), "C6H12O6(K)");
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+Na]+"), "C6H12O6(Na)");
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", ""), "C6H12O6(H)");
  EXPECT_EQ(IonFormulaText(s, "", "[M+K]+"), "");
  s.mode = kNoIonisation;
  EXPECT_EQ(IonFormulaText(s, "C6H12O6", "[M+K]+"), "C6H12O6");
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
