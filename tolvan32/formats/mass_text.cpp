/*
 * Converts masses to and from 32 bits that keep 5 exponent bits and 27 mantissa bits of a double.
 * The text writer unpacks a value, then adds decimals until its text packs back to the same bits.
 */
#include "tolvan32/formats/mass_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvan32 {

uint32_t PackedFromMass(double mass) {
  // The upper bound keeps rounding from reaching 0xFFFFFFFF, which MassFromPacked reads as
  // hundredths; the negated test also turns NaN away.
  if (!(mass > 1.0 && mass < 16777215.875)) return 0;
  uint64_t bits;
  std::memcpy(&bits, &mass, sizeof bits);
  const uint32_t high = static_cast<uint32_t>(bits >> 32);
  const uint32_t lowTop = static_cast<uint32_t>(bits >> 24) & 0xFF;
  // For 2.0 the high word 0x40000000 becomes 0x40900000, and the shift drops the top bits, leaving
  // 0x48000000.
  uint32_t packed = ((high + 0x900000u) << 7) | (lowTop >> 1);
  if (lowTop & 1) ++packed;
  return packed;
}

double MassFromPacked(uint32_t p) {
  if (p >= 0x3C000000u && p <= 0xFFFFFFFEu) {
    const uint64_t high = static_cast<uint64_t>((p >> 7) + 0x3F700000u);
    const uint64_t low = static_cast<uint64_t>(p & 0x7F) << 25;
    const uint64_t bits = (high << 32) | low;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  return static_cast<double>(p) / 100.0;
}

bool PackedHoldsMass(uint32_t packed) { return packed >= 0x40000000u && packed != 0xFFFFFFFFu; }

std::string FixedText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string PackedMassText(uint32_t packed) {
  const double v = MassFromPacked(packed);
  for (int d = 1; d <= 11; ++d) {
    std::string t = FixedText(v, d);
    if (PackedFromMass(std::strtod(t.c_str(), nullptr)) == packed) return t;
  }
  return FixedText(v, 11);
}

}  // namespace tolvan32
