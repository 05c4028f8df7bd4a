#pragma once
// The items the spectrum pane's context menu adds for the m/z under the mouse: send it to
// the Formula Calculator, the Isotope Calculator or the parent m/z, and highlight the
// fragment there; each names the m/z and, against a pending parent, its distance from it.

#include <string>
#include <vector>

namespace brenzik {

enum MenuMzCommand : int {
  kMenuMzToFormulaCalc = 32817,
  kMenuMzToParent = 32818,
  kMenuMzHighlightFragment = 32826,
  kMenuMzToIsotopeCalc = 32828,
};

struct MenuMzItem {
  int command = 0;
  std::string text;
};

// Nothing unless `mz` is positive. `reference` is the pending parent (0: none);
// `fragmentAt` whether a shown fragment lies at `mz`.
std::vector<MenuMzItem> MenuMzItems(double mz, double reference, int decimals, bool fragmentAt);

// The flag the Isotope Calculator receives: 1 when `mz` rounds to the nominal molecular weight.
int IsotopeCalcFlag(double mz, int nominalWeight);

}  // namespace brenzik
