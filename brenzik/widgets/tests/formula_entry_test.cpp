// The formula box: texts and histories recorded together, the two lists switched, the INI
// keys written and read back, and the current formula on the right-button menu.
#include <gtest/gtest.h>

#include "brenzik/widgets/formula_entry.h"
#include "brenzik/widgets/number_entry.h"
#include "brenzik/testing/widget_test_app.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

constexpr char kSection[] = "Formula and Element Lists";

// The mass box is declared before the formula box, so it is destroyed after it; the formula box
// has been given a pointer to it as its companion.
struct Boxes {
  FloatCombo mass{1};
  FormComboBox formula{2, kSection};
  Boxes() { formula.SetCompanion(&mass); }
};

TEST(FormulaBox, SetTextsRecordsBothTextsAndTreatsAMassWithATrailingPointAsTheSame) {
  brenzik_test::EnsureWidgetTestApp();
  Boxes b;
  b.formula.SetTexts("", "");
  EXPECT_TRUE(b.formula.history().formulas.empty());
  EXPECT_TRUE(b.formula.history().masses.empty());

  // The stored "150." and the new "150" count as one mass: the new spelling takes the front place
  // and the old one goes, which leaves two entries and not three.
  b.formula.history().masses = {"150.", "99"};
  b.formula.SetTexts("C6H6", "150");
  EXPECT_EQ(b.formula.history().formulas, std::vector<std::string>{"C6H6"});
  EXPECT_EQ(b.formula.history().masses, (std::vector<std::string>{"150", "99"}));
  EXPECT_EQ(b.mass.count(), 2);
  EXPECT_EQ(b.mass.currentIndex(), 0);
  EXPECT_EQ(b.formula.edit()->text(), "C6H6");

  // Only a trailing point is overlooked. "150.5" and "150" remain two masses, and recording the
  // one already in front changes nothing.
  b.formula.history().masses = {"150.5", "150"};
  b.formula.SetTexts("", "150.5");
  EXPECT_EQ(b.formula.history().masses, (std::vector<std::string>{"150.5", "150"}));

  // With C6H6 from above, 22 different formulas have now been recorded. The list keeps 20, so the
  // two oldest, C6H6 and C1, drop off and C2 is last.
  for (int i = 0; i < 21; ++i) b.formula.SetTexts("C" + std::to_string(i + 1), "");
  ASSERT_EQ(b.formula.history().formulas.size(), 20u);
  EXPECT_EQ(b.formula.history().formulas.front(), "C21");
  EXPECT_EQ(b.formula.history().formulas.back(), "C2");
}

TEST(FormulaBox, SwitchingListsKeepsEachSelection) {
  brenzik_test::EnsureWidgetTestApp();
  Boxes b;
  // The second argument is the selection, here position 1, which is C7H8.
  b.formula.ReplaceFormulaHistory({"C6H6", "C7H8", "CH4"}, 1);
  b.formula.history().elementSets = {"CHNO", "CHCl"};
  EXPECT_EQ(b.formula.currentIndex(), 1);
  b.formula.SwitchHistory(0);  // already shown: nothing changes
  EXPECT_EQ(b.formula.currentIndex(), 1);
  b.formula.SwitchHistory(1);
  EXPECT_EQ(b.formula.count(), 2);
  // Leaving the formula list saves its position in the history; that is what brings C7H8 back when
  // the list is shown again below.
  EXPECT_EQ(b.formula.history().formulaSelection, 1);
  b.formula.setCurrentIndex(1);
  b.formula.SwitchHistory(0);
  // The same holds the other way round: the position chosen in the element list is saved on
  // leaving it.
  EXPECT_EQ(b.formula.history().elementSetSelection, 1);
  EXPECT_EQ(b.formula.currentText(), "C7H8");
  b.formula.SetTexts("C2H6", "30");  // recorded in the formula list, shown now
  EXPECT_EQ(b.formula.history().formulas.front(), "C2H6");
}

TEST(FormulaBox, HistoryGoesToItsSectionAndComesBack) {
  brenzik_test::EnsureWidgetTestApp();
  testing_support::TempDir dir;
  platform::Profile ini(dir / "BRENZIK.INI");
  // A key that the box does not write itself. Saving replaces the whole section, so afterwards
  // only the default "gone" can be read for it.
  ini.WriteString(kSection, "Stale", "x");
  {
    Boxes b;
    b.formula.SetTexts("C6H6", "78");
    b.formula.SetTexts("C7H8", "92");
    b.formula.history().elementSets = {"CHNO"};
    // Four different numbers, so that two settings written to each other's keys would show up in
    // the checks below.
    ASSERT_TRUE(b.formula.SaveHistory(ini, {0, 1, 2, 3}));
  }
  EXPECT_EQ(ini.GetString(kSection, "Stale", "gone"), "gone");
  EXPECT_EQ(ini.GetString(kSection, "Formula1", ""), "C7H8");
  EXPECT_EQ(ini.GetString(kSection, "Formula2", ""), "C6H6");
  EXPECT_EQ(ini.GetString(kSection, "ElemList1", ""), "CHNO");
  EXPECT_EQ(ini.GetString(kSection, "Mw1", ""), "92");
  EXPECT_EQ(ini.GetString(kSection, "LastFormula", ""), "C7H8");
  EXPECT_EQ(ini.GetString(kSection, "LastMW", ""), "92");
  // The default -5 is a value the box does not store here, so a missing key cannot pass for a
  // stored 0 or -1.
  EXPECT_EQ(ini.GetInt(kSection, "MwSel", -5), 0);
  EXPECT_EQ(ini.GetInt(kSection, "FormulaSel", -5), 0);
  // The element sets were put straight into the history and none was ever selected, hence -1.
  EXPECT_EQ(ini.GetInt(kSection, "ElemListSel", -5), -1);
  EXPECT_EQ(ini.GetInt(kSection, "MwOrLoss", 0), 1);
  EXPECT_EQ(ini.GetInt(kSection, "ExactMwOrDefect", 0), 2);
  EXPECT_EQ(ini.GetInt(kSection, "PrevMwOrLoss", 0), 3);

  Boxes again;
  const FormulaComboValues v = again.formula.LoadHistory(ini);
  EXPECT_EQ(again.formula.history().formulas, (std::vector<std::string>{"C7H8", "C6H6"}));
  EXPECT_EQ(again.formula.history().masses, (std::vector<std::string>{"92", "78"}));
  EXPECT_EQ(again.formula.edit()->text(), "C7H8");
  EXPECT_EQ(again.mass.edit()->text(), "92");
  EXPECT_EQ(v.listMode, 0);
  EXPECT_EQ(v.mwOrLoss, 1);
  EXPECT_EQ(v.exactMwOrDefect, 2);
  EXPECT_EQ(v.prevMwOrLoss, 3);

  Boxes empty;
  // With no file to read, the saved selections come back as 0, while the mass box has no entries
  // and so no current index.
  const FormulaComboValues none = empty.formula.LoadHistory(platform::Profile(dir / "none.ini"));
  EXPECT_EQ(none.listMode, 0);
  EXPECT_EQ(empty.formula.history().formulaSelection, 0);
  EXPECT_EQ(empty.formula.history().elementSetSelection, 0);
  EXPECT_EQ(empty.mass.currentIndex(), -1);
  EXPECT_EQ(empty.formula.edit()->text(), "");
}

TEST(FormulaBox, RightButtonMenuOffersTheCurrentFormulaInModeTwoOnly) {
  brenzik_test::EnsureWidgetTestApp();
  std::string current;
  // The source is a callback that is asked again for each menu, so changing the variable is enough
  // to change the next menu.
  SetCurrentFormulaSource([&current] { return current; });
  FormEdit edit(2);
  EXPECT_EQ(edit.MenuTexts().front(), "&Undo");  // no compound: the edit items only
  current = "C6H12O6(K)";
  EXPECT_EQ(edit.MenuTexts().mid(0, 2), (QStringList{"C6H12O6(K)", ""}));
  // The compound is still set here; it is mode 1 that keeps it off the menu.
  FormEdit plain(1);
  EXPECT_EQ(plain.MenuTexts().front(), "&Undo");
  int told = 0;
  QObject::connect(&edit, &FormEdit::currentFormulaSet, [&told] { ++told; });
  edit.SetCurrentFormula();
  EXPECT_EQ(edit.text(), "C6H12O6(K)");
  EXPECT_EQ(told, 1);
  // The callback refers to a local variable, so it must be withdrawn before the test returns.
  SetCurrentFormulaSource({});
}

}  // namespace
}  // namespace brenzik
