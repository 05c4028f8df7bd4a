#pragma once
// The moves of the Names window's names list over the whole names list, without a screen:
// the list shows `rows` entries of the current page from a top row and keeps one selected
// row; a move inside the page only scrolls, a move past its edge fetches one new page and
// keeps the same names on screen. Every selection a move makes is reported through
// `selectionMoved` (the window copies the entry's key into the name edit).

#include <cstdint>
#include <functional>

#include "tolvan/names_window/names_page_source.h"

namespace tolvan {

// The vertical scroll bar over places of the whole list: 0..maximum, the thumb at `position`
// covering `page` places; all 0 when nothing is shown.
struct NamesScrollBar {
  int32_t maximum = 0;
  int32_t position = 0;
  int32_t page = 0;
  bool operator==(const NamesScrollBar&) const = default;
};

class NamesListPager {
 public:
  explicit NamesListPager(NamesPageSource& source) : source_(source) {}

  int Count() const { return source_.Count(); }
  int Rows() const { return rows_; }
  int Top() const { return top_; }
  int Selection() const { return selection_; }

  // The page was replaced: shown from row 0 without a selection, then, when `top` is at
  // least 0, `selection` selected (reported when `copy`) and `top` made the top row when it
  // is a row.
  void ShowPage(int top, int selection, bool copy);
  // Makes `top` the top row when it is a row (never so far down that rows stay empty).
  void SetTop(int top);
  // The window's height now shows `rows` rows; the selection stays in view.
  void Resize(int rows);
  // A click on a shown row.
  void Click(int row);

  void LineDown();
  void LineUp();
  void PageDown();
  void PageUp();
  void Home();
  void End();
  void SelectNext();
  void SelectPrevious();
  // The scroll bar's thumb was let go at list place `position`.
  void GoToPosition(int32_t position);

  NamesScrollBar ScrollBar() const;

  std::function<void(int entry)> selectionMoved;

 private:
  void Select(int row, bool copy);

  NamesPageSource& source_;
  int rows_ = 1;
  int top_ = -1;
  int selection_ = -1;
};

}  // namespace tolvan
