/*
 * Builds the menu entries for one m/z, all formatted through one lambda that appends a shared
 * distance suffix, and computes the flag that goes with an m/z.
 */
#include "brenzik/spectrum_view/menu_mz_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenzik/document/text_utilities.h"

namespace brenzik {

std::vector<MenuMzItem> MenuMzItems(double mz, double reference, int decimals, bool fragmentAt) {
  std::vector<MenuMzItem> items;
  if (!(mz > 0)) return items;
  decimals = std::clamp(decimals, 0, 8);
  char suffix[64] = "";
  // With mz 450, a reference of 500 and one decimal the suffix is " (M-50.0)"; without a
  // reference, or at the reference itself, it stays empty.
  if (reference > 0 && reference != mz)
    std::snprintf(suffix, sizeof suffix, " (M%c%.*f)", mz < reference ? '-' : '+', decimals, std::abs(reference - mz));
  const auto add = [&](int command, const char* format) {
    char text[128];
    std::snprintf(text, sizeof text, format, decimals, mz);
    items.push_back({command, TrimNumberBeforeBlank(text) + suffix});
  };
  if (fragmentAt) add(kMenuMzHighlightFragment, "m=%.*f Highlight the Fragment Structure");
  add(kMenuMzToFormulaCalc, "m=%.*f to Formula Calc");
  add(kMenuMzToIsotopeCalc, "m=%.*f to Isotope Calc");
  add(kMenuMzToParent, "m=%.*f to Parent m/z");
  return items;
}

// std::lround rounds halves away from zero, so 180.5 counts as 181.
int IsotopeCalcFlag(double mz, int nominalWeight) {
  return static_cast<int>(std::lround(mz)) == nominalWeight ? 1 : 0;
}

}  // namespace brenzik
