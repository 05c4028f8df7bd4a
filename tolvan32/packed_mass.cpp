/*
 * Converts masses between double and a 32-bit form that keeps a rebased exponent and the top 27
 * mantissa bits; packed values below that range are plain hundredths.
 */
#include "tolvan32/packed_mass.h"

#include <cstring>

#include "common/engine_interface.h"

namespace tolvan32 {

double UnpackMassValue(uint32_t p) {
  // Both 10000, as hundredths, and 0x74800000, as shifted double bits, read as 100.0.
  if (p >= 0x3C000000u && p <= 0xFFFFFFFEu) {
    const uint64_t high = (p >> 7) + 0x3F700000u;
    const uint64_t low = static_cast<uint64_t>(p & 0x7Fu) << 25;
    const uint64_t bits = (high << 32) | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return static_cast<double>(p) / 100.0;
}

uint32_t PackMassValue(double mass) {
  // NaN fails this test too and gives 0. Nearer to 2^24, rounding could carry the packed value
  // past 32 bits and wrap it to 0.
  if (!(mass > 1.0 && mass < 16777215.875)) return 0;
  uint64_t bits;
  std::memcpy(&bits, &mass, sizeof bits);
  const auto high = static_cast<uint32_t>(bits >> 32);
  const auto b = static_cast<uint32_t>((bits >> 24) & 0xFF);
  uint32_t packed = ((high + 0x900000u) << 7) | (b >> 1);
  if (b & 1) ++packed;
  return packed;
}

}  // namespace tolvan32

extern "C" double UnpackEngineMass(int32_t packed) {
  return tolvan32::UnpackMassValue(static_cast<uint32_t>(packed));
}
