#include "common/formats/mass_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "common/packed_mass.h"

namespace tolvan32 {

bool PackedHoldsMass(uint32_t packed) { return packed >= 0x40000000u && packed != 0xFFFFFFFFu; }

std::string FixedText(double value, int decimals) {
  // std::to_chars writes what printf's "%.*f" writes, without printf's cost (a library
  // build formats a number for every spectrum); printf only for what does not fit.
  char buf[64];
  if (const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
      ec == std::errc())
    return std::string(buf, end);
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

}  // namespace tolvan32
