/*
 * Checks how document windows behave in the main frame's workbook when they are closed,
 * reactivated or picked by tab. Each test gets a fresh frame with three sheets, the middle one
 * active, then acts on a sheet and compares its parked flag with the workbook's current subwindow.
 * close() returns false both when it parks a sheet and when it leaves it open, so the parked flag
 * tells the two apart.
 */
#include "tolvan/shell/ui/kesp_work_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QTabBar>
#include <QWhatsThis>

#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

struct SheetFixture : ::testing::Test {
  QApplication& app = GuiTestApp();
  CMainFrame frame;
  CKespWorkSheet* sheets[3] = {};

  void SetUp() override {
    // The order matters: tests use a sheet's position here as its index in sheets and as its tab
    // index, so Names is 2 in both.
    const DocumentWindowKind kinds[] = {DocumentWindowKind::LibSearch, DocumentWindowKind::OtherSearch,
                                        DocumentWindowKind::Names};
    for (int i = 0; i < 3; ++i) {
      sheets[i] = new CKespWorkSheet(kinds[i]);
      sheets[i]->setWidget(new QLabel(QStringLiteral("sheet %1").arg(i)));
      frame.AddSheet(sheets[i]);
    }
    frame.resize(800, 600);
    frame.show();
    QApplication::setActiveWindow(&frame);
    // Starting in the middle leaves a sheet on either side: closing 1 moves to 2, and closing 2
    // has to wrap to 0.
    sheets[1]->Activate();
  }

  QMdiSubWindow* Current() const { return frame.Workbook()->currentSubWindow(); }
};

TEST_F(SheetFixture, CloseBoxPutsTheWindowAwayAndActivatesTheNextOneWrappingRound) {
  EXPECT_EQ(Current(), sheets[1]);
  EXPECT_FALSE(sheets[1]->close()) << "the close box never closes a document window";
  EXPECT_TRUE(sheets[1]->IsParked());
  EXPECT_EQ(Current(), sheets[2]);

  EXPECT_FALSE(sheets[2]->close());
  EXPECT_TRUE(sheets[2]->IsParked());
  EXPECT_EQ(Current(), sheets[0]) << "wraps past the last sheet, skipping parked ones";

  // The only visible window stays open and active.
  EXPECT_FALSE(sheets[0]->close());
  EXPECT_FALSE(sheets[0]->IsParked());
  EXPECT_EQ(Current(), sheets[0]);
  EXPECT_EQ(frame.Workbook()->subWindowList().size(), 3) << "no window was destroyed";
}

TEST_F(SheetFixture, ActivatingAParkedWindowBringsItBack) {
  sheets[1]->close();
  ASSERT_TRUE(sheets[1]->IsParked());
  EXPECT_TRUE(frame.ActivateWindow(DocumentWindowKind::OtherSearch));
  EXPECT_FALSE(sheets[1]->IsParked());
  EXPECT_EQ(Current(), sheets[1]);
}

TEST_F(SheetFixture, ItsTabBringsAParkedWindowBack) {
  // Sheet 1 is active here, so this also covers parking a sheet that is not the current one.
  sheets[0]->close();
  ASSERT_TRUE(sheets[0]->IsParked());
  QTabBar* tabs = frame.Workbook()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3) << "a parked window keeps its tab";
  // Moves the tab bar off index 0 first, because QTabBar signals a change only when the index
  // differs.
  tabs->setCurrentIndex(2);
  ASSERT_TRUE(tabs->isTabEnabled(0)) << "the tab of a parked window stays usable";
  tabs->setCurrentIndex(0);
  EXPECT_FALSE(sheets[0]->IsParked());
  EXPECT_EQ(Current(), sheets[0]);
}

TEST_F(SheetFixture, WhatsThisModeKeepsTheWindow) {
  // The mode is application-wide, so it is left again before the checks. Outside it, the same
  // close() would park sheet 1.
  QWhatsThis::enterWhatsThisMode();
  EXPECT_FALSE(sheets[1]->close());
  QWhatsThis::leaveWhatsThisMode();
  EXPECT_FALSE(sheets[1]->IsParked());
  EXPECT_EQ(Current(), sheets[1]);
}

TEST_F(SheetFixture, SheetsAreLabelledByWindowKind) {
  EXPECT_EQ(sheets[0]->windowTitle(), "Lib. Search");
  EXPECT_EQ(sheets[1]->windowTitle(), "Other Search");
  EXPECT_EQ(sheets[2]->windowTitle(), "Names");
  QTabBar* tabs = frame.Workbook()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(2), "Names");
}

}  // namespace

}  // namespace tolvan
