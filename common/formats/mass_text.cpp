#include "common/formats/mass_text.h"

#include <cstdio>
#include <cstdlib>

#include "common/packed_mass.h"

namespace formats {

bool PackedHoldsMass(uint32_t packed) { return packed >= 0x40000000u && packed != 0xFFFFFFFFu; }

std::string FixedText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string PackedMassText(uint32_t packed) {
  const double v = UnpackMass(packed);
  for (int d = 1; d <= 11; ++d) {
    std::string t = FixedText(v, d);
    if (PackMass(std::strtod(t.c_str(), nullptr)) == packed) return t;
  }
  return FixedText(v, 11);
}

}  // namespace formats
