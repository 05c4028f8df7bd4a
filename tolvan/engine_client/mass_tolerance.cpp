/*
 * Joins tolerance and unit; bytes C2 B1 are "±" in UTF-8, and units other than ppm read as mmu.
 */
#include "tolvan/engine_client/mass_tolerance.h"

namespace tolvan {

std::string FormatToleranceSuffix(const std::string& tolerance, int32_t units, bool massValue) {
  if (tolerance.empty()) return {};
  return " \xC2\xB1" + tolerance + (units == kUnitsPpm ? " ppm" : massValue ? " mmu" : " mmu/z");
}

}  // namespace tolvan
