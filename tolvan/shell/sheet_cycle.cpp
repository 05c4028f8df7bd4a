/*
 * Walks the flags circularly from the sheet after self.
 */
#include "tolvan/shell/sheet_cycle.h"

namespace tolvan {

std::optional<std::size_t> NextVisibleSheet(const std::vector<bool>& visible, std::size_t self) {
  const std::size_t n = visible.size();
  if (self >= n) return std::nullopt;
  // Stops before step n: with n=3 and self=2 it tries 0, 1.
  for (std::size_t step = 1; step < n; ++step) {
    const std::size_t i = (self + step) % n;
    if (visible[i]) return i;
  }
  return std::nullopt;
}

}  // namespace tolvan
