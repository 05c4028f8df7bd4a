#include "tolvan/names_window/names_strip_pager.h"

#include <algorithm>

namespace tolvan {

void NamesStripPager::ShowPage(int top, int current, bool copy) {
  const int n = Count();
  // Every cell of a new page shows another entry: nothing stays current from the old page,
  // so the entry made current is always reported.
  items_.flags.assign(static_cast<size_t>(n), 0);
  items_.anchor = -1;
  items_.top = n > 0 ? std::clamp(top, 0, n - 1) : -1;
  if (n > 0 && current >= 0) SetCurrent(std::min(current, n - 1), copy);
}

void NamesStripPager::SetCurrent(int index, bool copy) {
  if (index == items_.GetCurrent()) return;
  if (index < 0 || index >= Count()) {
    std::fill(items_.flags.begin(), items_.flags.end(), 0u);
    return;
  }
  items_.SelectOnly(index);
  if (copy && currentMoved) currentMoved(index);
}

NamesStripPager::Change NamesStripPager::LineDown() {
  const int n = Count();
  if (n == 0) return Change::kNone;
  const int next = items_.top + Columns();
  // At the list's end the grid may end in a part row: the last names must come into view.
  if (next + PageCells() <= n || (source_.AtEnd() && items_.top + PageCells() < n)) {
    if (Current() < next) SetCurrent(next, true);
    items_.top = next;
    return Change::kScrollUpOneRow;
  }
  if (source_.AtEnd()) return Change::kNone;
  return FetchRowForward();
}

// A page's entries are consecutive places of the whole list, so a place tells where an
// entry is in whichever page holds it.
int32_t NamesStripPager::PlaceOf(int index) const { return source_.IndexPosition(0) + index; }
int NamesStripPager::IndexOf(int32_t place) const { return static_cast<int>(place - source_.IndexPosition(0)); }

void NamesStripPager::ShowPlaces(int32_t topPlace, int32_t currentPlace) {
  const int n = Count();
  if (n == 0) {
    ShowPage(0, -1, true);
    return;
  }
  // Near the end of the list the fetch moves back to fill the grid; the grid then shows the
  // last screen.
  const int top = std::clamp(IndexOf(topPlace), 0, std::max(0, n - PageCells()));
  ShowPage(top, std::clamp(IndexOf(currentPlace), top, std::min(n - 1, top + PageCells() - 1)), true);
}

NamesStripPager::Change NamesStripPager::FetchRowForward() {
  const int32_t topPlace = PlaceOf(items_.top + Columns());
  const int32_t currentPlace = PlaceOf(std::max(Current(), 0));
  source_.FetchForward(PageCells(), items_.top + Columns());
  ShowPlaces(topPlace, currentPlace);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::FetchRowBack() {
  // The old top row goes one grid row down over the page that now begins further back; the
  // current entry stays current.
  const int32_t topPlace = PlaceOf(items_.top - Columns());
  const int32_t currentPlace = PlaceOf(std::max(Current(), 0));
  source_.ScrollBack(PageCells());
  ShowPlaces(topPlace, currentPlace);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::LineUp() {
  if (Count() == 0) return Change::kNone;
  const int previous = items_.top - Columns();
  if (previous >= 0) {
    if (Current() > previous + PageCells() - 1) SetCurrent(previous + PageCells() - 1, true);
    items_.top = previous;
    return Change::kScrollDownOneRow;
  }
  if (!source_.AtStart()) return FetchRowBack();
  if (items_.top == 0) return Change::kNone;
  // The page's first cells lie less than a row above the top: the grid shows them.
  items_.top = 0;
  if (Current() > PageCells() - 1) SetCurrent(PageCells() - 1, true);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::PageDown() {
  const int n = Count();
  if (n == 0) return Change::kNone;
  const int P = PageCells();
  const int next = items_.top + P;
  if (next + P <= n) {
    ShowPage(next, next + P - 1, true);
  } else if (source_.AtEnd()) {
    if (n < P) return Change::kNone;
    ShowPage(n - P, n - 1, true);
  } else {
    const int32_t topPlace = PlaceOf(next);
    source_.FetchForward(P, next);
    ShowPlaces(topPlace, topPlace + P - 1);
  }
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::PageUp() {
  if (Count() == 0) return Change::kNone;
  const int P = PageCells();
  const int top = items_.top;
  if (top >= P - 1) {
    ShowPage(top + 1 - P, top + 1 - P, true);
  } else if (source_.AtStart()) {
    ShowPage(0, 0, true);
  } else {
    const int t = source_.FetchBack(P);
    if (t < 0) return Change::kNone;
    ShowPage(t, t, true);
  }
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::MoveBack(bool byRow) {
  if (Count() == 0) return Change::kNone;
  const int current = Current();
  if (current < 0) {
    SetCurrent(items_.top, true);
    return Change::kCells;
  }
  const int target = current - (byRow ? Columns() : 1);
  if (target >= items_.top) {
    SetCurrent(target, true);
    return Change::kCells;
  }
  const int previous = items_.top - Columns();
  if (previous >= 0) {
    SetCurrent(std::max(target, 0), true);
    items_.top = previous;
    return Change::kScrollDownOneRow;
  }
  if (source_.AtStart()) {
    if (target < 0) return Change::kNone;
    // Less than a row above the top: the grid opens at the page's first cell.
    SetCurrent(target, true);
    items_.top = 0;
    return Change::kPage;
  }
  return FetchRowBack();
}

NamesStripPager::Change NamesStripPager::MoveForward(bool byRow) {
  const int n = Count();
  if (n == 0) return Change::kNone;
  const int current = Current();
  if (current < 0) {
    SetCurrent(items_.top, true);
    return Change::kCells;
  }
  const int target = current + (byRow ? Columns() : 1);
  // A short last page ends before the grid does: no cell past its last entry.
  if (target < std::min(items_.top + PageCells(), n)) {
    SetCurrent(target, true);
    return Change::kCells;
  }
  const int next = items_.top + Columns();
  if (next + PageCells() <= n || (source_.AtEnd() && target < n)) {
    SetCurrent(target, true);
    items_.top = next;
    return Change::kScrollUpOneRow;
  }
  if (source_.AtEnd()) return Change::kNone;
  return FetchRowForward();
}

NamesStripPager::Change NamesStripPager::Home() {
  if (Count() == 0) return Change::kNone;
  source_.FetchAtPosition(0, PageCells());
  ShowPage(0, 0, true);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::End() {
  if (Count() == 0) return Change::kNone;
  source_.FetchAtEnd(PageCells());
  ShowPage(0, 0, true);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::GoToPosition(int32_t position) {
  source_.FetchAtPosition(position, PageCells());
  ShowPage(0, 0, true);
  return Change::kPage;
}

NamesStripPager::Change NamesStripPager::Click(int cell) {
  if (cell < 0 || cell >= Count()) return Change::kNone;
  SetCurrent(cell, true);
  return Change::kCells;
}

bool NamesStripPager::Resize(GridShape grid) {
  grid_ = grid;
  const int n = Count();
  if (n == 0 || items_.top < 0) return false;
  const int P = PageCells();
  int top = items_.top;
  if (top + P >= n) {
    top = std::max(0, n - P);
  } else if (Current() >= top + P) {
    top = Current() - P + 1;
  }
  if (top == items_.top) return false;
  items_.top = top;
  return true;
}

NamesScrollBar NamesStripPager::ScrollBar() const {
  const int n = Count();
  if (n == 0 || items_.top < 0 || PageCells() <= 0) return {};
  const int32_t position = source_.IndexPosition(items_.top);
  const int32_t last = source_.IndexPosition(std::min(n - 1, items_.top + PageCells() - 1));
  return {std::max(source_.LastPosition(), 0), position, last - position + 1};
}

}  // namespace tolvan
