#include "tolvan32/packed_mass.h"

#include <cstring>

#include "common/engine_interface.h"

namespace tolvan32 {

double UnpackMassValue(uint32_t p) {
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

}  // namespace tolvan32

extern "C" double UnpackEngineMass(int32_t packed) {
  return tolvan32::UnpackMassValue(static_cast<uint32_t>(packed));
}
