// The number fields driven offscreen as a user types and pastes into them, and the limit
// combo's history in an INI file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "brenzik/testing/widget_test_app.h"
#include "brenzik/widgets/number_entry.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

// Replaces the beep with a counter, so each refusal can be counted. The counter starts at 0 for
// each test and then runs on through it, which is why the expected numbers are running totals.
class NumberEntry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { brenzik_test::EnsureWidgetTestApp(); }
  void SetUp() override {
    beeps = 0;
    SetErrorBeep([this] { ++beeps; });
  }
  // Goes through the clipboard and Ctrl+V, so the text passes the field's own key handling;
  // setText() would bypass it.
  static void Paste(QWidget& w, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&w, Qt::Key_V, Qt::ControlModifier);
  }
  int beeps = 0;
};

TEST_F(NumberEntry, WholeNumbersWithAndWithoutMinus) {
  NumEdit negative(true, false);
  QTest::keyClicks(&negative, "-");
  EXPECT_EQ(negative.text(), "-");
  negative.setText("-3");
  negative.setCursorPosition(0);
  // Typed at the front, the digit would give "5-3".
  QTest::keyClicks(&negative, "5");  // a minus that would no longer be first
  EXPECT_EQ(negative.text(), "-3");
  EXPECT_EQ(beeps, 1);
  negative.clear();
  Paste(negative, "-12");
  EXPECT_EQ(negative.text(), "-12");
  EXPECT_EQ(negative.GetIntValue(), -12);
  negative.clear();
  // A paste is taken whole or not at all: the valid 1 in front of the misplaced minus is not kept.
  Paste(negative, "1-2");
  EXPECT_EQ(negative.text(), "");
  EXPECT_EQ(beeps, 2);

  NumEdit positive(false, true);
  // Keys are judged one by one: 4 and 2 stay, while the minus and the x beep once each, raising
  // the count from 2 to 4.
  QTest::keyClicks(&positive, "4-2x");
  EXPECT_EQ(positive.text(), "42");
  EXPECT_EQ(beeps, 4);
  positive.SetDisplayDecimals(2);
  EXPECT_TRUE(positive.SetValue(3.14159));
  EXPECT_EQ(positive.text(), "3.14");
  positive.SetDisplayDecimals(0);
  EXPECT_TRUE(positive.SetValue(3.14159));
  EXPECT_EQ(positive.text(), "3");
  // A refused value leaves the earlier text in place, so the 3 is still there.
  EXPECT_FALSE(positive.SetValue(-1));
  EXPECT_EQ(positive.text(), "3");
  QTest::mouseDClick(&positive, Qt::LeftButton);
  EXPECT_EQ(positive.text(), "0");  // cleared on double-click
}

TEST_F(NumberEntry, DecimalNumbers) {
  FloatEdit edit;
  QTest::keyClicks(&edit, "1.2");
  EXPECT_EQ(edit.text(), "1.2");
  edit.selectAll();
  // The point is checked against the text as it stands, not against what would remain once the
  // selection is replaced.
  QTest::keyClicks(&edit, ".");  // a second point, even over the selected first one
  EXPECT_EQ(edit.text(), "1.2");
  QTest::keyClicks(&edit, "a");
  // One beep for the second point and one for the letter.
  EXPECT_EQ(beeps, 2);

  edit.clear();
  // Blanks around a pasted number are dropped without a beep, so the count is still 2 before the
  // bad texts.
  Paste(edit, "  12.5 ");
  EXPECT_EQ(edit.text(), "12.5");
  EXPECT_DOUBLE_EQ(edit.GetValue(), 12.5);
  for (const char* bad : {".", "1.2.3", "", "12a"}) {
    edit.clear();
    Paste(edit, bad);
    EXPECT_EQ(edit.text(), "") << bad;
  }
  // Each of the four refused pastes adds one beep to the earlier two.
  EXPECT_EQ(beeps, 6);

  const struct {
    double value;
    // Zero and negative values share the text "0"; the others show no trailing zeros or point.
    const char* shown;
  } values[] = {{0, "0"}, {-1, "0"}, {250.123, "250.123"}, {2.5, "2.5"}, {3, "3"}};
  for (const auto& v : values) {
    edit.SetValue(v.value);
    EXPECT_EQ(edit.text(), v.shown);
  }
}

TEST_F(NumberEntry, ComboLeavesThePickedTextUnselected) {
  FloatCombo combo(1);
  combo.addItems({"10", "20.5"});
  combo.show();
  combo.setCurrentIndex(1);
  combo.edit()->selectAll();
  combo.hidePopup();
  // Lets the event loop run, so that work put off until after the list closes is done before the
  // checks.
  QTest::qWait(150);
  EXPECT_EQ(combo.edit()->text(), "20.5");
  EXPECT_FALSE(combo.edit()->hasSelectedText());
  // Four is the length of "20.5", so the caret is at the end.
  EXPECT_EQ(combo.edit()->cursorPosition(), 4);
  combo.edit()->selectAll();
  SetComboEditText(combo, "20.5");  // unchanged: not written again, so the selection stays
  EXPECT_TRUE(combo.edit()->hasSelectedText());
  SetComboEditText(combo, "21");
  EXPECT_EQ(combo.edit()->text(), "21");
}

TEST_F(NumberEntry, LimitHistoryInTheIniFile) {
  testing_support::TempDir dir;
  platform::Profile ini(dir / "BRENZIK.INI");
  PersistFltCombo combo(1, "", 5);
  // The default values run from 0 up to one less than the history size.
  combo.LoadHistory(ini);  // nothing stored: 0 to 4
  EXPECT_EQ(combo.history(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(combo.count(), 5);

  ASSERT_TRUE(ini.WriteString("FragmtLimits", "FragmDetectLimit1", "5"));
  ASSERT_TRUE(ini.WriteString("FragmtLimits", "FragmDetectLimit2", "12.5"));
  ASSERT_TRUE(ini.WriteString("FragmtLimits", "FragmDetectLimit3", "30.000"));
  combo.LoadHistory(ini);
  // Values are tidied on reading: "30.000" becomes "30".
  EXPECT_EQ(combo.history(), (std::vector<std::string>{"5", "12.5", "30"}));
  // Tidied to "12.5", this equals the second entry. That entry moves to the front and 5 goes down
  // to second place, so there are still three values.
  combo.edit()->setText("12.50");
  ASSERT_TRUE(combo.SaveHistory(ini));
  // The default "?" would show up if a key had not been written.
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit1", "?"), "12.5");
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit2", "?"), "5");  // moved up, not repeated
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit3", "?"), "30");
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit4", "?"), "");
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit5", "?"), "");
  EXPECT_EQ(ini.GetString("FragmtLimits", "LastMW", ""), "12.5");
  EXPECT_EQ(ini.GetString("FragmtLimits", "MwSel", ""), "0");
  PersistFltCombo again(1, "", 5);
  again.LoadHistory(ini);
  // Three values return although the history has room for five, so unused places do not become
  // entries.
  EXPECT_EQ(again.history().size(), 3u);
  EXPECT_EQ(again.edit()->text(), "12.5");

  again.edit()->setText("120");  // a limit above 99: stored as 99, confirmed as typed
  ASSERT_TRUE(again.SaveHistory(ini));
  EXPECT_EQ(ini.GetString("FragmtLimits", "FragmDetectLimit1", ""), "99");
  EXPECT_EQ(ini.GetString("FragmtLimits", "LastMW", ""), "120");
}

}  // namespace
}  // namespace brenzik
