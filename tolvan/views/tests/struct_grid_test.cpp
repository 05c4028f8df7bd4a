/*
 * Checks the arithmetic of the structure grid without a window: cell layout, selection flags,
 * keys, clicks, scrolling and removal of items. The Grid fixture lays out square cells of 100
 * pixels, fills in the items and then records what the selectItem callback reports. Tests read the
 * current item and the anchor from grid_.items, where the first item on the page, top, is kept as
 * well. Top is an item index and need not be a multiple of the column count.
 */
#include "tolvan/views/struct_grid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvan {

namespace {

TEST(StructGridGeometry, AtMostAboutAHundredCellsShareTheAreaExactly) {
  const canvas::Rect area{0, 0, 1000, 600};
  // The side of 78 replaces the requested 50, since 600000 / 100 = 6000 pixels is the least area
  // for a cell. 1000 / 78 gives 12 columns and 600 / 78 gives 7 rows, 84 cells in all.
  const GridShape grid = ComputeGrid(area, 50);  // 240 would fit: side ceil(sqrt(6000)) = 78
  EXPECT_EQ(grid.columns, 12);
  EXPECT_EQ(grid.rows, 7);
  for (int c = 0; c < grid.columns; ++c) {
    const int width = GetCellRect(area, grid, 0, c).Width();
    // 1000 / 12 is 83.33, so the spare pixels are spread over the columns and the last one ends
    // exactly at the edge.
    EXPECT_TRUE(width == 83 || width == 84) << width;
  }
  EXPECT_EQ(GetCellRect(area, grid, 6, 11).right, 1000);
  EXPECT_EQ(GetCellRect(area, grid, 6, 11).bottom, 600);

  // An area smaller than one cell still gets one row and one column, never zero.
  const GridShape tiny = ComputeGrid({0, 0, 30, 20}, 144);
  EXPECT_EQ(tiny.columns, 1);
  EXPECT_EQ(tiny.rows, 1);
}

TEST(ItemSelectionRecord, SelectOnlyLeavesOneWordAndReturnsThePreviousCurrent) {
  ItemSelection items;
  items.flags.assign(8, ItemSelection::kSelected);
  items.flags[4] |= ItemSelection::kCurrent;
  EXPECT_EQ(items.SelectOnly(6), 4);
  EXPECT_EQ(std::count_if(items.flags.begin(), items.flags.end(), [](uint32_t w) { return w != 0; }), 1);
  // Both bits are set: the item is selected and current.
  EXPECT_EQ(items.flags[6], 3u);
  EXPECT_EQ(items.anchor, 6);
  EXPECT_THROW(items.SelectOnly(8), std::out_of_range);
}

class Grid : public ::testing::Test {
 protected:
  // `columns` x `rows` cells of 100 pixels.
  void Make(int count, int columns, int rows) {
    // The limit of about a hundred cells does not interfere here: 400 x 300 / 100 is 1200, a side
    // of only 35, so the requested 100 holds.
    grid_.SetArea({0, 0, 100 * columns, 100 * rows}, 100);
    grid_.ResetItems(count);
    grid_.selectItem = [this](int item) { told_.push_back(item); };
  }
  int Current() const { return grid_.items.GetCurrent(); }

  StructGrid grid_;
  std::vector<int> told_;
};

TEST_F(Grid, UpAndDownMoveByARow) {
  Make(30, 4, 3);
  grid_.SelectAndNotify(6);
  told_.clear();
  EXPECT_NE(grid_.Key(GridKey::kUp), StructGrid::Repaint::kNone);
  EXPECT_EQ(Current(), 2);
  // One row above item 2 would be -2, so the move stops at item 0. A further Up changes nothing
  // and is not reported.
  grid_.Key(GridKey::kUp);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(grid_.Key(GridKey::kUp), StructGrid::Repaint::kNone);
  EXPECT_EQ(told_, (std::vector<int>{2, 0}));
  grid_.Key(GridKey::kDown);
  grid_.Key(GridKey::kRight);
  EXPECT_EQ(Current(), 5);
}

TEST_F(Grid, EndGoesToTheLastItemInTheLastCellOfThePage) {
  Make(30, 4, 3);
  grid_.SelectAndNotify(0);
  grid_.Key(GridKey::kEnd);
  EXPECT_EQ(Current(), 29);
  // The last item sits in the last of 12 cells, so the page starts at 18, which is not the start
  // of a row counted from item 0.
  EXPECT_EQ(grid_.items.top, 29 - 12 + 1);
  EXPECT_EQ(grid_.GetItemRect(29), GetCellRect(grid_.Area(), grid_.Grid(), 2, 3));
  grid_.Key(GridKey::kHome);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(grid_.items.top, 0);
}

TEST_F(Grid, CtrlClicksToggleAndShiftSelectsFromTheLastOne) {
  Make(20, 4, 3);
  grid_.SelectAndNotify(1);
  told_.clear();
  // A Ctrl click moves the anchor but neither the current item nor the document, so the anchor
  // ends at 7.
  for (int item : {3, 5, 7}) grid_.Click(item, true, false);
  for (int item : {1, 3, 5, 7}) EXPECT_TRUE(grid_.items.IsSelected(item)) << item;
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(told_.empty());

  // The Shift click replaces the old selection by 7 to 10 and makes 10 current. The anchor stays,
  // so another Shift click would start from 7 again.
  grid_.Click(10, false, true);
  for (int item = 0; item < 20; ++item) EXPECT_EQ(grid_.items.IsSelected(item), item >= 7 && item <= 10) << item;
  EXPECT_EQ(Current(), 10);
  EXPECT_EQ(grid_.items.anchor, 7);
  EXPECT_EQ(told_, (std::vector<int>{10}));

  // Without an anchor a range starts at the first item.
  grid_.items.anchor = -1;
  grid_.Click(2, false, true);
  EXPECT_TRUE(grid_.items.IsSelected(0));
  EXPECT_FALSE(grid_.items.IsSelected(3));
}

TEST_F(Grid, HitTestPastTheLastItemFindsNothing) {
  Make(5, 4, 3);
  EXPECT_EQ(grid_.HitTest({150, 50}), 1);
  EXPECT_EQ(grid_.HitTest({150, 150}), -1);  // item 5 does not exist
  EXPECT_EQ(grid_.HitTest({450, 50}), -1);   // outside the grid
}

TEST_F(Grid, ScrollingByLinesPagesAndTheWheel) {
  Make(30, 4, 3);
  EXPECT_EQ(grid_.ScrollLineDown(), StructGrid::Repaint::kScrollUpOneRow);
  EXPECT_EQ(grid_.items.top, 4);
  // The repaint value names the way the picture moves: a positive wheel delta goes to earlier
  // items, so the picture moves down.
  EXPECT_EQ(grid_.Wheel(120), StructGrid::Repaint::kScrollDownOneRow);
  EXPECT_EQ(grid_.items.top, 0);
  EXPECT_EQ(grid_.Wheel(120), StructGrid::Repaint::kNone);
  grid_.ScrollPageDown();
  EXPECT_EQ(grid_.items.top, 12);
  // The top moves in rows of four: 16 shows items up to 27, and 20 is the first to reach item 29.
  // A full page would have gone on to 24.
  grid_.ScrollPageDown();  // stops as soon as the last item is on the page
  EXPECT_EQ(grid_.items.top, 20);
  EXPECT_EQ(grid_.ScrollPageDown(), StructGrid::Repaint::kNone);
  EXPECT_EQ(grid_.Wheel(-120), StructGrid::Repaint::kNone);
  grid_.items.top = 14;
  // Three rows up from 14 is 14 - 12 = 2, and a fourth row would pass item 0.
  grid_.ScrollPageUp();
  EXPECT_EQ(grid_.items.top, 2);  // a top below one row stays
}

TEST_F(Grid, ResizeLetsTheLastItemOpenTheLastRow) {
  Make(10, 4, 1);
  grid_.items.top = 4;
  grid_.SetArea({0, 0, 400, 300}, 100);  // 3 rows of 4
  // Item 9 goes to cell 8, the first of the third row, so the top becomes 9 - 8 = 1.
  grid_.AdjustTopAfterResize();
  EXPECT_EQ(grid_.items.top, 1);
  EXPECT_FALSE(grid_.Scroll().shown);  // everything from 1 on fits, item 0 above the page
  grid_.SelectAndNotify(5);
  grid_.Key(GridKey::kHome);  // brings item 0 back
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(grid_.items.top, 0);
}

TEST_F(Grid, EnsureVisibleMovesOnlyWhenNeeded) {
  Make(50, 4, 3);
  EXPECT_FALSE(grid_.EnsureVisible(11));
  // Item 13 is brought just into the last cell: 13 - 11 = 2.
  EXPECT_TRUE(grid_.EnsureVisible(13));
  EXPECT_EQ(grid_.items.top, 2);
  EXPECT_TRUE(grid_.EnsureVisible(0));
  EXPECT_EQ(grid_.items.top, 0);
  const StructGrid::ScrollInfo scroll = grid_.Scroll();
  EXPECT_TRUE(scroll.shown);
  EXPECT_EQ(scroll.maximum, 49);
  EXPECT_EQ(scroll.page, 12);
}

TEST_F(Grid, RemovingTheCurrentItemMovesTheFocusAndTellsTheDocument) {
  Make(5, 4, 3);
  grid_.SelectAndNotify(4);
  told_.clear();
  grid_.RemoveItems(4, 1);
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(told_, (std::vector<int>{3}));
  // Item 3 becomes item 1 because two items before it are gone. It is still the same item, so the
  // document is not told again.
  grid_.RemoveItems(0, 2);  // the current item stays current
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(told_.size(), 1u);
  grid_.RemoveItems(0, 3);
  EXPECT_EQ(grid_.items.Count(), 0);
  EXPECT_EQ(told_.size(), 1u);  // nothing left, nothing told
}

TEST_F(Grid, SpaceTogglesAndSelectAllMarksEverything) {
  Make(6, 4, 3);
  grid_.SelectAndNotify(2);
  grid_.Key(GridKey::kSpace);
  EXPECT_FALSE(grid_.items.IsSelected(2));
  EXPECT_EQ(Current(), 2);
  grid_.SelectAll();
  for (int item = 0; item < 6; ++item) EXPECT_TRUE(grid_.items.IsSelected(item));
}

}  // namespace

}  // namespace tolvan
