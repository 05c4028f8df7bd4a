#pragma once
// The scale of peak conditions (the constraint block's peaks and the Any Peaks query): a
// peak's intensity in whole percent of a reference peak (the base peak, or a chosen peak
// that a taller one then exceeds), rounded half up, as the client's editors ask for it.

#include <cstdint>

namespace tolvan32 {

inline int64_t WholePercent(int64_t abundance, int64_t reference) {
  if (reference <= 0 || abundance <= 0) return 0;
  return (abundance * 100 + reference / 2) / reference;
}

}  // namespace tolvan32
