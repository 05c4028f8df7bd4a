#pragma once
// The structure grid's logic without a window: the items with their selection bits, the
// grid of cells that fits an area, and what keys, clicks, the wheel, the scroll bar and a
// resize do to the top item, the current item and the selection. The window calls these
// and repaints when they say so; the document hears of a new current item through
// `selectItem`.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/canvas/canvas.h"

namespace tolvan {

// Per item: bit 0 the current item (focus), bit 1 selected; the same bits as a list's row states.
struct ItemSelection {
  static constexpr uint32_t kCurrent = 1;
  static constexpr uint32_t kSelected = 2;

  int top = -1;     // item in the top-left cell, -1 when not set
  int anchor = -1;  // where the last range selection starts
  std::vector<uint32_t> flags;

  int Count() const { return static_cast<int>(flags.size()); }
  int GetCurrent() const;
  // Clears every word, makes `item` current and selected and the anchor; returns the item
  // that was current before. Throws std::out_of_range for an item outside the list.
  int SelectOnly(int item);
  bool IsSelected(int item) const { return (flags[static_cast<size_t>(item)] & kSelected) != 0; }
  bool operator==(const ItemSelection&) const = default;
};

struct GridShape {
  int columns = 1;
  int rows = 1;
  int Page() const { return columns * rows; }
};

// Columns and rows of cells of about `cellSize` that fit `area`, never more than about 100
// cells, at least one of each.
GridShape ComputeGrid(const canvas::Rect& area, int cellSize);
// The cells share the area exactly (so they are generally not square).
canvas::Rect GetCellRect(const canvas::Rect& area, GridShape grid, int row, int column);

enum class GridKey { kSpace, kLeft, kUp, kRight, kDown, kPageUp, kPageDown, kHome, kEnd };

class StructGrid {
 public:
  // How the window should show a change.
  enum class Repaint { kNone, kAll, kScrollUpOneRow, kScrollDownOneRow };

  ItemSelection items;
  std::function<void(int item)> selectItem;  // tells the document the new current item

  // The grid of the area the items are shown in; the window sets it on every resize.
  void SetArea(const canvas::Rect& area, int cellSize);
  const canvas::Rect& Area() const { return area_; }
  GridShape Grid() const { return grid_; }

  int HitTest(canvas::Point point) const;
  canvas::Rect GetItemRect(int item) const;  // empty when not on the page

  void ResetItems(int count);
  void RemoveItems(int first, int count);

  // The scroll bar: hidden when everything fits.
  struct ScrollInfo {
    bool shown = false;
    int maximum = 0;
    int page = 0;
    int position = 0;
  };
  ScrollInfo Scroll() const;

  bool EnsureVisible(int item);  // true when `top` moved
  Repaint ScrollLineDown();
  Repaint ScrollLineUp();
  Repaint ScrollPageDown();
  Repaint ScrollPageUp();
  Repaint ScrollTo(int position);
  Repaint Wheel(int delta) { return delta < 0 ? ScrollLineDown() : ScrollLineUp(); }

  Repaint Key(GridKey key);
  Repaint Click(int item, bool ctrl, bool shift);
  Repaint SelectAll();
  void SelectAndNotify(int item);
  // After a resize: the last item opens the last row when the page would run past it.
  void AdjustTopAfterResize();

 private:
  Repaint MoveCurrentBack(int n);
  Repaint MoveCurrentForward(int n);

  canvas::Rect area_;
  GridShape grid_;
};

}  // namespace tolvan
