#pragma once
// The one consistency check of a structure record that came from outside (a side file,
// another program's hand-over), before anything draws or fragments it.

#include "common/structure_record.h"

// Whether the record is consistent: counts within its arrays and not negative, an even bond
// end count that its points can hold, and every label on a point the record has. `why`
// names the first fault.
inline bool ValidateStructureRecord(const StructureRecord& r, const char** why = nullptr) {
  const auto fail = [why](const char* text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (r.pointCount < 0 || r.pointCount > kStructureMaxPoints) return fail("point count out of range");
  if (r.bondEndCount < 0 || r.bondEndCount % 2 != 0 || r.bondEndCount > r.pointCount ||
      r.bondEndCount > 2 * kStructureMaxBonds)
    return fail("bond count does not fit the points");
  if (r.ringCount < 0 || r.ringCount > kStructureMaxRings) return fail("ring count out of range");
  if (r.labelCount < 0 || r.labelCount > StructureLabelCapacity(StructureLabelSlotWidth(r.mode)))
    return fail("label count out of range");
  for (int i = 0; i < r.labelCount; ++i)
    if (r.labelPoint[i] >= r.pointCount) return fail("a label of a point the structure does not have");
  return true;
}
