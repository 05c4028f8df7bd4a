/*
 * Lays a list of items out in a grid of cells and works out what scrolling, keys and clicks do to
 * it. SetArea fixes the grid shape, which hit tests, item rectangles and page steps then use. The
 * first item on the page, `items.top`, and one flag word per item hold the rest of the state.
 * Nothing is painted here: the input methods change that state and return which part the caller
 * must repaint. A changed current item is reported through `selectItem`, which may be unset.
 */
#include "tolvan/views/struct_grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tolvan {

int ItemSelection::GetCurrent() const {
  for (size_t i = 0; i < flags.size(); ++i) {
    if ((flags[i] & kCurrent) != 0) return static_cast<int>(i);
  }
  return -1;
}

int ItemSelection::SelectOnly(int item) {
  if (item < 0 || item >= Count()) throw std::out_of_range("item outside the list");
  // Read before the flags are cleared, so that the caller can tell whether the current item
  // changed.
  const int before = GetCurrent();
  std::fill(flags.begin(), flags.end(), 0u);
  flags[static_cast<size_t>(item)] = kCurrent | kSelected;
  anchor = item;
  return before;
}

GridShape ComputeGrid(const canvas::Rect& area, int cellSize) {
  const int64_t w = std::max(0, area.Width());
  const int64_t h = std::max(0, area.Height());
  int64_t d = std::max(1, cellSize);
  // Cells grow when more than 100 of the wanted size would cover the area. For 1000 x 500 and size
  // 50, the side becomes ceil(sqrt(5000)) = 71, giving 14 columns and 7 rows. The 64-bit values
  // keep the products from overflowing.
  if (d * d * 100 < w * h) d = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(w * h) / 100.0)));
  GridShape grid;
  // At least one column and one row, because GetCellRect divides by both.
  grid.columns = static_cast<int>(std::max<int64_t>(1, w / d));
  grid.rows = static_cast<int>(std::max<int64_t>(1, h / d));
  return grid;
}

canvas::Rect GetCellRect(const canvas::Rect& area, GridShape grid, int row, int column) {
  const int w = area.Width();
  const int h = area.Height();
  // Multiplying before dividing spreads the remainder and lets neighbours share their edges: a
  // width of 100 in 3 columns splits at 33 and 66, and the last cell ends exactly at 100.
  return {area.left + w * column / grid.columns, area.top + h * row / grid.rows,
          area.left + w * (column + 1) / grid.columns, area.top + h * (row + 1) / grid.rows};
}

// Does not move `items.top`. AdjustTopAfterResize does that and must run afterwards, since it
// reads the new grid.
void StructGrid::SetArea(const canvas::Rect& area, int cellSize) {
  area_ = area;
  grid_ = ComputeGrid(area, cellSize);
}

int StructGrid::HitTest(canvas::Point point) const {
  if (items.top < 0) return -1;
  for (int r = 0; r < grid_.rows; ++r) {
    for (int c = 0; c < grid_.columns; ++c) {
      if (!GetCellRect(area_, grid_, r, c).Contains(point)) continue;
      const int item = items.top + r * grid_.columns + c;
      // Cells behind the last item on a partly filled page hit nothing.
      return item < items.Count() ? item : -1;
    }
  }
  return -1;
}

canvas::Rect StructGrid::GetItemRect(int item) const {
  if (item < 0 || items.top < 0 || item < items.top || item >= items.top + grid_.Page()) return {};
  const int offset = item - items.top;
  return GetCellRect(area_, grid_, offset / grid_.columns, offset % grid_.columns);
}

// Afterwards no item is current, so the movement keys do nothing until one becomes current.
void StructGrid::ResetItems(int count) {
  items.flags.assign(static_cast<size_t>(std::max(0, count)), 0u);
  items.top = 0;
}

void StructGrid::RemoveItems(int first, int count) {
  const int current = items.GetCurrent();
  first = std::clamp(first, 0, items.Count());
  count = std::clamp(count, 0, items.Count() - first);
  items.flags.erase(items.flags.begin() + first, items.flags.begin() + first + count);
  // A current item outside the removed range keeps its flag, which moves along with its word, and
  // nobody is notified.
  if (current < first || current >= first + count || items.flags.empty()) return;
  // The item that followed the range takes over, or the last one if none did: removing items 8 and
  // 9 of 10 makes 7 current. It becomes current without being selected.
  const int next = std::min(first, items.Count() - 1);
  items.flags[static_cast<size_t>(next)] |= ItemSelection::kCurrent;
  if (selectItem) selectItem(next);
}

StructGrid::ScrollInfo StructGrid::Scroll() const {
  ScrollInfo info;
  if (items.top < 0 || items.Count() == 0 || grid_.Page() >= items.Count()) return info;
  info.shown = true;
  info.maximum = items.Count() - 1;
  info.page = grid_.Page();
  info.position = std::max(0, items.top);
  return info;
}

bool StructGrid::EnsureVisible(int item) {
  if (items.top < 0 || items.Count() == 0) return false;
  if (item < items.top) {
    items.top = item;
  } else if (item >= items.top + grid_.Page()) {
    // Puts the item in the last cell of the page, so the top need not be a multiple of the
    // columns: with a page of 6, item 7 gives top 2.
    items.top = item - grid_.Page() + 1;
  } else {
    return false;
  }
  return true;
}

StructGrid::Repaint StructGrid::ScrollLineDown() {
  if (items.Count() == 0 || items.top + grid_.Page() >= items.Count()) return Repaint::kNone;
  items.top += grid_.columns;
  // With a single row nothing of the old picture stays in view, so there is nothing to shift.
  return grid_.rows == 1 ? Repaint::kAll : Repaint::kScrollUpOneRow;
}

StructGrid::Repaint StructGrid::ScrollLineUp() {
  if (items.top <= 0 || items.Count() == 0) return Repaint::kNone;
  items.top = std::max(0, items.top - grid_.columns);
  return grid_.rows == 1 ? Repaint::kAll : Repaint::kScrollDownOneRow;
}

StructGrid::Repaint StructGrid::ScrollPageDown() {
  if (items.Count() == 0) return Repaint::kNone;
  bool moved = false;
  // Goes row by row to stop as soon as the last item is in view. With 3 columns, 2 rows and 8
  // items, top goes from 0 to 3 and no further.
  for (int i = 0; i < grid_.rows && items.top + grid_.Page() < items.Count(); ++i) {
    items.top += grid_.columns;
    moved = true;
  }
  return moved ? Repaint::kAll : Repaint::kNone;
}

StructGrid::Repaint StructGrid::ScrollPageUp() {
  if (items.top < 0 || items.Count() == 0) return Repaint::kNone;
  bool moved = false;
  for (int i = 0; i < grid_.rows && items.top >= grid_.columns; ++i) {
    items.top -= grid_.columns;
    moved = true;
  }
  return moved ? Repaint::kAll : Repaint::kNone;
}

StructGrid::Repaint StructGrid::ScrollTo(int position) {
  // The inner maximum keeps the upper bound from falling below the lower one when the list is
  // empty.
  items.top = std::clamp(position, 0, std::max(0, items.Count() - 1));
  return Repaint::kAll;
}

void StructGrid::SelectAndNotify(int item) {
  const int before = items.SelectOnly(item);
  // Called after the flags are set, so the receiver finds the new state. Choosing the current item
  // again clears the other selections without a call.
  if (before != item && selectItem) selectItem(item);
}

StructGrid::Repaint StructGrid::MoveCurrentBack(int n) {
  const int current = items.GetCurrent();
  // Also covers the first item being current already; other selected items then stay selected.
  if (items.top < 0 || current <= 0) return Repaint::kNone;
  SelectAndNotify(std::max(0, current - n));
  // The result is not needed: the changed selection calls for a full repaint anyway.
  EnsureVisible(items.GetCurrent());
  return Repaint::kAll;
}

StructGrid::Repaint StructGrid::MoveCurrentForward(int n) {
  const int current = items.GetCurrent();
  if (current < 0 || current == items.Count() - 1) return Repaint::kNone;
  SelectAndNotify(std::min(items.Count() - 1, current + n));
  EnsureVisible(items.GetCurrent());
  return Repaint::kAll;
}

StructGrid::Repaint StructGrid::Key(GridKey key) {
  if (items.Count() == 0) return Repaint::kNone;
  switch (key) {
    case GridKey::kSpace: {
      const int current = items.GetCurrent();
      if (current < 0) return Repaint::kNone;
      items.flags[static_cast<size_t>(current)] ^= ItemSelection::kSelected;
      return Repaint::kAll;
    }
    case GridKey::kLeft: return MoveCurrentBack(1);
    case GridKey::kUp: return MoveCurrentBack(grid_.columns);
    case GridKey::kRight: return MoveCurrentForward(1);
    case GridKey::kDown: return MoveCurrentForward(grid_.columns);
    case GridKey::kPageUp: return MoveCurrentBack(grid_.Page());
    case GridKey::kPageDown: return MoveCurrentForward(grid_.Page());
    // The count is a deliberate overshoot that the move functions limit to the first or last item.
    case GridKey::kHome: return MoveCurrentBack(items.Count());
    case GridKey::kEnd: return MoveCurrentForward(items.Count());
  }
  return Repaint::kNone;
}

StructGrid::Repaint StructGrid::Click(int item, bool ctrl, bool shift) {
  if (item < 0 || item >= items.Count()) return Repaint::kNone;
  // Toggles one item and moves the anchor there, but leaves the current item as it is and notifies
  // nobody.
  if (ctrl) {
    items.flags[static_cast<size_t>(item)] ^= ItemSelection::kSelected;
    items.anchor = item;
    return Repaint::kAll;
  }
  if (shift) {
    const int before = items.GetCurrent();
    // An anchor not yet set counts as item 0. The anchor itself stays, so after anchor 5 a shift
    // click on 2 selects 2 to 5, and a next one on 8 selects 5 to 8.
    const int from = std::min(std::max(items.anchor, 0), item);
    const int to = std::max(std::max(items.anchor, 0), item);
    for (int i = 0; i < items.Count(); ++i) {
      // Assigning the whole word also clears the old current flag, which is why `before` is read
      // earlier and the new flag is set after the loop.
      items.flags[static_cast<size_t>(i)] = i >= from && i <= to ? ItemSelection::kSelected : 0u;
    }
    items.flags[static_cast<size_t>(item)] |= ItemSelection::kCurrent;
    if (before != item && selectItem) selectItem(item);
    return Repaint::kAll;
  }
  SelectAndNotify(item);
  return Repaint::kAll;
}

StructGrid::Repaint StructGrid::SelectAll() {
  if (items.Count() == 0) return Repaint::kNone;
  // Adding the bit keeps the current flag where it is.
  for (uint32_t& word : items.flags) word |= ItemSelection::kSelected;
  return Repaint::kAll;
}

void StructGrid::AdjustTopAfterResize() {
  if (items.top < 0 || items.Count() == 0) return;
  // True when the bottom row of the page would start behind the last item. With 10 items, top 3
  // and a new grid of 4 rows by 3 columns, 3 + 9 is past the end, so top becomes 10 - 1 - 9 = 0
  // and the last item opens the bottom row.
  if (items.top + (grid_.rows - 1) * grid_.columns >= items.Count()) {
    items.top = std::max(0, items.Count() - 1 - (grid_.rows - 1) * grid_.columns);
  }
}

}  // namespace tolvan
