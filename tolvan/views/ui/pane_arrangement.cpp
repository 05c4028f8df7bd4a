/*
 * Turns the saved arrangement numbers 1 to 3 into a direction and a leading pane, and reads them
 * back from the splitter.
 */
#include "tolvan/views/ui/pane_arrangement.h"

#include "tolvan/views/ui/resized_splitter.h"

namespace tolvan {

void PlaceTwoPanes(CResizedSplitter& splitter, bool oneRow, const QWidget* leading) {
  if (splitter.count() != 2 || (splitter.widget(0) != leading && splitter.widget(1) != leading)) return;
  // Transposing has to come first: the swaps below act only along the splitter's current
  // direction, and Transpose keeps the order of the panes.
  if ((splitter.Rows() == 1) != oneRow) splitter.Transpose();
  if (splitter.widget(0) == leading) return;
  if (oneRow) {
    splitter.SwapColumns(0, 0, 1);
  } else {
    splitter.SwapRows(0, 0, 1);
  }
}

void SetListsPaneArrangement(CResizedSplitter& splitter, const QWidget* lists, int arrangement) {
  if (arrangement < 1 || arrangement > 3 || splitter.count() != 2) return;
  const QWidget* spectrum = splitter.widget(splitter.widget(0) == lists ? 1 : 0);
  PlaceTwoPanes(splitter, arrangement == 1, arrangement == 3 ? spectrum : lists);
}

int ReadListsPaneArrangement(const CResizedSplitter& splitter, const QWidget* lists) {
  if (splitter.Rows() == 1) return 1;
  return splitter.widget(0) == lists ? 2 : 3;
}

}  // namespace tolvan
