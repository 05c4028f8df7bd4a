// The result list tells its origin once per new origin; the heading's presses, moves and
// releases reach the pane in the order a held mouse gives them.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "brenzik/widgets/result_list.h"
#include "brenzik/testing/widget_test_app.h"

namespace brenzik {
namespace {

// Counts the calls, so the tests can tell that painting reached the drawer.
class WideRows : public ResultRowDrawer {
 public:
  void DrawResultRow(QPainter& painter, const QRect& rect, int row) override {
    painter.drawText(rect, QString("row %1").arg(row));
    ++rows;
  }
  void DrawResultHeading(QPainter&, const QRect&, int, const HscrListBox&) override { ++headings; }
  int rows = 0, headings = 0;
};

TEST(ResultList, TellsEachNewHorizontalOriginOnce) {
  brenzik_test::EnsureWidgetTestApp();
  WideRows drawer;
  HscrListBox list;
  list.SetRowDrawer(&drawer);
  for (int i = 0; i < 5; ++i) {
    auto* item = new QListWidgetItem(&list);
    // Rows of 2000 pixels in a list 200 wide give the scroll bar room to move to 120.
    item->setSizeHint(QSize(2000, 16));
  }
  list.resize(200, 120);
  list.show();
  QApplication::processEvents();
  std::vector<int> origins;
  QObject::connect(&list, &HscrListBox::horizontalOriginChanged, [&origins](int o) { origins.push_back(o); });
  // grab() paints the list, which is what makes the delegate check the origin. It is still at its
  // initial 0, so nothing is told.
  list.grab();
  EXPECT_TRUE(origins.empty());
  // Moving the scroll bar is not reported by itself; the report comes with the next painting of a
  // row.
  list.horizontalScrollBar()->setValue(120);
  list.grab();
  list.grab();  // drawn again at the same origin
  EXPECT_EQ(origins, std::vector<int>{120});
  EXPECT_GT(drawer.rows, 0);
  list.ResetContent();
  EXPECT_EQ(origins, (std::vector<int>{120, 0}));
  // The origin is already 0, so a second reset tells nothing.
  list.ResetContent();
  EXPECT_EQ(origins.size(), 2u);

  HscrListBox bare;  // no row drawer: no rows drawn, origin not followed
  bare.addItem("x");
  bare.show();
  bare.grab();
  EXPECT_EQ(bare.horizontalOrigin(), 0);
}

TEST(ResultHeading, HeldMouseDraggedOutReportsDownMovesAndOneLeave) {
  brenzik_test::EnsureWidgetTestApp();
  WideRows drawer;
  HscrListBox list;
  list.SetRowDrawer(&drawer);
  HscrLbHeading heading;
  heading.resize(200, 20);
  heading.show();
  std::vector<int> codes;
  QObject::connect(&heading, &HscrLbHeading::headingMouse, [&codes](int code, int, QPoint) { codes.push_back(code); });
  QTest::mousePress(&heading, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(codes.empty());  // without an owner list the heading ignores the mouse
  heading.SetOwnerList(&list);
  list.SetHeading(&heading);
  QTest::mousePress(&heading, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(heading.captured());
  // Move events are built by hand to have the left button held at an exact position; the changed
  // button is NoButton, as for any move.
  QMouseEvent inside(QEvent::MouseMove, QPointF(50, 10), QPointF(50, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&heading, &inside);
  QMouseEvent outside(QEvent::MouseMove, QPointF(50, 80), QPointF(50, 80), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
  // The heading is 20 pixels high, so y = 80 lies outside. The first such move ends the capture
  // and reports the leave; the second finds no capture and a button still down, so it reports
  // nothing.
  QApplication::sendEvent(&heading, &outside);
  QApplication::sendEvent(&heading, &outside);
  // Released outside after the capture has ended, so no up is reported.
  QTest::mouseRelease(&heading, Qt::LeftButton, {}, QPoint(50, 80));
  EXPECT_EQ(codes, (std::vector<int>{kHeadingDown, kHeadingMove, kHeadingLeft}));
  EXPECT_FALSE(heading.captured());

  codes.clear();
  // A press and release inside the heading give the plain pair, with no leave.
  QTest::mouseClick(&heading, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(codes, (std::vector<int>{kHeadingDown, kHeadingUp}));
  heading.grab();
  EXPECT_GT(drawer.headings, 0);
}

}  // namespace
}  // namespace brenzik
