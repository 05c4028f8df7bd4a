/*
 * Exercises a two-pane splitter that can hold its panes by shares instead of pixels. Shares come
 * from SetPaneFractions, SetDefaultLayout or a dragged bar, and later resizes must keep them;
 * transposing and swapping carry them along. The last test uses the arrangement helpers on the
 * same splitter.
 */
#include "tolvan/views/ui/resized_splitter.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "tolvan/testing/gui_test_app.h"
#include "tolvan/views/ui/pane_arrangement.h"

namespace tolvan {

namespace {

class ResizedSplitterTest : public ::testing::Test {
 protected:
  // addWidget hands each label to the splitter, which deletes it, so panes_ holds plain pointers.
  // The one-pixel minimum leaves the shares free to set the sizes.
  ResizedSplitterTest() {
    for (QLabel*& pane : panes_) {
      pane = new QLabel;
      pane->setMinimumSize(1, 1);
      splitter_.addWidget(pane);
    }
    splitter_.resize(200, 400);
    splitter_.show();
  }
  // First pane over second; sizes() leaves out the bar, so shares of 0.25 and 0.75 give 1/3
  // whatever the bar's thickness.
  double Ratio() const {
    const QList<int> sizes = splitter_.sizes();
    return static_cast<double>(sizes[0]) / sizes[1];
  }

  QApplication& app_ = GuiTestApp();  // before any widget
  CResizedSplitter splitter_{Qt::Vertical};
  std::array<QLabel*, 2> panes_{};
};

TEST_F(ResizedSplitterTest, FractionsAreKeptWhenTheWindowGrows) {
  const double rows[] = {0.25, 0.75};
  const double columns[] = {1};
  splitter_.SetPaneFractions(rows, columns);
  EXPECT_NEAR(Ratio(), 1.0 / 3.0, 0.02);
  splitter_.resize(200, 800);
  EXPECT_NEAR(Ratio(), 1.0 / 3.0, 0.02);
  double read[2] = {};
  double readColumns[1] = {};
  splitter_.ReadPaneFractions(read, readColumns);
  EXPECT_NEAR(read[0], 0.25, 0.01);
  EXPECT_NEAR(read[0] + read[1], 1.0, 1e-9);
}

TEST_F(ResizedSplitterTest, ADraggedBarSetsTheFractionsThatResizesKeep) {
  splitter_.SetDefaultLayout();
  EXPECT_NEAR(Ratio(), 1.0, 0.02);
  QSplitterHandle* bar = splitter_.handle(1);
  const QPoint grip(bar->width() / 2, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QTest::mouseMove(bar, grip + QPoint(0, 100));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, 100));
  const double dragged = Ratio();
  // Halves of a little under 200 pixels moved by 100 would give about 3, so 1.5 leaves a wide
  // margin.
  EXPECT_GT(dragged, 1.5);
  splitter_.resize(200, 800);
  EXPECT_NEAR(Ratio(), dragged, 0.03);
}

TEST_F(ResizedSplitterTest, WithoutFractionsResizingKeepsPixelBehaviour) {
  // Sizes set in pixels do not switch the fractions on, so the later resize need not keep the
  // ratio; the first pane just must not shrink.
  splitter_.setSizes({100, 296});
  const int first = splitter_.sizes()[0];
  splitter_.resize(200, 800);
  EXPECT_FALSE(splitter_.FractionsOn());
  EXPECT_NE(Ratio(), 1.0 / 3.0);
  EXPECT_GE(splitter_.sizes()[0], first);
}

TEST_F(ResizedSplitterTest, TransposeTurnsRowsIntoColumnsKeepingShares) {
  const double rows[] = {0.3, 0.7};
  const double columns[] = {1};
  splitter_.SetPaneFractions(rows, columns);
  // With 400 pixels each way, the shares divide the same length before and after the turn.
  splitter_.resize(400, 400);
  splitter_.Transpose();
  EXPECT_EQ(splitter_.orientation(), Qt::Horizontal);
  EXPECT_EQ(splitter_.Rows(), 1);
  EXPECT_EQ(splitter_.Columns(), 2);
  EXPECT_EQ(splitter_.widget(0), panes_[0]);
  // The array lengths change places with the turn: now one row and two columns.
  double readRows[1] = {};
  double readColumns[2] = {};
  splitter_.ReadPaneFractions(readRows, readColumns);
  EXPECT_NEAR(readColumns[0], 0.3, 0.01);
  EXPECT_NEAR(readColumns[1], 0.7, 0.01);
}

TEST_F(ResizedSplitterTest, SwapsExchangePanesAndIgnoreBadIndexes) {
  const double rows[] = {0.2, 0.8};
  const double columns[] = {1};
  splitter_.SetPaneFractions(rows, columns);
  splitter_.SwapRows(0, 0, 2);  // no third row
  EXPECT_EQ(splitter_.widget(0), panes_[0]);
  splitter_.SwapRows(0, 0, 1);
  EXPECT_EQ(splitter_.widget(0), panes_[1]);
  EXPECT_EQ(splitter_.widget(1), panes_[0]);
  EXPECT_GT(splitter_.sizes()[0], splitter_.sizes()[1]);  // the share went with the pane
  splitter_.resize(200, 800);
  // The pane with share 0.2 is now second, so second over first is 0.2 / 0.8 = 0.25.
  EXPECT_NEAR(static_cast<double>(splitter_.sizes()[1]) / splitter_.sizes()[0], 0.25, 0.02);
}

// The arrangements of a lists pane and a spectrum pane from every starting one: the one asked
// for is reached and read back; a number out of range or a pane not in the splitter changes
// nothing.
TEST_F(ResizedSplitterTest, ListsPaneArrangementsAreReachedFromEachOther) {
  QLabel* lists = panes_[0];
  QLabel* spectrum = panes_[1];
  const struct {
    int arrangement;
    int rows;
    const QWidget* first;
  } wanted[] = {{1, 1, lists}, {2, 2, lists}, {3, 2, spectrum}};
  // All nine pairs are tried, including from an arrangement to itself, so setting the current one
  // again must change nothing.
  for (const auto& from : wanted) {
    for (const auto& to : wanted) {
      SetListsPaneArrangement(splitter_, lists, from.arrangement);
      ASSERT_EQ(ReadListsPaneArrangement(splitter_, lists), from.arrangement);
      SetListsPaneArrangement(splitter_, lists, to.arrangement);
      EXPECT_EQ(splitter_.Rows(), to.rows) << from.arrangement << " to " << to.arrangement;
      EXPECT_EQ(splitter_.widget(0), to.first) << from.arrangement << " to " << to.arrangement;
      EXPECT_EQ(ReadListsPaneArrangement(splitter_, lists), to.arrangement);
      // Rearranging must neither drop a pane nor add one.
      EXPECT_EQ(splitter_.count(), 2);
    }
  }
  SetListsPaneArrangement(splitter_, lists, 3);
  SetListsPaneArrangement(splitter_, lists, 4);
  QLabel stranger;
  PlaceTwoPanes(splitter_, true, &stranger);
  EXPECT_EQ(ReadListsPaneArrangement(splitter_, lists), 3);
  EXPECT_EQ(splitter_.widget(0), spectrum);
}

}  // namespace

}  // namespace tolvan
