// The m/z bar's tolerance model: typed and picked values, the unit switch, low resolution
// and back, the display limits, the start from the saved history, and the fragment list.
#include <gtest/gtest.h>

#include "brenzik/shell/mz_bar_model.h"

namespace brenzik {
namespace {

// Bar connects an MzBarModel to plain variables: the model changes the tolerance in place, reads
// showFragments as the tests change it, and reports through two callbacks that fill hints and
// history. The constructor starts the model and then empties both logs, so a test sees only what
// its own calls caused. Tests type text, switch units or toggle the resolution, then compare the
// tolerance in force, the text shown and the hints sent. The model comes last because it is built
// from the members above it.
struct Bar {
  MassTolerance tolerance;
  bool resolutionChanged = false;
  bool showFragments = true;
  std::vector<std::pair<int, HintPayload>> hints;
  std::vector<std::string> history;
  // The callbacks capture this, so a Bar has to stay where it was built; a copy would still log
  // into the first one.
  MzBarModel model{tolerance, resolutionChanged, showFragments,
                   {[this](int hint, const HintPayload& p) { hints.emplace_back(hint, p); },
                    [this](const std::string& text) { history.push_back(text); }}};
  // Unit 2 is ppm and 3 is mDa, the same codes UnitMode returns.
  Bar(double last = 10, bool low = false, int unit = 2) {
    model.Start(last, low, unit);
    hints.clear();
    history.clear();
  }
};

TEST(LooseNumber, ReadsDigitsAndTheFractionAfterTheFirstOtherCharacter) {
  // In "5a6" the letter takes the place of the decimal point, giving 5.6, and in "3.1x4" a later
  // letter is skipped; a comma ends the number, and a minus sign is dropped. The last text is
  // written as two literals because a hex escape would otherwise swallow the 9.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5}, {"  +7", 7}, {"5a6", 5.6}, {"1,5", 1}, {"", 0}, {"abc", 0},
               {"3.1x4", 3.14}, {"-20 ppm", 20}, {"\xe9" "9", 9}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseLooseNumber(c.text), c.value) << c.text;
}

TEST(ToleranceBox, TypedTextIsCleanedAndTakenInItsUnit) {
  struct Case {
    bool ppm;
    const char* typed;
    int caret;
    const char* text;
    int newCaret;
    // Only the value for the row's unit is compared; the other is a filler 0. Despite its name,
    // mdaValue is the absolute tolerance, a thousandth of the mDa figure: 4899 typed gives 4.899.
    double ppmValue, mdaValue;  // in force afterwards
    int hint;
  } cases[] = {
      {true, "5a", 2, "5", 1, 5, 0, kHintToleranceChanged},
      {true, "05", 2, "5", 1, 5, 0, kHintToleranceChanged},
      {true, "0.5", 3, "0.5", 3, 0.5, 0, kHintToleranceChanged},
      {true, "5a6", 2, "56", 1, 56, 0, kHintToleranceChanged},
      {true, "20000", 5, "20000", 5, 10, 0, 0},  // outside 0.1..10000: only kept in the history
      {false, "4899", 4, "4899", 4, 0, 4.899, kHintToleranceChanged},
      {false, "5000", 4, "5000", 4, 0, 0.5, kHintToleranceChanged},  // refused: 500 mDa stay
  };
  for (const Case& c : cases) {
    // The starting value is what remains when the typed one is refused: 20000 leaves 10 ppm and
    // sends no hint, while 5000 leaves 500 mDa and still sends one.
    Bar bar(c.ppm ? 10 : 500, false, c.ppm ? 2 : 3);
    const MzBarModel::Edit edit = bar.model.ToleranceEditChange(c.typed, c.caret);
    EXPECT_EQ(edit.text, c.text) << c.typed;
    EXPECT_EQ(edit.caret, c.newCaret) << c.typed;
    EXPECT_EQ(bar.tolerance.ppmMode, c.ppm) << c.typed;
    if (c.ppm)
      EXPECT_DOUBLE_EQ(bar.tolerance.ppm, c.ppmValue) << c.typed;
    else
      EXPECT_DOUBLE_EQ(bar.tolerance.absoluteTolerance, c.mdaValue) << c.typed;
    if (c.hint == 0) {
      EXPECT_TRUE(bar.hints.empty()) << c.typed;
    } else {
      ASSERT_EQ(bar.hints.size(), 1u) << c.typed;
      EXPECT_EQ(bar.hints[0].first, c.hint);
    }
    // The history takes the cleaned text even when the value is refused.
    ASSERT_FALSE(bar.history.empty());
    EXPECT_EQ(bar.history.back(), c.text);
  }
  Bar bar;
  bar.model.ToleranceEditChange("5a", 2);
  // The second number of the pair marks the unit: 1 for ppm, 0 for mDa.
  EXPECT_EQ(bar.hints[0].second.tolerance, std::make_pair(5.0, 1.0));
}

TEST(ToleranceBox, RefusedMdaValueShowsThePreviousValueAndKeepsTheUnit) {
  Bar bar(500, false, 3);
  bar.model.ToleranceEditChange("5000x", 5);
  EXPECT_EQ(bar.model.mdaText(), "500");
  EXPECT_FALSE(bar.tolerance.ppmMode);
  EXPECT_DOUBLE_EQ(bar.tolerance.absoluteTolerance, 0.5);
}

TEST(ToleranceUnit, SwitchingConvertsAtTheReferenceMz) {
  Bar bar(10, false, 2);
  // The reference comes first because ppm is relative to it: 10 ppm of 500 is 500 * 10 / 1000000 =
  // 0.005, which the box shows as 5.0 mDa.
  bar.model.SetReferenceMz(500);
  EXPECT_DOUBLE_EQ(bar.tolerance.absoluteTolerance, 0.005);
  bar.model.SwitchUnit();
  EXPECT_FALSE(bar.tolerance.ppmMode);
  EXPECT_EQ(bar.model.boxText(), "5.0");  // below 10 mDa with one decimal
  // In high resolution, selector entry 1 is ppm and entry 2 is mDa.
  EXPECT_EQ(bar.model.selectorIndex(), 2);
  EXPECT_DOUBLE_EQ(bar.tolerance.ppm, 10);
  ASSERT_EQ(bar.hints.size(), 1u);
  EXPECT_EQ(bar.hints[0].second.tolerance, std::make_pair(5.0, 0.0));
  bar.model.SwitchUnit();
  EXPECT_TRUE(bar.tolerance.ppmMode);
  EXPECT_EQ(bar.model.boxText(), "10");
  EXPECT_EQ(bar.model.selectorIndex(), 1);
  EXPECT_EQ(bar.history, (std::vector<std::string>{"5.0", "10"}));
}

TEST(ToleranceDisplay, LimitsAndOnlyWhileFragmentsAreShown) {
  struct Case {
    double ppm;
    const char* text;
  } cases[] = {{0.01, "0.1"}, {150000, "99999"}, {9.94, "9.9"}, {10.4, "10"}, {3, "3.0"}};
  // Text is held between 0.1 and 99999, with one decimal below 10 and none above: 9.94 becomes 9.9
  // and 10.4 becomes 10.
  for (const Case& c : cases) {
    Bar bar;
    bar.model.ShowPpmTolerance(c.ppm, 100, 4);
    EXPECT_EQ(bar.model.ppmText(), c.text) << c.ppm;
  }
  Bar bar;
  bar.showFragments = false;
  const std::string before = bar.model.ppmText();
  bar.model.ShowPpmTolerance(3, 100, 4);
  bar.model.ShowMdaTolerance(0.003, 4);
  EXPECT_EQ(bar.model.ppmText(), before);
  // The bar started in ppm, so the mDa text was still empty and must stay so.
  EXPECT_EQ(bar.model.mdaText(), "");
}

TEST(LowResolution, EntersWithHalfUnitWindowAndRestoresTheUnitAndValueBefore) {
  // There are two ways back to high resolution, the toggle and the selector's second entry, and
  // both must restore the same state.
  for (const bool bySelector : {false, true}) {
    Bar bar(10, false, 2);
    bar.showFragments = false;  // the value put into force does not depend on it
    bar.model.ToggleResolution();
    EXPECT_TRUE(bar.tolerance.lowResolution);
    EXPECT_FALSE(bar.model.boxEnabled());
    EXPECT_DOUBLE_EQ(bar.tolerance.absoluteTolerance, 0.5);
    EXPECT_EQ(bar.tolerance.decimals, 0);
    EXPECT_EQ(bar.model.selector(), (std::vector<SelectorItem>{{"Low Res", 0}, {"Hi Res", 1}}));
    EXPECT_EQ(bar.model.selectorIndex(), 0);
    ASSERT_EQ(bar.hints.size(), 1u);
    // Changing the resolution is announced as new data, not as a changed tolerance.
    EXPECT_EQ(bar.hints[0].first, kHintNewData);
    EXPECT_FALSE(bar.resolutionChanged);

    if (bySelector)
      bar.model.SetToleranceMode(bar.model.selector()[1].data);
    else
      bar.model.ToggleResolution();
    EXPECT_FALSE(bar.tolerance.lowResolution);
    EXPECT_TRUE(bar.model.boxEnabled());
    EXPECT_TRUE(bar.tolerance.ppmMode);
    // The 0.5 window of low resolution must not replace the ppm value set before.
    EXPECT_DOUBLE_EQ(bar.tolerance.ppm, 10);
    EXPECT_EQ(bar.model.boxText(), "10");
    EXPECT_EQ(bar.tolerance.decimals, 4);
    EXPECT_EQ(bar.model.selectorIndex(), 1);
    ASSERT_EQ(bar.hints.size(), 2u);
    EXPECT_EQ(bar.hints[1].first, kHintNewData);
  }
}

TEST(MzBarStart, FromTheSavedHistory) {
  // ppm: the tolerance in force; mDa and low resolution: the absolute tolerance.
  struct Case {
    // Saved values of 0 and 6000 fall back to 40 ppm or 500 mDa, although typed ppm values may go
    // up to 10000. Low resolution takes 0.5 whatever was saved, so the 12 has no effect.
    double last;
    bool low;
    int unit;
    bool ppmMode;
    double value;
    const char* box;
    int decimals;
  } cases[] = {
      {0, false, 2, true, 40, "40", 4},       {6000, false, 2, true, 40, "40", 4},
      {0, false, 3, false, 0.5, "500", 4},    {6000, false, 3, false, 0.5, "500", 4},
      {12, false, 2, true, 12, "12", 4},      {0.5, false, 3, false, 0.0005, "0.5", 4},
      {12, true, 3, false, 0.5, "500", 0},
  };
  for (const Case& c : cases) {
    Bar bar(c.last, c.low, c.unit);
    EXPECT_EQ(bar.tolerance.ppmMode, c.ppmMode) << c.last;
    EXPECT_DOUBLE_EQ(c.ppmMode ? bar.tolerance.ppm : bar.tolerance.absoluteTolerance, c.value) << c.last;
    EXPECT_EQ(bar.model.boxText(), c.box) << c.last;
    EXPECT_EQ(bar.tolerance.decimals, c.decimals) << c.last;
    EXPECT_EQ(bar.tolerance.lowResolution, c.low);
    EXPECT_EQ(bar.model.boxEnabled(), !c.low);
    EXPECT_EQ(bar.model.UnitMode(), c.ppmMode ? 2 : 3);
  }
}

// The second argument is the number of fragments at that m/z; each gets a line with its position
// counted from 1. The m/z is written without trailing zeros.
TEST(FragmentBar, ComboTexts) {
  EXPECT_EQ(FragmentComboTexts(120, 3), (std::vector<std::string>{"mz=120 (1/3)", "mz=120 (2/3)", "mz=120 (3/3)"}));
  EXPECT_EQ(FragmentComboTexts(91.05480, 1), std::vector<std::string>{"mz=91.0548 (1/1)"});
}

}  // namespace
}  // namespace brenzik
