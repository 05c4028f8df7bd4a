// The compare list's page: row geometry, the moves of the current entry, and how the page
// follows insertions and removals.

#include "tolvan/compare/compare_list_pager.h"

#include <gtest/gtest.h>

namespace tolvan {

namespace {

// The page size is set before the entries arrive. Inserting into the empty pager makes entry 0
// current, so a test with a positive count starts at current 0 and top 0.
CompareListPager PagerOf(int count, int perPage) {
  CompareListPager pager;
  pager.SetSpectraOnPage(perPage);
  pager.OnItemsInserted(0, count);
  return pager;
}

TEST(CompareListPager, RowsShareTheHeightAndAPointOnAnEdgeHitsNoRow) {
  CompareListPager pager = PagerOf(2, 3);
  // Two entries on a page of three give two rows, and 401 / 2 rounds down to 200. The last row
  // takes the odd pixel and ends at 401. The edges 0, 200 and 401 belong to no row, so their
  // points give -1.
  const canvas::Rect client{0, 0, 300, 401};
  EXPECT_EQ(pager.Rows(), 2);
  EXPECT_EQ(pager.RowRect(0, client), (canvas::Rect{0, 0, 300, 200}));
  EXPECT_EQ(pager.RowRect(1, client), (canvas::Rect{0, 200, 300, 401}));
  const std::pair<int, int> points[] = {{0, -1}, {1, 0}, {199, 0}, {200, -1}, {201, 1}, {400, 1}, {401, -1}};
  for (const auto& [y, row] : points) EXPECT_EQ(pager.RowAtPoint(y, client), row) << "y " << y;
}

TEST(CompareListPager, SpectraOnPageStaysBetweenOneAndTen) {
  // A stored 0 would leave rows of no height (the picture copy divides by the rows).
  for (const auto& [stored, used] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {10, 10}, {11, 10}}) {
    // Twenty entries are more than the largest page, so Rows() shows the limited page size and not
    // the number of entries.
    CompareListPager pager = PagerOf(20, stored);
    EXPECT_EQ(pager.SpectraOnPage(), used) << stored;
    EXPECT_EQ(pager.Rows(), used);
  }
}

TEST(CompareListPager, MovesOfTheCurrentEntryKeepItOnThePage) {
  struct Step {
    const char* move;
    void (CompareListPager::*run)();
    int current;
    int top;
  } steps[] = {
      {"end", &CompareListPager::End, 9, 7},
      {"next at the end", &CompareListPager::Next, 9, 7},
      {"previous", &CompareListPager::Previous, 8, 7},
      {"previous", &CompareListPager::Previous, 7, 7},
      {"previous above the top", &CompareListPager::Previous, 6, 6},
      {"page up in the first row", &CompareListPager::PageUp, 3, 3},
      {"page up again", &CompareListPager::PageUp, 0, 0},
      {"page up at the first", &CompareListPager::PageUp, 0, 0},
      {"page down to the last row", &CompareListPager::PageDown, 2, 0},
      {"page down on the last row", &CompareListPager::PageDown, 5, 3},
      {"page down again", &CompareListPager::PageDown, 8, 6},
      {"page down stops at a full last page", &CompareListPager::PageDown, 9, 7},
      {"previous inside the page", &CompareListPager::Previous, 8, 7},
      {"home", &CompareListPager::Home, 0, 0},
      {"next", &CompareListPager::Next, 1, 0},
      {"next", &CompareListPager::Next, 2, 0},
      {"next below the page", &CompareListPager::Next, 3, 1},
  };
  // Each step starts from the state the previous one left. With ten entries and three rows the
  // last full page has top 7. A page down from the last row moves by three: current 2 becomes 5,
  // and top becomes 5 - 2 = 3.
  CompareListPager pager = PagerOf(10, 3);
  int moves = 0;
  pager.currentMoved = [&moves] { ++moves; };
  int expectedMoves = 0;
  int before = pager.Current();
  for (const Step& s : steps) {
    (pager.*s.run)();
    EXPECT_EQ(pager.Current(), s.current) << s.move;
    EXPECT_EQ(pager.Top(), s.top) << s.move;
    EXPECT_EQ(pager.Selected(), std::vector<int>{s.current}) << s.move;
    // A step such as Next at entry 9 or PageUp at entry 0 leaves the current entry where it is and
    // must not call currentMoved.
    if (s.current != before) ++expectedMoves;
    before = s.current;
  }
  EXPECT_EQ(moves, expectedMoves) << "the displays follow every move and only moves";
  EXPECT_EQ(pager.ScrollBar(), (CompareScrollBar{9, 3}));
}

TEST(CompareListPager, InsertionsKeepTheSameEntriesOnScreen) {
  CompareListPager pager = PagerOf(6, 3);
  pager.GoTo(2);
  pager.OnItemsInserted(0, 2);
  EXPECT_EQ(pager.Current(), 4) << "the same entry stays current";
  EXPECT_EQ(pager.Top(), 2) << "the top moves down by the insert count";
  // The eight entries end at index 7, so this one is appended below the rows 2 to 4 on screen and
  // the top has no reason to move.
  pager.OnItemsInserted(8, 1);
  EXPECT_EQ(pager.Top(), 2);

  CompareListPager empty = PagerOf(0, 3);
  EXPECT_EQ(empty.Current(), -1);
  EXPECT_EQ(empty.ScrollBar(), (CompareScrollBar{0, 0}));
  empty.OnItemsInserted(0, 4);
  EXPECT_EQ(empty.Current(), 0) << "the first entry of a list that was empty becomes current";
  EXPECT_EQ(empty.Selected(), std::vector<int>{0});
}

TEST(CompareListPager, RemovalsLeaveExactlyOneCurrentEntry) {
  CompareListPager pager = PagerOf(8, 3);
  pager.GoTo(6);
  EXPECT_EQ(pager.Top(), 4);
  pager.OnItemsRemoved(1, 6);
  EXPECT_EQ(pager.Current(), 4) << "removing the current entry makes the top entry current";
  EXPECT_EQ(pager.Top(), 4);
  // The count comes before the index: four entries go from index 3 on. Seven less four leaves
  // three, which fit on one page, so the top falls from 4 to 0 and the entry there becomes
  // current.
  pager.OnItemsRemoved(4, 3);
  EXPECT_EQ(pager.Count(), 3);
  EXPECT_EQ(pager.Current(), 0);
  EXPECT_EQ(pager.Top(), 0);
  pager.GoTo(2);
  pager.OnItemsRemoved(1, 0);
  EXPECT_EQ(pager.Current(), 1) << "an entry still current keeps its place";
  // Removing no entries is allowed and changes nothing.
  pager.OnItemsRemoved(0, 0);
  EXPECT_EQ(pager.Count(), 2);
  // Five are asked for while two are left. The count stops at 0 instead of going negative.
  pager.OnItemsRemoved(5, 0);
  EXPECT_EQ(pager.Count(), 0);
  EXPECT_EQ(pager.Current(), -1);
  pager.Next();
  pager.End();
  EXPECT_EQ(pager.Current(), -1) << "moves in an empty list do nothing";
}

TEST(CompareListPager, ControlClicksAddToTheSelectionButTheCurrentStays) {
  CompareListPager pager = PagerOf(5, 3);
  // Entry 0 is selected from the start because it is current, so two toggles give three selected
  // entries. The selection is listed in ascending order.
  pager.ToggleSelected(2);
  pager.ToggleSelected(4);
  EXPECT_EQ(pager.Selected(), (std::vector<int>{0, 2, 4}));
  pager.ToggleSelected(0);
  EXPECT_EQ(pager.Selected(), (std::vector<int>{0, 2, 4})) << "the current entry stays selected";
  pager.ToggleSelected(2);
  EXPECT_EQ(pager.Selected(), (std::vector<int>{0, 4}));
  // Entry 0 is already current, yet GoTo still drops the others from the selection.
  pager.GoTo(0);
  EXPECT_EQ(pager.Selected(), std::vector<int>{0}) << "a plain click selects one again";
}

}  // namespace

}  // namespace tolvan
