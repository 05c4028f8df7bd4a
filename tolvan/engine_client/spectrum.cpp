#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

bool IsPrecursorMzSet(uint32_t packed) {
  if (packed == 0) return false;
  if (packed >= 0x3C000000u && packed <= 0x3FFFFFFFu) return false;
  if (packed >= 75 && packed <= 99) return false;
  return true;
}

bool IsExactMassSet(uint32_t packed) { return packed >= 0x40000000u && packed != 0xFFFFFFFFu; }

}  // namespace tolvan
