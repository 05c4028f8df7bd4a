/*
 * Keeps the top row and the current entry in step with a list that grows, shrinks and is moved
 * through. The moves set the top row first and then call MakeCurrent, so currentMoved finds the
 * page settled. Insertions and removals change the selection without calling currentMoved; the
 * document's listener must update the displays itself.
 */
#include "tolvan/compare/compare_list_pager.h"

#include <algorithm>

namespace tolvan {

void CompareListPager::SetSpectraOnPage(int spectra) { perPage_ = std::clamp(spectra, 1, 10); }

// A list shorter than the page gets fewer, taller rows.
int CompareListPager::Rows() const { return std::min(Count(), perPage_); }

std::vector<int> CompareListPager::Selected() const {
  std::vector<int> entries;
  for (int i = 0; i < Count(); ++i) {
    if (selection_.IsSelected(i)) entries.push_back(i);
  }
  return entries;
}

canvas::Rect CompareListPager::RowRect(int row, const canvas::Rect& client) const {
  const int rows = Rows();
  if (rows <= 0 || row < 0 || row >= rows) return {};
  const int height = client.Height();
  // Multiplying before dividing makes neighbouring rows share an edge and the last one end at the
  // bottom: height 100 with 3 rows gives edges 0, 33, 66 and 100.
  return {client.left, client.top + height * row / rows, client.right, client.top + height * (row + 1) / rows};
}

int CompareListPager::RowAtPoint(int y, const canvas::Rect& client) const {
  for (int row = 0; row < Rows(); ++row) {
    const canvas::Rect band = RowRect(row, client);
    if (band.top < y && y < band.bottom) return row;
  }
  return -1;
}

void CompareListPager::MakeCurrent(int entry) {
  selection_.SelectOnly(entry);
  if (currentMoved) currentMoved();
}

void CompareListPager::OnItemsInserted(int index, int count) {
  if (count <= 0) return;
  index = std::clamp(index, 0, Count());
  selection_.flags.insert(selection_.flags.begin() + index, static_cast<size_t>(count), 0u);
  const int current = Current();
  if (current >= 0) {
    // Entries inserted at or above the top row push the page down with them. Otherwise the current
    // entry may have left the page: top 0, 3 rows, current moved from 2 to 4 gives top 2.
    if (Top() >= index && selection_.top >= 0) {
      selection_.top += count;
    } else if (current - Top() >= Rows()) {
      selection_.top = current - Rows() + 1;
    }
    return;
  }
  selection_.top = 0;
  selection_.SelectOnly(0);
}

void CompareListPager::OnItemsRemoved(int count, int index) {
  if (count <= 0 || selection_.flags.empty()) return;
  index = std::clamp(index, 0, Count());
  count = std::min(count, Count() - index);
  selection_.flags.erase(selection_.flags.begin() + index, selection_.flags.begin() + index + count);
  if (selection_.flags.empty()) {
    selection_.top = 0;
    selection_.anchor = -1;
    return;
  }
  const int current = Current();
  if (current < 0) {
    // The current entry was among those removed, so the one now in the top row takes over.
    selection_.top = std::max(std::min(Top(), Count() - Rows()), 0);
    selection_.SelectOnly(selection_.top);
  } else if (current < Top()) {
    selection_.top = current;
  } else if (current >= Top() + Rows()) {
    selection_.top = current - Rows() + 1;
  }
  // Leaves no empty rows at the end: 5 entries in 3 rows allow a top of at most 2.
  if (Top() > Count() - Rows()) selection_.top = std::max(Count() - Rows(), 0);
}

void CompareListPager::Next() {
  const int current = Current();
  if (current < 0 || current + 1 >= Count()) return;
  if (current + 1 > Top() + Rows() - 1) selection_.top = current + 1 - Rows() + 1;
  MakeCurrent(current + 1);
}

void CompareListPager::Previous() {
  const int current = Current();
  if (current <= 0) return;
  if (current - 1 < Top()) selection_.top = current - 1;
  MakeCurrent(current - 1);
}

void CompareListPager::PageDown() {
  const int current = Current();
  if (current < 0 || current + 1 >= Count()) return;
  const int rows = Rows();
  // The first press goes to the bottom row, and only from there does the page turn. With 8 entries
  // in 3 rows, current 2 leads to top 3 and current 5, then to top 5 and current 7.
  if (current == Top() + rows - 1) selection_.top = std::min(Top() + rows, Count() - rows);
  MakeCurrent(Top() + rows - 1);
}

void CompareListPager::PageUp() {
  const int current = Current();
  if (current <= 0) return;
  if (current == Top()) selection_.top = std::max(Top() - Rows(), 0);
  MakeCurrent(Top());
}

void CompareListPager::Home() {
  if (Current() <= 0) return;
  selection_.top = 0;
  MakeCurrent(0);
}

void CompareListPager::End() {
  const int current = Current();
  if (current < 0 || current + 1 >= Count()) return;
  selection_.top = std::max(Count() - Rows(), 0);
  MakeCurrent(Count() - 1);
}

void CompareListPager::GoTo(int entry) {
  if (entry < 0 || entry >= Count()) return;
  if (entry < Top()) selection_.top = entry;
  if (entry >= Top() + Rows()) selection_.top = entry - Rows() + 1;
  // A click on the current entry still counts when others are selected too, since it reduces the
  // selection to that one.
  if (entry == Current() && Selected().size() == 1) return;
  MakeCurrent(entry);
}

void CompareListPager::ToggleSelected(int entry) {
  // The current entry is refused, so it cannot be toggled out of the selection.
  if (entry < 0 || entry >= Count() || entry == Current()) return;
  selection_.flags[static_cast<size_t>(entry)] ^= ItemSelection::kSelected;
}

CompareScrollBar CompareListPager::ScrollBar() const {
  CompareScrollBar bar;
  bar.maximum = Count() < 2 ? 0 : Count() - 1;
  bar.position = std::max(Current(), 0);
  return bar;
}

}  // namespace tolvan
