// The names list over the real names list of a library of more than 100,000 spectra (all of
// MassBank's EI and tandem spectra): Down and Page Down reach every name once, in the
// library's order, and the thumb lands where it was let go.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/names_window/names_list_pager.h"
#include "tolvan/names_window/tests/names_test_library.h"

namespace tolvan {
namespace {

using names_testing::NamesLibrarySpectra;
using names_testing::NamesLibraryTest;

class RealNamesIndex : public NamesLibraryTest {
 protected:
  void SetUp() override {
    NamesLibraryTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(OpenNameList(context_, "BASEREF", 1, ""));
  }
};

TEST_F(RealNamesIndex, TheListKnowsItsLength) {
  ASSERT_GE(NamesLibrarySpectra(), 100000u);
  EXPECT_EQ(GetNameListLastPosition(context_), static_cast<int32_t>(NamesLibrarySpectra()) - 1);
  EXPECT_EQ(GetNameListCount(context_), context_.nameList.pageCapacity);
}

TEST_F(RealNamesIndex, DownReachesEveryNameOnceInOrder) {
  ContextNamesPageSource source(context_);
  NamesListPager pager(source);
  pager.Resize(25);
  pager.ShowPage(0, 0, false);
  const int32_t last = source.LastPosition();
  std::set<int32_t> ids;
  int32_t expected = 0;
  ids.insert(context_.nameList.page[static_cast<size_t>(pager.Selection())].id);
  for (int32_t k = 0; k < last + 2; ++k) {
    pager.SelectNext();
    const int32_t place = source.IndexPosition(pager.Selection());
    if (place == expected) continue;  // the last name: Down stays
    ASSERT_EQ(place, expected + 1) << "a name was skipped or shown twice";
    expected = place;
    ids.insert(context_.nameList.page[static_cast<size_t>(pager.Selection())].id);
  }
  EXPECT_EQ(expected, last);
  EXPECT_EQ(ids.size(), NamesLibrarySpectra());  // every spectrum's name, each once
}

TEST_F(RealNamesIndex, PageDownShowsEveryScreenOnceAndEndsAtTheLastName) {
  ContextNamesPageSource source(context_);
  NamesListPager pager(source);
  constexpr int kScreenRows = 37;
  pager.Resize(kScreenRows);
  pager.ShowPage(0, 0, false);
  const int32_t last = source.LastPosition();
  int32_t top = 0;
  int screens = 1;
  for (;;) {
    pager.PageDown();
    const int32_t now = source.IndexPosition(pager.Top());
    if (now == top) break;
    if (now != last - kScreenRows + 1) {
      ASSERT_EQ(now, top + kScreenRows) << "screens must follow without gap or overlap";
    }
    EXPECT_EQ(source.IndexPosition(pager.Selection()), std::min(now + kScreenRows - 1, last));
    top = now;
    ++screens;
  }
  EXPECT_EQ(top, last - kScreenRows + 1);
  EXPECT_EQ(screens, (last + 1 + kScreenRows - 1) / kScreenRows);  // as many screens as the names fill
  // And back up: Page Up ends on the first name.
  for (int k = 0; k < screens + 2; ++k) pager.PageUp();
  EXPECT_EQ(source.IndexPosition(pager.Top()), 0);
  EXPECT_EQ(source.IndexPosition(pager.Selection()), 0);
}

TEST_F(RealNamesIndex, ThumbAndEndsLandWhereAsked) {
  ContextNamesPageSource source(context_);
  NamesListPager pager(source);
  pager.Resize(30);
  pager.ShowPage(0, 0, false);
  const int32_t last = source.LastPosition();
  for (const int32_t place : {1, 12345, last / 2, last - 100, last - 29, last - 5, last}) {
    SCOPED_TRACE(place);
    pager.GoToPosition(place);
    const int32_t top = std::min(place, last - 29);
    EXPECT_EQ(source.IndexPosition(pager.Top()), top);
    EXPECT_EQ(source.IndexPosition(pager.Selection()), top);
    EXPECT_EQ(pager.ScrollBar(), (NamesScrollBar{last, top, 30}));
  }
  pager.Home();
  EXPECT_EQ(source.IndexPosition(pager.Top()), 0);
  pager.End();
  EXPECT_EQ(source.IndexPosition(pager.Top()), last - 29);
  EXPECT_EQ(source.IndexPosition(pager.Selection()), last - 29);  // End selects the first row shown
}

}  // namespace
}  // namespace tolvan
