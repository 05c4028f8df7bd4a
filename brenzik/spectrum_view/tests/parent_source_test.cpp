// Where the parent mass comes from: the choice a new compound offers, when "Select" may run,
// and how the spectrum pane takes an announced source.
#include <gtest/gtest.h>

#include "brenzik/spectrum_view/parent_source.h"

namespace brenzik {
namespace {

// A compound weight wins over the highest m/z. Without one the highest m/z serves, cut to a whole
// number for the masses while the text keeps its decimals: 247.5 gives 247 and "max=247.5". A
// weight of 4500 stays the molecular parent, but the typed value stops at 4000 and the source
// moves to the typed m/z.
TEST(ParentSource, ANewCompoundOffersItsWeightOrTheHighestMz) {
  struct Case {
    const char* what;
    bool hasWeight;
    double parentIonMass, highestMz;
    int decimals;
    double molecular, typed;
    const char* text;
    bool enabled;
    int source;
  } cases[] = {
      {"2-hexanone", true, 100.0886, 101, 4, 100.0886, 100.0886, "mw=100.0886", true, kParentMolecularWeight},
      {"nominal weight", true, 100, 101, 0, 100, 100, "mw=100", true, kParentMolecularWeight},
      {"a weight above 4000 is typed, limited", true, 4500, 0, 0, 4500, 4000, "mw=4500", true, kParentTypedMz},
      {"no weight: the highest m/z", false, 0, 247.5, 1, 247, 247, "max=247.5", true, kParentMolecularWeight},
      {"a highest m/z of 1 counts as 10", false, 0, 1, 0, 10, 10, "max=10", true, kParentMolecularWeight},
      {"nothing: the mouse picks", false, 0, 0, 0, -1, 1, "mw=???", false, kParentMouseClick},
  };
  for (const Case& c : cases) {
    const ParentMassChoice got = RefreshParentMass(c.hasWeight, c.parentIonMass, c.highestMz, c.decimals);
    EXPECT_DOUBLE_EQ(got.molecularParent, c.molecular) << c.what;
    EXPECT_DOUBLE_EQ(got.typedMz, c.typed) << c.what;
    EXPECT_EQ(got.radioText, c.text) << c.what;
    EXPECT_EQ(got.radioEnabled, c.enabled) << c.what;
    EXPECT_EQ(got.source, c.source) << c.what;
  }
}

// The limit of 4000, itself allowed, applies to the mass of the chosen source only. A molecular
// parent of 4500 disables the command though the typed and pending values are 4000, and with the
// mouse as source the two 9999 values do not count.
TEST(ParentSource, SelectNeedsACountAPendingParentAndAParentUpTo4000) {
  struct Case {
    const char* what;
    int count, source;
    double typed, molecular, pending;
    bool enabled;
  } cases[] = {
      {"molecular weight", 3, kParentMolecularWeight, 1, 100, 100, true},
      {"no fragments asked", 0, kParentMolecularWeight, 1, 100, 100, false},
      {"nothing pending", 3, kParentMouseClick, 1, 100, 0, false},
      {"a molecular parent above 4000", 3, kParentMolecularWeight, 4000, 4500, 4000, false},
      {"a typed parent above 4000", 3, kParentTypedMz, 4001, 100, 100, false},
      {"a typed parent of 4000", 3, kParentTypedMz, 4000, 100, 4000, true},
      {"the mouse's parent", 2, kParentMouseClick, 9999, 9999, 58, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectEnabled(c.count, c.source, c.typed, c.molecular, c.pending), c.enabled) << c.what;
}

// One state goes through all the steps, so their order matters: each result depends on what the
// step before left.
TEST(ParentSource, TheSpectrumPaneSetsTheParentWhenItChangesOrIsForced) {
  ParentSourceState s;
  struct Step {
    const char* what;
    int code;
    double mz;
    bool setAgain;
    // The parent m/z after the step. The mouse source sets it to 0 whatever m/z comes with the
    // code, as with 85 here.
    double parentMz;
  } steps[] = {
      {"molecular weight", kParentMolecularWeight, 100, true, 100},
      {"the same again", kParentMolecularWeight, 100, false, 100},
      {"the same, forced", kParentMolecularWeight | kParentForceBit, 100, true, 100},
      {"a typed m/z", kParentTypedMz, 85, true, 85},
      {"the mouse", kParentMouseClick, 85, true, 0},
      {"the mouse again", kParentMouseClick, 0, false, 0},
      {"an unknown source keeps the values", 7, 50, false, 0},
      {"back to the weight", kParentMolecularWeight, 100, true, 100},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(ApplyParentSource(s, step.code, step.mz), step.setAgain) << step.what;
    EXPECT_DOUBLE_EQ(s.parentMz, step.parentMz) << step.what;
    // The low four bits of the code are kept as the source, even for the unknown 7.
    EXPECT_EQ(s.source, step.code & 0xF) << step.what;
  }
  // The typed and molecular values are held apart from the current parent, so 85 outlasts the
  // later changes of source.
  EXPECT_DOUBLE_EQ(s.typedParentMz, 85);
  EXPECT_DOUBLE_EQ(s.molecularParentMz, 100);
}

}  // namespace
}  // namespace brenzik
