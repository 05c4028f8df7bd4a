#pragma once
// The extended structural groups: 525 groups counted by a fixed rule base over the ring
// systems, the atoms and the formula of a typed molecule, rather than by a pattern table.

#include <cstdint>
#include <string_view>

#include "yarbel/molecule.h"

namespace yarbel {

inline constexpr int kExtendedGroupCount = 525;

// The group names in code order; a group's code is its index in the u-vector.
inline constexpr const char* kExtendedGroupNames[kExtendedGroupCount] = {
#include "yarbel/extended_groups.inc"
};

// The code of a group by its name; a name that is not in the set does not compile.
consteval int ExtendedGroup(std::string_view name) {
  for (int code = 0; code < kExtendedGroupCount; ++code)
    if (name == kExtendedGroupNames[code]) return code;
  throw "no extended group of that name";
}

// Counts the extended groups of a typed molecule (mode 3) into `counters` (set to 0 first;
// the low 8 bits of a counter, read as a signed byte, are the group's count). Returns the
// ring-plus-double-bond value of the formula, or -1 when the formula names an element the
// value is not defined for or the value is not whole.
int MatchExtendedGroups(const PerceivedMolecule& molecule, int32_t counters[kExtendedGroupCount]);

}  // namespace yarbel
