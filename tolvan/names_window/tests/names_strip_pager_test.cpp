// The structure strip's moves over a fake names list of 40 names served 20 at a time, in a
// grid of 3 columns and 2 rows: moves inside the page scroll or move the current cell,
// moves past an edge fetch one page and keep the current entry; walks reach every name once.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tolvan/names_window/names_strip_pager.h"
#include "tolvan/names_window/tests/fake_names_index.h"

namespace tolvan {
namespace {

using names_testing::FakeNamesIndex;
using Change = NamesStripPager::Change;

constexpr int kStripCapacity = 20;
constexpr GridShape kGrid{3, 2};  // 6 cells a screen

enum class StripMove { Left, Up, Right, Down, LineDown, LineUp, PageDown, PageUp, Home, End, Thumb };

struct StripCase {
  const char* what;
  int pageAt;          // the page starts at this place
  int top, current;    // cells of that page
  StripMove move;
  int thumb;           // place for StripMove::Thumb
  int topPlace;        // expected: places of the top cell and of the current cell
  int currentPlace;
  int fetches;
  Change change;
};

const StripCase kStripCases[] = {
    {"right inside the screen", 0, 0, 0, StripMove::Right, 0, 0, 1, 0, Change::kCells},
    {"down inside the screen", 0, 0, 1, StripMove::Down, 0, 0, 4, 0, Change::kCells},
    {"right on the screen's last cell scrolls one row", 0, 0, 5, StripMove::Right, 0, 3, 6, 0, Change::kScrollUpOneRow},
    {"right on the page's last cell fetches, the entry one row higher", 0, 14, 19, StripMove::Right, 0, 17, 19, 1,
     Change::kPage},
    {"down at the end of the list stays", 20, 14, 17, StripMove::Down, 0, 34, 37, 0, Change::kNone},
    {"down into the part row at the list's end", 20, 12, 15, StripMove::Down, 0, 35, 38, 0, Change::kScrollUpOneRow},
    {"left inside the screen", 0, 0, 4, StripMove::Left, 0, 0, 3, 0, Change::kCells},
    {"up on the top row scrolls one row", 0, 3, 4, StripMove::Up, 0, 0, 1, 0, Change::kScrollDownOneRow},
    {"left on the page's first cell fetches a row back, the entry kept", 20, 0, 0, StripMove::Left, 0, 17, 20, 1,
     Change::kPage},
    {"left on the list's first cell stays", 0, 0, 0, StripMove::Left, 0, 0, 0, 0, Change::kNone},
    {"line down inside the page keeps the current cell in view", 0, 0, 1, StripMove::LineDown, 0, 3, 3, 0,
     Change::kScrollUpOneRow},
    {"line down at the page's edge fetches from the next row", 0, 14, 15, StripMove::LineDown, 0, 17, 17, 1,
     Change::kPage},
    {"line down at the end of the list", 20, 14, 15, StripMove::LineDown, 0, 34, 35, 0, Change::kNone},
    {"line down shows the part row at the list's end", 20, 12, 12, StripMove::LineDown, 0, 35, 35, 0,
     Change::kScrollUpOneRow},
    {"line up inside the page", 0, 3, 8, StripMove::LineUp, 0, 0, 5, 0, Change::kScrollDownOneRow},
    {"line up at the page's top fetches the page before", 20, 0, 1, StripMove::LineUp, 0, 17, 21, 1, Change::kPage},
    {"line up at the start of the list", 0, 0, 2, StripMove::LineUp, 0, 0, 2, 0, Change::kNone},
    {"line up less than a row below the start opens the first cells", 0, 2, 4, StripMove::LineUp, 0, 0, 4, 0,
     Change::kPage},
    {"page down inside the page", 0, 0, 0, StripMove::PageDown, 0, 6, 11, 0, Change::kPage},
    {"page down past the page", 0, 12, 12, StripMove::PageDown, 0, 18, 23, 1, Change::kPage},
    {"page down at the end shows the last screen", 20, 12, 12, StripMove::PageDown, 0, 34, 39, 0, Change::kPage},
    {"page up inside the page", 0, 8, 10, StripMove::PageUp, 0, 3, 3, 0, Change::kPage},
    {"page up past the page fetches the page before", 20, 2, 2, StripMove::PageUp, 0, 13, 13, 1, Change::kPage},
    {"page up at the start", 0, 2, 4, StripMove::PageUp, 0, 0, 0, 0, Change::kPage},
    {"home", 20, 3, 4, StripMove::Home, 0, 0, 0, 1, Change::kPage},
    {"end fills the last screen from before", 0, 0, 0, StripMove::End, 0, 34, 34, 2, Change::kPage},
    {"thumb let go", 0, 0, 0, StripMove::Thumb, 25, 25, 25, 1, Change::kPage},
};

Change ApplyStripMove(NamesStripPager& pager, StripMove move, int thumb) {
  switch (move) {
    case StripMove::Left: return pager.MoveBack(false);
    case StripMove::Up: return pager.MoveBack(true);
    case StripMove::Right: return pager.MoveForward(false);
    case StripMove::Down: return pager.MoveForward(true);
    case StripMove::LineDown: return pager.LineDown();
    case StripMove::LineUp: return pager.LineUp();
    case StripMove::PageDown: return pager.PageDown();
    case StripMove::PageUp: return pager.PageUp();
    case StripMove::Home: return pager.Home();
    case StripMove::End: return pager.End();
    case StripMove::Thumb: return pager.GoToPosition(thumb);
  }
  return Change::kNone;
}

struct Strip {
  explicit Strip(int size) : index(size, kStripCapacity), pager(index, items) {
    pager.SetGrid(kGrid);
    pager.currentMoved = [this](int entry) { copied.push_back(index.IndexPosition(entry)); };
  }
  int TopPlace() const { return index.IndexPosition(pager.Top()); }
  int CurrentPlace() const { return pager.Current() < 0 ? -1 : index.IndexPosition(pager.Current()); }

  FakeNamesIndex index;
  ItemSelection items;
  NamesStripPager pager;
  std::vector<int> copied;
};

TEST(NamesStripPager, MovesOverTheWholeList) {
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(c.what);
    Strip strip(40);
    ASSERT_TRUE(strip.index.FetchAtPosition(c.pageAt, kGrid.Page()));
    strip.pager.ShowPage(c.top, c.current, false);
    ASSERT_TRUE(strip.copied.empty()) << "a page shown without copying leaves the edit alone";
    strip.index.fetches = 0;
    EXPECT_EQ(ApplyStripMove(strip.pager, c.move, c.thumb), c.change);
    EXPECT_EQ(strip.TopPlace(), c.topPlace);
    EXPECT_EQ(strip.CurrentPlace(), c.currentPlace);
    EXPECT_EQ(strip.index.fetches, c.fetches);
    // One cell is current and selected, on screen; a new current entry went into the edit.
    const int current = strip.pager.Current();
    EXPECT_GE(current, strip.pager.Top());
    EXPECT_LT(current, strip.pager.Top() + kGrid.Page());
    EXPECT_EQ(strip.items.flags[static_cast<size_t>(current)], ItemSelection::kCurrent | ItemSelection::kSelected);
    if (c.currentPlace != c.pageAt + c.current) {
      ASSERT_FALSE(strip.copied.empty());
      EXPECT_EQ(strip.copied.back(), c.currentPlace);
    }
  }
}

// Right from the first name makes every name current once, in order, up to the last; Left
// goes back over all of them. Lists that end inside a page, on a page's edge and just after
// one.
TEST(NamesStripPager, RightAndLeftWalkEveryNameOnce) {
  for (const int size : {1, 5, 6, 7, 20, 21, 23, 45}) {
    SCOPED_TRACE(size);
    Strip strip(size);
    strip.index.FetchAtPosition(0, kGrid.Page());
    strip.pager.ShowPage(0, 0, false);
    std::vector<int> visited{strip.CurrentPlace()};
    for (int k = 0; k < 3 * size + 3; ++k) {
      strip.pager.MoveForward(false);
      if (strip.CurrentPlace() != visited.back()) visited.push_back(strip.CurrentPlace());
    }
    ASSERT_EQ(static_cast<int>(visited.size()), size);
    for (int k = 0; k < size; ++k) EXPECT_EQ(visited[static_cast<size_t>(k)], k);
    std::set<int> back{strip.CurrentPlace()};
    for (int k = 0; k < 3 * size + 3; ++k) {
      strip.pager.MoveBack(false);
      EXPECT_LE(strip.CurrentPlace(), *back.begin()) << "never forward";
      back.insert(strip.CurrentPlace());
    }
    EXPECT_EQ(static_cast<int>(back.size()), size);
    EXPECT_EQ(strip.CurrentPlace(), 0);
  }
}

// Page Down from the first screen shows screens that follow each other without a gap up to
// the last screen, which ends at the last name.
TEST(NamesStripPager, PageDownShowsEveryScreen) {
  for (const int size : {7, 20, 41, 100}) {
    SCOPED_TRACE(size);
    Strip strip(size);
    strip.index.FetchAtPosition(0, kGrid.Page());
    strip.pager.ShowPage(0, 0, false);
    std::vector<int> tops{strip.TopPlace()};
    for (int k = 0; k < size; ++k) {
      strip.pager.PageDown();
      if (strip.TopPlace() == tops.back()) break;
      tops.push_back(strip.TopPlace());
    }
    for (size_t k = 1; k < tops.size(); ++k) EXPECT_LE(tops[k] - tops[k - 1], kGrid.Page()) << "no gap";
    EXPECT_EQ(tops.back(), size - kGrid.Page());
    EXPECT_EQ(strip.CurrentPlace(), size - 1);
  }
}

// A list whose page before cannot be fetched: the engine answers nothing and the page stays.
class NoPageBefore : public FakeNamesIndex {
 public:
  using FakeNamesIndex::FakeNamesIndex;
  int ScrollBack(int32_t) override { return -1; }
};

TEST(NamesStripPager, PageUpWithoutAPageBeforeLeavesTheStrip) {
  NoPageBefore index(40, kStripCapacity);
  ItemSelection items;
  NamesStripPager pager(index, items);
  pager.SetGrid(kGrid);
  index.FetchAtPosition(20, kGrid.Page());
  pager.ShowPage(2, 3, false);
  const ItemSelection before = items;
  EXPECT_EQ(pager.PageUp(), Change::kNone);
  EXPECT_EQ(items, before);
}

TEST(NamesStripPager, ResizeKeepsTheCurrentCellInView) {
  Strip strip(40);
  strip.index.FetchAtPosition(0, kGrid.Page());
  strip.pager.SetGrid({4, 3});
  strip.pager.ShowPage(0, 11, false);
  EXPECT_TRUE(strip.pager.Resize({3, 2}));  // the current cell would fall below the grid
  EXPECT_EQ(strip.pager.Top(), 6);
  EXPECT_EQ(strip.pager.Current(), 11);
  EXPECT_FALSE(strip.pager.Resize({3, 2}));
  strip.pager.ShowPage(16, 17, false);
  EXPECT_TRUE(strip.pager.Resize({3, 3}));  // more cells than the page has below the top
  EXPECT_EQ(strip.pager.Top(), 11);
  EXPECT_EQ(strip.pager.Current(), 17);
}

TEST(NamesStripPager, ScrollBarCoversPlacesOfTheWholeList) {
  Strip strip(40);
  EXPECT_EQ(strip.pager.ScrollBar(), NamesScrollBar{});
  strip.index.FetchAtPosition(20, kGrid.Page());
  strip.pager.ShowPage(3, 3, false);
  EXPECT_EQ(strip.pager.ScrollBar(), (NamesScrollBar{39, 23, 6}));
  strip.pager.ShowPage(17, 17, false);  // three cells left on the page
  EXPECT_EQ(strip.pager.ScrollBar(), (NamesScrollBar{39, 37, 3}));
}

TEST(NamesStripPager, EmptyPageMovesNothing) {
  Strip strip(0);
  strip.pager.ShowPage(0, 0, true);
  for (const StripMove m : {StripMove::Left, StripMove::Up, StripMove::Right, StripMove::Down, StripMove::LineDown,
                            StripMove::LineUp, StripMove::PageDown, StripMove::PageUp, StripMove::Home,
                            StripMove::End}) {
    EXPECT_EQ(ApplyStripMove(strip.pager, m, 0), Change::kNone);
    EXPECT_EQ(strip.pager.Top(), -1);
    EXPECT_EQ(strip.pager.Current(), -1);
  }
  EXPECT_EQ(strip.index.fetches, 0);
  EXPECT_TRUE(strip.copied.empty());
}

}  // namespace
}  // namespace tolvan
