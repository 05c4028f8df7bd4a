/*
 * Drives the list view with real Qt mouse, key, wheel and scroll bar events and checks that they
 * reach the grid logic behind it. NumberGrid draws each item as its number, so the texts recorded
 * from Draw show which items are on the page. The fixture records what the view tells the
 * document, and Start must come first in a test because it fills the view and clears that record.
 * Printing is checked through the job the view makes, and cell sizes through the base class.
 */
#include "tolvan/views/ui/struct_list_view.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "common/canvas/recording_canvas.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

// Draws each item as its number in cells of 100 pixels, four columns beside the scroll bar.
class NumberGrid : public CHitsSpecListStructsView {
 public:
  NumberGrid() {
    // The width of the scroll bar is added so that four full columns remain when the bar is shown.
    setFixedSize(400 + verticalScrollBar()->sizeHint().width(), 300);
  }
  void DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool) override {
    // Cells past the last item record nothing, so the texts list existing items only.
    if (item >= Grid().items.Count()) return;
    c.DrawText(cell.left, cell.top, std::to_string(item));
  }
  // A fixed size keeps the layout at 4 by 3 whatever the resolution or structure size.
  int GetCellSize(int) const override { return 100; }
  QString GetItemTooltip(int item) const override { return QString("compound %1").arg(item); }
};

class StructListViewTest : public ::testing::Test {
 protected:
  StructListViewTest() {
    grid_.show();
    grid_.SetSelectItem([this](int item) { told_.push_back(item); });
  }
  void Start(int count) {
    grid_.ResetItems(count);
    // Cleared after the reset, so that whatever the reset reports is not counted in the test.
    told_.clear();
  }
  QPoint CellCentre(int item) const { return grid_.GetItemRect(item).center(); }
  void Click(int item, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, modifiers, CellCentre(item));
  }
  void Wheel(int delta) {
    const QPoint at(50, 50);
    QWheelEvent event(at, grid_.viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    // sendEvent delivers at once, so the new top can be read straight after the call.
    QApplication::sendEvent(grid_.viewport(), &event);
  }
  int Current() const { return grid_.GetCurrentItem(); }
  int Top() const { return grid_.Grid().items.top; }
  std::vector<std::string> Painted() {
    canvas::RecordingCanvas c;
    // Calls Draw directly instead of waiting for a paint event, with the same area as the
    // viewport.
    grid_.Draw(c, {0, 0, grid_.viewport()->width(), grid_.viewport()->height()}, true);
    return c.Texts();
  }

  // Members are built in the order they are declared, so this line must stay above grid_.
  QApplication& app_ = GuiTestApp();  // before any widget
  NumberGrid grid_;
  std::vector<int> told_;
};

TEST_F(StructListViewTest, ClicksKeysAndTheDocument) {
  Start(30);
  ASSERT_EQ(grid_.Grid().Grid().columns, 4);
  ASSERT_EQ(grid_.Grid().Grid().rows, 3);
  Click(6);
  EXPECT_EQ(Current(), 6);
  QTest::keyClick(&grid_, Qt::Key_Up);
  EXPECT_EQ(Current(), 2);
  QTest::keyClick(&grid_, Qt::Key_Up);
  // This third Up finds item 0 already current, and so told_ gets no fourth entry.
  QTest::keyClick(&grid_, Qt::Key_Up);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(told_, (std::vector<int>{6, 2, 0}));

  QTest::keyClick(&grid_, Qt::Key_End);
  EXPECT_EQ(Current(), 29);
  EXPECT_EQ(Top(), 18);
  EXPECT_EQ(grid_.HitTest(QPoint(350, 250)), 29);  // the last cell of the page
  QApplication::processEvents();  // the scroll area shows its bar on the next turn
  EXPECT_TRUE(grid_.verticalScrollBar()->isVisible());
  EXPECT_EQ(grid_.verticalScrollBar()->value(), 18);
}

TEST_F(StructListViewTest, CtrlAndShiftClicks) {
  Start(20);
  Click(1);
  told_.clear();
  Click(3, Qt::ControlModifier);
  Click(5, Qt::ControlModifier);
  Click(7, Qt::ControlModifier);
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(told_.empty());
  // The range starts at 7, the item last clicked with Ctrl, and drops 1, 3 and 5 from the
  // selection.
  Click(9, Qt::ShiftModifier);
  std::vector<int> selected;
  for (int item = 0; item < 20; ++item) {
    if (grid_.Grid().items.IsSelected(item)) selected.push_back(item);
  }
  EXPECT_EQ(selected, (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(told_, (std::vector<int>{9}));
}

TEST_F(StructListViewTest, WheelScrollsOneRowPerTurnAndPaintingFollowsTheTop) {
  Start(30);
  Wheel(-360);  // one row whatever the delta
  EXPECT_EQ(Top(), 4);
  std::vector<std::string> painted = Painted();
  // Four columns by three rows, items 4 to 15.
  ASSERT_EQ(painted.size(), 12u);
  EXPECT_EQ(painted.front(), "4");
  Wheel(120);
  Wheel(120);
  EXPECT_EQ(Top(), 0);

  QTest::keyClick(&grid_, Qt::Key_PageDown);  // nothing current: nothing moves
  EXPECT_EQ(Top(), 0);
  // Unlike the Page Down key, the scroll bar needs no current item. A page step moves 12 items and
  // a single step one row of 4.
  grid_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Top(), 12);
  grid_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Top(), 16);
  EXPECT_EQ(grid_.verticalScrollBar()->value(), 16);
}

TEST_F(StructListViewTest, GrowingTheWindowLetsTheLastItemOpenTheLastRow) {
  Start(10);
  // At this height one row of four is left, so the wheel can move the top to 4.
  grid_.setFixedSize(grid_.width(), 100);
  Wheel(-120);
  ASSERT_EQ(Top(), 4);
  grid_.setFixedSize(grid_.width(), 300);
  // The scroll area updates its bar when events are processed, so visibility is checked only after
  // this.
  QApplication::processEvents();
  // Item 9 opens the third row at cell 8, giving 9 - 8 = 1. Item 0 stays above the page.
  EXPECT_EQ(Top(), 1);
  EXPECT_FALSE(grid_.verticalScrollBar()->isVisible());
  const std::vector<std::string> painted = Painted();
  EXPECT_EQ(painted.front(), "1");
  EXPECT_EQ(painted.back(), "9");
}

TEST_F(StructListViewTest, SelectionMarksShowOnScreenButNotOnPaper) {
  Start(3);
  Click(1);
  canvas::RecordingCanvas screen;
  grid_.Draw(screen, {0, 0, 400, 300}, true);
  // The only lines expected come from the mark around the selected item, since NumberGrid draws
  // nothing but text. The last argument of Draw decides whether they appear.
  EXPECT_FALSE(screen.OpsOf(canvas::RecordedOp::Kind::kLine).empty());
  canvas::RecordingCanvas paper(true);
  grid_.Draw(paper, {0, 0, 400, 300}, false);
  EXPECT_TRUE(paper.OpsOf(canvas::RecordedOp::Kind::kLine).empty());
}

TEST_F(StructListViewTest, PrintingFillsPagesOfCells) {
  Start(25);
  std::unique_ptr<PrintJob> job = grid_.MakePrintJob();
  canvas::RecordingCanvas c(true);
  PrintInfo info;
  info.pixelsPerInch = 100;
  info.drawRect = {100, 100, 500, 400};  // 4 x 3 cells of 100
  // Begin must run before PrintPage: it works out the page count from the drawing area. Twelve
  // cells a page make 12 + 12 + 1 for 25 items.
  job->Begin(c, info);
  EXPECT_EQ(info.maxPage, 3);
  info.currentPage = 3;
  job->PrintPage(c, info);
  // Pages count from 1, so page 3 starts at item 2 x 12 = 24, the last one.
  EXPECT_EQ(c.Texts(), (std::vector<std::string>{"24"}));
}

TEST_F(StructListViewTest, RemovingTheCurrentLastItemMovesTheFocusBack) {
  Start(5);
  Click(4);
  told_.clear();
  grid_.RemoveItems(4, 1);
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(told_, (std::vector<int>{3}));
}

TEST_F(StructListViewTest, CellSizeFollowsTheStructureSize) {
  CHitsSpecListStructsView* base = &grid_;
  // The qualified call gets past the fixed size in NumberGrid and reaches the base class
  // calculation.
  EXPECT_EQ(base->CHitsSpecListStructsView::GetCellSize(96), 144);
  CHitsViewProp prop;
  prop.structureSize = 100;
  prop.colors = {{kBackgroundColorId, Rgb(1, 2, 3)}};
  grid_.ApplyViewProp(prop);
  // The new structure size takes effect through ApplyViewProp: the same argument now gives 192
  // instead of 144.
  EXPECT_EQ(base->CHitsSpecListStructsView::GetCellSize(96), 192);
  EXPECT_EQ(grid_.backgroundColor, Rgb(1, 2, 3));
}

}  // namespace

}  // namespace tolvan
