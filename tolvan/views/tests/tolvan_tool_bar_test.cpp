/*
 * Puts an edit field, a button and a combo box into a tool bar in place of plain actions, then
 * checks their positions, widths and fonts. It also checks that text typed in the name field turns
 * into capitals.
 */
#include "tolvan/views/ui/tolvan_tool_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

TEST(TolvanToolBar, ControlsTakeTheirPlacesAndWidths) {
  GuiTestApp();
  CTolvanToolBar bar;
  // Four actions make four places: the controls take places 0, 2 and 3, and "Clear" stays an
  // ordinary action.
  for (const char* name : {"Search", "Clear", "Print", "Copy"}) bar.addAction(name);
  auto* edit = new QLineEdit;
  auto* button = new QPushButton;
  auto* combo = new QComboBox;
  combo->addItems({"mainref", "repref"});
  ASSERT_TRUE(bar.AddNameEdit(edit));
  ASSERT_TRUE(bar.AddTextButton(button, "Clear Text"));
  // 4711 is kept as the data of the action, 3 is the place and 150 the width.
  ASSERT_TRUE(bar.AddComboBox(4711, combo, 3, 150));
  bar.show();

  const QList<QAction*> items = bar.actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(bar.widgetForAction(items[0]), edit);
  EXPECT_EQ(bar.widgetForAction(items[2]), button);
  EXPECT_EQ(bar.widgetForAction(items[3]), combo);
  EXPECT_EQ(items[1]->text(), "Clear");

  EXPECT_EQ(edit->width(), 200);
  EXPECT_EQ(button->width(), QFontMetrics(bar.ControlFont()).horizontalAdvance("Clear Text") + 16);
  EXPECT_EQ(combo->width(), 150);
  // The drop-down list may be wider than the box itself.
  EXPECT_EQ(combo->view()->minimumWidth(), 200);
  EXPECT_EQ(combo->font(), bar.ControlFont());
  EXPECT_EQ(items[3]->data().toInt(), 4711);

  // The name search works in capitals whatever is typed.
  QTest::keyClicks(edit, "benzoic acid");
  EXPECT_EQ(edit->text(), "BENZOIC ACID");
}

}  // namespace

}  // namespace tolvan
