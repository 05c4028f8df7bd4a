// The action combo box's operations and the font dialog's "Apply to all views" box.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "brenzik/widgets/font_dialog.h"
#include "brenzik/testing/widget_test_app.h"

namespace brenzik {
namespace {

// The results are action numbers, not list positions: they name the action selected after the
// call, or -1 for none. The removals near the end show the difference.
TEST(ActionCombo, ActionsStandInOrderAndReplaceTheirOldEntries) {
  brenzik_test::EnsureWidgetTestApp();
  AutoHSizeComboBox combo;
  EXPECT_EQ(combo.InsertAction(0, "zero", 0), -1);  // never attached: refuses everything
  EXPECT_EQ(combo.CountAction(0), 0);
  EXPECT_EQ(combo.SelectAction(0, false), -1);
  EXPECT_EQ(combo.GetSelectedAction(), -1);
  EXPECT_EQ(combo.count(), 0);

  combo.Attach(1040);
  EXPECT_EQ(combo.InsertAction(0, "zero", 0), 0);
  EXPECT_EQ(combo.InsertAction(1, "one", 0), 0);  // the selection stays
  EXPECT_EQ(combo.InsertAction(2, "two", 0), 0);
  EXPECT_EQ(combo.itemText(2), "two");
  // Action 1 is already listed, so its old entry gives way to the new text and the count stays at
  // one.
  EXPECT_EQ(combo.InsertAction(1, "one again", 0), 0);
  EXPECT_EQ(combo.CountAction(1), 1);
  EXPECT_EQ(combo.itemText(1), "one again");
  EXPECT_EQ(combo.InsertAction(1, "one more", 1), 1);  // bit 0 selects the new entry
  EXPECT_EQ(combo.GetSelectedAction(), 1);
  EXPECT_EQ(combo.SelectAction(2, false), 2);
  // Removing the selected action 2 moves the selection to action 1, which is the number returned.
  EXPECT_EQ(combo.RemoveAction(2), 1);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.SelectAction(5, false), -1);
  // Action 1 is now alone at position 0, yet the result is 1, its action number.
  EXPECT_EQ(combo.RemoveAction(0), 1);
  EXPECT_EQ(combo.RemoveAction(1), -1);
  EXPECT_EQ(combo.count(), 0);
}

TEST(ActionCombo, ListIsAsHighAsItsEntries) {
  brenzik_test::EnsureWidgetTestApp();
  AutoHSizeComboBox combo;
  combo.Attach(1040);
  combo.show();
  combo.showPopup();
  // An empty list still gets a height of one row.
  EXPECT_EQ(combo.maxVisibleItems(), 1);
  combo.hidePopup();
  // Thirty entries exceed the ten rows that a Qt combo box shows by default, so the height must be
  // worked out again when the list opens.
  for (int i = 0; i < 30; ++i) combo.InsertAction(i, QString("action %1").arg(i), 0);
  combo.showPopup();
  EXPECT_EQ(combo.maxVisibleItems(), 30);
  combo.hidePopup();
}

TEST(ChooseFont, ApplyToAllIsTheBoxStateWhicheverButtonClosed) {
  brenzik_test::EnsureWidgetTestApp();
  for (const bool accept : {true, false}) {
    ChooseFontDlg dialog(QFont("Liberation Sans", 9));
    dialog.SetTitle("Font for Mass Spectrum");
    dialog.SetShowCheckBox(true);
    dialog.SetApplyToAll(true);
    EXPECT_EQ(dialog.windowTitle(), "Font for Mass Spectrum");
    // exec() blocks, so the zero timer runs this code inside the dialog's own event loop, once the
    // dialog is showing.
    QTimer::singleShot(0, &dialog, [&dialog, accept] {
      EXPECT_TRUE(dialog.checkBox()->isVisible());
      EXPECT_TRUE(dialog.checkBox()->isChecked());
      dialog.checkBox()->setChecked(false);
      accept ? dialog.accept() : dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(dialog.applyToAll());
  }
  ChooseFontDlg plain(QFont("Liberation Sans", 9));
  plain.SetTitle("");
  EXPECT_FALSE(plain.windowTitle().isEmpty());
  // This dialog is never shown, so isVisible() would be false in any case; isHidden() tells
  // whether the box itself was hidden.
  EXPECT_TRUE(plain.checkBox()->isHidden());
}

// Escape in the font controls cancels the whole dialog, which keeps its controls for the
// next time it opens.
TEST(ChooseFont, EscapeInTheFontControlsCancelsTheDialog) {
  brenzik_test::EnsureWidgetTestApp();
  ChooseFontDlg dialog(QFont("Liberation Sans", 9));
  dialog.SetTitle("Font for Printing the Structure");
  QTimer::singleShot(0, &dialog, [&dialog] {
    // Offscreen, no control may have the focus; a line edit of the font controls then stands in
    // for it.
    QWidget* inside = dialog.fontDialog()->focusWidget();
    if (inside == nullptr) inside = dialog.fontDialog()->findChild<QLineEdit*>();
    ASSERT_NE(inside, nullptr);
    QTest::keyClick(inside, Qt::Key_Escape);
    // Should Escape not have closed it, the test still ends.
    if (dialog.isVisible()) dialog.accept();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  // The font controls are a dialog of their own, which Escape could have hidden separately from
  // the outer one.
  EXPECT_FALSE(dialog.fontDialog()->isHidden()) << "the font controls stay for the next opening";
}

}  // namespace
}  // namespace brenzik
