#pragma once
// U-vectors: how often each structural group of a set occurs in a structure: the 310
// standard groups (set 0, counted with their pattern table) or the 525 extended groups
// (any other set, counted by the rules of extended_groups.h).

#include <cstdint>
#include <functional>
#include <vector>

#include "yarbel/molecule.h"

namespace yarbel {

inline constexpr int kStandardGroupCount = 310;
inline constexpr int kGroupNameSlot = 30;

struct PatternAtom {
  char type[3];
  int8_t degree;
  int8_t hydrogens;
  int8_t ring;
  int8_t attachment;
};

struct StandardGroup {
  const char* name;
  int atomCount;
  PatternAtom atoms[3];
};

extern const StandardGroup kStandardGroups[kStandardGroupCount];

struct UVectorRecord {
  int32_t identifier = 0;
  uint8_t ringCount = 0;
  uint8_t ringSystemCount = 0;
  std::vector<uint16_t> indexes;  // ascending
  std::vector<uint8_t> counts;    // 1 to 127
};

// The attachment class (0-4) of an atom: what a halogen, hydroxyl ... is bonded to.
int AttachmentClass(const PerceivedMolecule& molecule, int atom);

// How a pattern's ring value reads an atom: the standard groups take the smallest ring size
// (0 for a centre in a ring of more than 7 atoms), the retention groups 1 for any ring.
enum class GroupRingValue { kStandard, kInAnyRing };

// Matches the rows of a group table in order: for each free atom the centre pattern, then
// its neighbours in neighbour-list order; matched atoms are consumed. `counted` hears of
// every match (false from it ends the matching with false). True when every atom was
// consumed.
bool MatchGroups(const PerceivedMolecule& molecule, const StandardGroup* table, int rows, GroupRingValue ringValue,
                 const std::function<bool(int row, int centre)>& counted);

// Counts the standard groups of a typed molecule (mode 3) into 8-bit counters; earlier
// rows take their atoms first.
void CountStandardGroups(const PerceivedMolecule& molecule, int8_t counts[kStandardGroupCount]);

// Groups of a set: 310 for set 0, 525 for any other; and a group's name in its set.
int GroupCount(int set);
const char* GroupName(int set, int group);

// The u-vector of a typed molecule in a group set (0 standard, any other extended); 1.
int FormUVector(const PerceivedMolecule& molecule, int set, UVectorRecord& out);

}  // namespace yarbel
