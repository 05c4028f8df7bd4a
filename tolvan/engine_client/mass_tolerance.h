#pragma once
// Tolerances of accurate-mass values as the options dialogs take them: a text as typed
// and its units.

#include <cstdint>
#include <string>

namespace tolvan {

inline constexpr int32_t kUnitsPpm = 0;
inline constexpr int32_t kUnitsMmu = 1;

// " ±5 ppm", " ±5 mmu" (a mass) or " ±5 mmu/z" (an m/z or formula); empty without a
// tolerance.
std::string FormatToleranceSuffix(const std::string& tolerance, int32_t units, bool massValue);

}  // namespace tolvan
