// The names list's moves over a fake names list of 20 names served 8 at a time, 3 rows on
// screen: each move inside the page only scrolls, each move past an edge fetches one page
// and keeps the names on screen; and the walks that must reach every name once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tolvan/names_window/names_list_pager.h"
#include "tolvan/names_window/tests/fake_names_index.h"

namespace tolvan {
namespace {

using names_testing::FakeNamesIndex;

enum class Move { LineDown, LineUp, PageDown, PageUp, Home, End, Thumb, Next, Previous };

struct MoveCase {
  const char* what;
  int size;          // names in the list
  int pageAt;        // the page starts at this place
  int top, selection;  // rows of that page
  Move move;
  int thumb;         // place for Move::Thumb
  int topPlace;      // expected: place of the top row, of the selected row (-1: none)
  int selectedPlace;
  int fetches;       // page fetches the move made
};

constexpr int kCapacity = 8;
constexpr int kRows = 3;

const MoveCase kCases[] = {
    {"line down inside the page", 20, 0, 0, 0, Move::LineDown, 0, 1, 1, 0},
    {"line down keeps a selection below the top", 20, 0, 0, 2, Move::LineDown, 0, 1, 2, 0},
    {"line down at the page's edge fetches from the next row", 20, 0, 5, 6, Move::LineDown, 0, 6, 6, 1},
    {"line down at the end of the list", 20, 12, 5, 6, Move::LineDown, 0, 17, 18, 0},
    {"line up inside the page", 20, 0, 4, 6, Move::LineUp, 0, 3, 5, 0},
    {"line up at the page's top fetches the page before", 20, 8, 0, 1, Move::LineUp, 0, 7, 9, 1},
    {"line up at the start of the list", 20, 0, 0, 1, Move::LineUp, 0, 0, 1, 0},
    {"page down inside the page", 20, 0, 0, 0, Move::PageDown, 0, 3, 5, 0},
    {"page down past the page starts at the row below the screen", 20, 0, 3, 3, Move::PageDown, 0, 6, 8, 1},
    {"page down at the end shows the last screen", 20, 12, 4, 4, Move::PageDown, 0, 17, 19, 0},
    {"page up inside the page", 20, 0, 4, 4, Move::PageUp, 0, 2, 2, 0},
    {"page up past the page fetches the page before", 20, 8, 1, 1, Move::PageUp, 0, 4, 4, 1},
    {"page up at the start selects row 0", 20, 0, 1, 2, Move::PageUp, 0, 0, 0, 0},
    {"home", 20, 8, 2, 3, Move::Home, 0, 0, 0, 1},
    {"end fills the last screen from before", 20, 0, 0, 0, Move::End, 0, 17, 17, 2},
    {"thumb let go in the middle", 20, 0, 0, 0, Move::Thumb, 10, 10, 10, 1},
    {"thumb let go at the last name", 20, 0, 0, 0, Move::Thumb, 19, 17, 17, 2},
    {"down on the last row scrolls one row", 20, 0, 5, 7, Move::Next, 0, 6, 8, 1},
    {"down inside the screen", 20, 0, 0, 0, Move::Next, 0, 0, 1, 0},
    {"up on the top row scrolls one row", 20, 8, 0, 0, Move::Previous, 0, 7, 7, 1},
    {"short list: line down stays", 2, 0, 0, 0, Move::LineDown, 0, 0, 0, 0},
    {"short list: page down stays", 2, 0, 0, 0, Move::PageDown, 0, 0, 0, 0},
    {"short list: end shows all from the top", 2, 0, 0, 1, Move::End, 0, 0, 0, 2},
};

void Apply(NamesListPager& pager, Move move, int thumb) {
  switch (move) {
    case Move::LineDown: pager.LineDown(); break;
    case Move::LineUp: pager.LineUp(); break;
    case Move::PageDown: pager.PageDown(); break;
    case Move::PageUp: pager.PageUp(); break;
    case Move::Home: pager.Home(); break;
    case Move::End: pager.End(); break;
    case Move::Thumb: pager.GoToPosition(thumb); break;
    case Move::Next: pager.SelectNext(); break;
    case Move::Previous: pager.SelectPrevious(); break;
  }
}

TEST(NamesListPager, MovesOverTheWholeList) {
  for (const MoveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeNamesIndex index(c.size, kCapacity);
    NamesListPager pager(index);
    pager.Resize(kRows);
    ASSERT_TRUE(index.FetchAtPosition(c.pageAt, kRows));
    pager.ShowPage(c.top, c.selection, false);
    ASSERT_EQ(pager.Top(), c.top);
    std::vector<int> copied;
    pager.selectionMoved = [&](int entry) { copied.push_back(index.IndexPosition(entry)); };
    index.fetches = 0;
    Apply(pager, c.move, c.thumb);
    EXPECT_EQ(index.IndexPosition(pager.Top()), c.topPlace);
    EXPECT_EQ(pager.Selection() < 0 ? -1 : index.IndexPosition(pager.Selection()), c.selectedPlace);
    EXPECT_EQ(index.fetches, c.fetches);
    // The selection stays on screen, and a changed selection put its key into the edit.
    EXPECT_GE(pager.Selection(), pager.Top());
    EXPECT_LT(pager.Selection(), pager.Top() + kRows);
    if (c.selectedPlace != (c.pageAt + c.selection)) {
      ASSERT_FALSE(copied.empty());
      EXPECT_EQ(copied.back(), c.selectedPlace);
    }
  }
}

TEST(NamesListPager, ScrollBarCoversPlacesOfTheWholeList) {
  FakeNamesIndex index(20, kCapacity);
  NamesListPager pager(index);
  pager.Resize(kRows);
  EXPECT_EQ(pager.ScrollBar(), NamesScrollBar{});  // nothing shown yet
  index.FetchAtPosition(8, kRows);
  pager.ShowPage(2, 2, false);
  EXPECT_EQ(pager.ScrollBar(), (NamesScrollBar{19, 10, 3}));
  index.FetchAtPosition(17, kRows);  // the last three names
  pager.ShowPage(0, 0, false);
  EXPECT_EQ(pager.ScrollBar(), (NamesScrollBar{19, 17, 3}));
}

TEST(NamesListPager, ResizeKeepsTheSelectionInView) {
  FakeNamesIndex index(20, kCapacity);
  NamesListPager pager(index);
  pager.Resize(5);
  index.FetchAtPosition(0, 5);
  pager.ShowPage(0, 4, false);
  pager.Resize(2);  // the selection would fall below the screen
  EXPECT_EQ(pager.Top(), 3);
  pager.Resize(6);  // more rows than the page has below the top: no empty rows
  EXPECT_EQ(pager.Top(), 2);
}

TEST(NamesListPager, EmptyPageMovesNothing) {
  FakeNamesIndex index(0, kCapacity);
  NamesListPager pager(index);
  pager.Resize(kRows);
  pager.ShowPage(0, 0, true);
  for (Move m : {Move::LineDown, Move::LineUp, Move::PageDown, Move::PageUp, Move::Home, Move::End, Move::Next,
                 Move::Previous}) {
    Apply(pager, m, 0);
    EXPECT_EQ(pager.Top(), -1);
    EXPECT_EQ(pager.Selection(), -1);
  }
  EXPECT_EQ(index.fetches, 0);
}

// Down from the first name selects every name once, in order, and stops at the last.
TEST(NamesListPager, DownWalksEveryNameOnce) {
  for (int size : {1, 2, 7, 8, 9, 20, 100}) {
    SCOPED_TRACE(size);
    FakeNamesIndex index(size, kCapacity);
    NamesListPager pager(index);
    pager.Resize(kRows);
    index.FetchAtPosition(0, kRows);
    pager.ShowPage(0, 0, false);
    std::vector<int> selected{index.IndexPosition(pager.Selection())};
    for (int k = 0; k < size + 3; ++k) {
      pager.SelectNext();
      const int place = index.IndexPosition(pager.Selection());
      if (place != selected.back()) selected.push_back(place);
    }
    ASSERT_EQ(static_cast<int>(selected.size()), size);
    for (int k = 0; k < size; ++k) EXPECT_EQ(selected[static_cast<size_t>(k)], k);
    // And Up walks back to the first.
    for (int k = 0; k < size + 3; ++k) pager.SelectPrevious();
    EXPECT_EQ(index.IndexPosition(pager.Selection()), 0);
  }
}

// Page Down from the first screen shows screens that follow without a gap and (but for
// the last, which ends at the last name) without an overlap.
TEST(NamesListPager, PageDownShowsEveryNameOnce) {
  for (int size : {3, 8, 20, 101}) {
    SCOPED_TRACE(size);
    FakeNamesIndex index(size, kCapacity);
    NamesListPager pager(index);
    pager.Resize(kRows);
    index.FetchAtPosition(0, kRows);
    pager.ShowPage(0, 0, false);
    std::vector<int> tops{index.IndexPosition(pager.Top())};
    for (int k = 0; k < size; ++k) {
      pager.PageDown();
      const int top = index.IndexPosition(pager.Top());
      if (top == tops.back()) break;
      tops.push_back(top);
    }
    for (size_t k = 1; k + 1 < tops.size(); ++k) EXPECT_EQ(tops[k], tops[k - 1] + kRows);
    EXPECT_EQ(tops.back(), size - kRows);  // the last screen ends at the last name
    EXPECT_LE(tops.back() - tops[tops.size() > 1 ? tops.size() - 2 : 0], kRows);
  }
}

}  // namespace
}  // namespace tolvan
