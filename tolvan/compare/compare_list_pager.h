#pragma once
// The compare list's page without a screen: a page of equal rows (at most "Spectra on
// Page"), the entry in the top row, and one current entry that the keys, the scroll bar and
// clicks move. The page follows insertions and removals of the document so that the same
// entries stay on screen and, while the list is not empty, exactly one entry is current.

#include <functional>

#include "common/canvas/canvas.h"
#include "tolvan/views/struct_grid.h"

namespace tolvan {

struct CompareScrollBar {
  int maximum = 0;   // count - 1, 0 for fewer than two entries
  int position = 0;  // the current entry, 0 without one
  bool operator==(const CompareScrollBar&) const = default;
};

class CompareListPager {
 public:
  // "Spectra on Page": 1 to 10 (a stored 0 would leave no row to draw an entry in).
  void SetSpectraOnPage(int spectra);
  int SpectraOnPage() const { return perPage_; }

  int Count() const { return selection_.Count(); }
  int Rows() const;
  int Top() const { return selection_.top < 0 ? 0 : selection_.top; }
  int Current() const { return selection_.GetCurrent(); }
  bool IsSelected(int entry) const { return entry >= 0 && entry < Count() && selection_.IsSelected(entry); }
  std::vector<int> Selected() const;
  const ItemSelection& Selection() const { return selection_; }

  // Row j of a client area `height` high: H*j/rows to H*(j+1)/rows.
  canvas::Rect RowRect(int row, const canvas::Rect& client) const;
  // The row whose band holds `y` strictly inside its edges; -1 for none.
  int RowAtPoint(int y, const canvas::Rect& client) const;

  // The document's list changed.
  void OnItemsInserted(int index, int count);
  void OnItemsRemoved(int count, int index);

  // Moves of the current entry; each makes one entry current and selected and tells
  // `currentMoved`. Nothing happens at the end they move towards.
  void Next();
  void Previous();
  void PageDown();
  void PageUp();
  void Home();
  void End();
  void GoTo(int entry);  // the scroll bar's thumb or a click on a row's entry
  // Adds `entry` to the selection or takes it out (Control with a click); the current
  // entry stays.
  void ToggleSelected(int entry);

  CompareScrollBar ScrollBar() const;

  std::function<void()> currentMoved;

 private:
  void MakeCurrent(int entry);

  ItemSelection selection_;
  int perPage_ = 3;
};

}  // namespace tolvan
