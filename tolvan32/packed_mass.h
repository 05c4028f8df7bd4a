#pragma once
// Packed masses: a shortened IEEE double with 27 mantissa bits (values from 0x3C000000 up),
// or, below that and for 0xFFFFFFFF, a mass in hundredths.

#include <cstdint>

namespace tolvan32 {

double UnpackMassValue(uint32_t packed);
// 0 unless 1 < mass < 16777215.875.
uint32_t PackMassValue(double mass);

// The nominal (rounded) value of a peak m/z as a record carries it: plain integers below
// 0x3C000000 are nominal already; packed masses are rounded.
inline int32_t NominalMz(int32_t mz) {
  const auto u = static_cast<uint32_t>(mz);
  if (u < 0x3C000000u) return mz;
  return static_cast<int32_t>(UnpackMassValue(u) + 0.5);
}

}  // namespace tolvan32
