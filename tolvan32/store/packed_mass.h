#pragma once
// Peak m/z values as records carry them: nominal integers, or packed masses
// (common/packed_mass.h) from 0x3C000000 up.

#include <cstdint>

#include "common/packed_mass.h"

namespace tolvan32 {

// The nominal (rounded) m/z of a peak value.
inline int32_t NominalMz(int32_t mz) {
  const auto u = static_cast<uint32_t>(mz);
  if (u < 0x3C000000u) return mz;
  return static_cast<int32_t>(UnpackMass(u) + 0.5);
}

}  // namespace tolvan32
