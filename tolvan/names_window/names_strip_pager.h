#pragma once
// The moves of the Names window's structure strip over the whole names list, without a
// screen: the current names page is shown as a grid of cells from a top cell, one cell
// current. A move inside the page scrolls by one grid row or only moves the current cell;
// a move past the page's edge fetches one new page and keeps the same names in view. Every
// new current cell a move makes is reported through `currentMoved` (the window copies the
// entry's key into the name edit).

#include <cstdint>
#include <functional>

#include "tolvan/names_window/names_list_pager.h"
#include "tolvan/names_window/names_page_source.h"
#include "tolvan/views/struct_grid.h"

namespace tolvan {

class NamesStripPager {
 public:
  // What the window should repaint after a move.
  enum class Change { kNone, kCells, kScrollUpOneRow, kScrollDownOneRow, kPage };

  // `items` holds the top cell and the current cell; the window's grid draws from it.
  NamesStripPager(NamesPageSource& source, ItemSelection& items) : source_(source), items_(items) {}

  int Count() const { return source_.Count(); }
  int Top() const { return items_.top; }
  int Current() const { return items_.GetCurrent(); }
  GridShape Grid() const { return grid_; }
  void SetGrid(GridShape grid) { grid_ = grid; }

  // The page was replaced: shown from cell `top` with `current` current (reported when
  // `copy`); -1 leaves no cell current.
  void ShowPage(int top, int current, bool copy);
  // `index` becomes the one current and selected cell; nothing when it is current already.
  void SetCurrent(int index, bool copy);

  Change LineDown();
  Change LineUp();
  Change PageDown();
  Change PageUp();
  // Left and Up: one cell or one grid row back; Right and Down: forward.
  Change MoveBack(bool byRow);
  Change MoveForward(bool byRow);
  Change Home();
  Change End();
  // The scroll bar's thumb was let go at list place `position`.
  Change GoToPosition(int32_t position);
  Change Click(int cell);
  // The grid changed size: the current cell stays in view; true when the top moved.
  bool Resize(GridShape grid);

  // Over places of the whole list; all 0 with nothing shown.
  NamesScrollBar ScrollBar() const;

  std::function<void(int entry)> currentMoved;

 private:
  int Columns() const { return grid_.columns; }
  int PageCells() const { return grid_.Page(); }
  int32_t PlaceOf(int index) const;
  int IndexOf(int32_t place) const;
  // A new page came: the grid shows the entry at list place `topPlace` in its top cell (or
  // the last screen near the end) and the entry at `currentPlace` current, kept in view.
  void ShowPlaces(int32_t topPlace, int32_t currentPlace);
  // One grid row forward or back over a newly fetched page, the current entry kept.
  Change FetchRowForward();
  Change FetchRowBack();

  NamesPageSource& source_;
  ItemSelection& items_;
  GridShape grid_;
};

}  // namespace tolvan
