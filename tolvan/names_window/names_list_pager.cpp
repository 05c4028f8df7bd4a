/*
 * Moves a window of rows_ rows and one selected row over the page held by source_. top_ and
 * selection_ are indexes into that page, so they lose their meaning once a fetch replaces it.
 * Moves that stay on the page go through SetTop and Select; the others fetch first and then call
 * ShowPage with indexes worked out for the new page.
 */
#include "tolvan/names_window/names_list_pager.h"

#include <algorithm>

namespace tolvan {

void NamesListPager::Select(int row, bool copy) {
  if (row < 0 || row >= Count()) return;
  selection_ = row;
  if (copy && selectionMoved) selectionMoved(row);
}

void NamesListPager::ShowPage(int top, int selection, bool copy) {
  const int n = Count();
  selection_ = -1;
  top_ = n > 0 ? 0 : -1;
  // A negative top, such as ScrollBack's -1, leaves the page at its first row with nothing
  // selected.
  if (top < 0) return;
  if (n > 0 && selection >= 0 && selection < n) Select(selection, copy);
  SetTop(top);
}

void NamesListPager::SetTop(int top) {
  const int n = Count();
  if (top < 0 || top >= n) return;
  // With 50 entries and 10 rows, a top of 45 becomes 40; a page shorter than the window starts at
  // 0.
  top_ = std::min(top, std::max(0, n - rows_));
}

void NamesListPager::Resize(int rows) {
  rows_ = std::max(1, rows);
  const int n = Count();
  if (n == 0 || top_ < 0) return;
  int top = top_;
  if (top + rows_ >= n) {
    top = std::max(0, n - rows_);
  } else if (selection_ >= top + rows_) {
    // Makes the selection the last visible row: top 5, selection 14 and 6 rows give top 9, showing
    // 9 to 14.
    top = selection_ - rows_ + 1;
  }
  SetTop(top);
}

void NamesListPager::Click(int row) { Select(row, true); }

void NamesListPager::LineDown() {
  const int n = Count();
  if (n == 0) return;
  if (top_ + 1 + rows_ > n) {
    if (source_.AtEnd()) return;
    const int top = top_, selection = selection_;
    source_.FetchPage(top + 1);
    // Old row top + 1 is now row 0, so with top 3 a selection of 7 becomes 3. A selection on the
    // old top row has scrolled off and moves to the new one.
    ShowPage(0, selection > top ? selection - (top + 1) : 0, true);
    return;
  }
  SetTop(top_ + 1);
  if (selection_ < top_) Select(top_, true);
}

void NamesListPager::LineUp() {
  if (Count() == 0) return;
  if (top_ == 0) {
    if (source_.AtStart()) return;
    const int selection = selection_;
    const int d = source_.ScrollBack(rows_);
    // Row d is the name just before the old first one, so old row s is now d + 1 + s. The cap
    // keeps the selection on screen: with 10 rows and d = 20, old row 9 would be 30 and becomes
    // 29.
    ShowPage(d, std::min(d + rows_ - 1, selection + d + 1), true);
    return;
  }
  SetTop(top_ - 1);
  if (selection_ > top_ + rows_ - 1) Select(top_ + rows_ - 1, true);
}

void NamesListPager::PageDown() {
  const int n = Count();
  if (n == 0) return;
  if (top_ + 2 * rows_ <= n) {
    SetTop(top_ + rows_);
    Select(top_ + rows_ - 1, true);
  } else if (!source_.AtEnd()) {
    source_.FetchForward(rows_, top_ + rows_);
    ShowPage(0, std::min(rows_, n) - 1, true);
  } else if (n >= rows_) {
    SetTop(n - rows_);
    Select(n - 1, true);
  }
}

void NamesListPager::PageUp() {
  if (Count() == 0) return;
  if (top_ >= rows_ - 1) {
    // The old top row stays visible as the last one: with 10 rows, top 12 becomes 3, showing 3 to
    // 12.
    SetTop(top_ + 1 - rows_);
    Select(top_, true);
  } else if (!source_.AtStart()) {
    const int t = source_.FetchBack(rows_);
    ShowPage(t, t, true);
  } else {
    SetTop(0);
    Select(0, true);
  }
}

void NamesListPager::Home() {
  if (Count() == 0) return;
  source_.FetchAtPosition(0, rows_);
  ShowPage(0, 0, true);
}

void NamesListPager::End() {
  if (Count() == 0) return;
  source_.FetchAtEnd(rows_);
  ShowPage(0, 0, true);
}

void NamesListPager::SelectNext() {
  if (Count() == 0) return;
  if (selection_ < 0) {
    Select(top_, true);
    return;
  }
  // LineDown may fetch a page and renumber the selection, so selection_ is read afresh afterwards.
  if (top_ + rows_ == selection_ + 1) LineDown();
  if (selection_ + 1 < Count()) Select(selection_ + 1, true);
}

void NamesListPager::SelectPrevious() {
  if (Count() == 0) return;
  if (selection_ < 0) {
    Select(top_, true);
    return;
  }
  if (selection_ == top_) LineUp();
  if (selection_ - 1 >= 0) Select(selection_ - 1, true);
}

void NamesListPager::GoToPosition(int32_t position) {
  source_.FetchAtPosition(position, rows_);
  if (Count() > 0) ShowPage(0, 0, true);
}

NamesScrollBar NamesListPager::ScrollBar() const {
  const int n = Count();
  if (n == 0 || top_ < 0) return {};
  const int32_t position = source_.IndexPosition(top_);
  // The thumb covers only rows that hold names: a page of 4 in a 10-row window gives 4.
  const int32_t last = source_.IndexPosition(std::min(n - 1, top_ + rows_ - 1));
  return {std::max(source_.LastPosition(), 0), position, last - position + 1};
}

}  // namespace tolvan
