/*
 * Scans a formula from left to right, one element symbol with its digits at a time, and sums the
 * counts of the wanted element.
 */
#include "tolvan32/testing/formula_atoms.h"

#include <cctype>

namespace tolvan32::testing {

int AtomCount(std::string_view formula, std::string_view symbol) {
  int total = 0;
  size_t i = 0;
  while (i < formula.size()) {
    if (!std::isupper(static_cast<unsigned char>(formula[i]))) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < formula.size() && std::islower(static_cast<unsigned char>(formula[end]))) ++end;
    const std::string_view element = formula.substr(i, end - i);
    int count = 0;
    bool digits = false;
    while (end < formula.size() && std::isdigit(static_cast<unsigned char>(formula[end]))) {
      count = count * 10 + (formula[end++] - '0');
      digits = true;
    }
    // The whole symbol is compared: in "C6H4Cl2", "C" gives 6, as "Cl" is another element.
    if (element == symbol) total += digits ? count : 1;
    i = end;
  }
  return total;
}

}  // namespace tolvan32::testing
