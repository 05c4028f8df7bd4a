// The colour list of the view options, used as a user does: a double-click or the space bar
// opens the colour well over the row, a colour picked there becomes the row's colour, and
// "More Colors..." opens the full dialog on the row's colour (cancelled, nothing changes).

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tolvan/testing/gui_test_app.h"
#include "tolvan/views/ui/color_list_box.h"

namespace tolvan {
namespace {

QToolButton* WellCell(CPopupColor* well, const QColor& color) {
  for (QToolButton* cell : well->findChildren<QToolButton*>("wellColor")) {
    if (cell->toolTip() == color.name()) return cell;
  }
  ADD_FAILURE() << "no well cell " << color.name().toStdString();
  return nullptr;
}

class ColorListBox : public ::testing::Test {
 protected:
  void SetUp() override {
    list.AddColorItem("Background", Qt::white);
    list.AddColorItem("Peaks (plot)", Qt::blue);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
  }
  void DoubleClickRow(int row) {
    const QPoint at = list.visualItemRect(list.item(row)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  }

  struct App {
    App() { GuiTestApp(); }
  } app;  // before any widget
  CColorListBoxEx list;
};

TEST_F(ColorListBox, WellOpensOverTheRowAndItsColourIsTaken) {
  QTest::keyClick(&list, Qt::Key_Space);  // no row chosen yet: nothing opens
  EXPECT_FALSE(list.Well()->isVisible());

  DoubleClickRow(1);
  CPopupColor* well = list.Well();
  ASSERT_TRUE(well->isVisible());
  const QRect row = list.visualItemRect(list.item(1));
  // Over the row (the platform may add its frame margin).
  EXPECT_LE((well->frameGeometry().topLeft() - list.viewport()->mapToGlobal(row.topLeft())).manhattanLength(), 4);
  EXPECT_EQ(well->Current(), QColor(Qt::blue));
  QTest::mouseClick(WellCell(well, QColor(0xFF0000)), Qt::LeftButton);
  EXPECT_FALSE(well->isVisible());
  EXPECT_EQ(list.ItemColor(1), QColor(0xFF0000));
  EXPECT_EQ(list.ItemColor(0), QColor(Qt::white)) << "only the chosen row";

  // The space bar opens it for the row with the focus.
  list.setCurrentRow(0);
  QTest::keyClick(&list, Qt::Key_Space);
  ASSERT_TRUE(well->isVisible());
  EXPECT_EQ(well->Current(), QColor(Qt::white));
  QTest::mouseClick(WellCell(well, QColor(0x008000)), Qt::LeftButton);
  EXPECT_EQ(list.ItemColor(0), QColor(0x008000));
}

TEST_F(ColorListBox, MoreColorsStartsFromTheRowAndCancelChangesNothing) {
  QColor asked;
  QColor answer;  // invalid: cancelled
  list.chooseMoreColors = [&](const QColor& initial, QWidget*) {
    asked = initial;
    return answer;
  };
  const auto more = [&] {
    DoubleClickRow(1);
    ASSERT_TRUE(list.Well()->isVisible());
    for (QPushButton* b : list.Well()->findChildren<QPushButton*>()) {
      if (b->text() == "More Colors...") QTest::mouseClick(b, Qt::LeftButton);
    }
  };
  more();
  EXPECT_EQ(asked, QColor(Qt::blue));
  EXPECT_EQ(list.ItemColor(1), QColor(Qt::blue));
  EXPECT_FALSE(list.Well()->isVisible());
  answer = QColor(12, 34, 56);
  more();
  EXPECT_EQ(list.ItemColor(1), QColor(12, 34, 56));
}

}  // namespace
}  // namespace tolvan
