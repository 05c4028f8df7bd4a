// Counting structural groups: one- to three-atom patterns matched on type code, degree,
// hydrogens, ring size and attachment class; each atom belongs to at most one group.

#include "yarbel/uvector.h"

#include <cstring>

#include "yarbel/extended_groups.h"

namespace yarbel {

// A row's position is both its group index in a u-vector and its rank in matching. Moving or
// inserting a row therefore renumbers the groups after it and can change which group gets an atom.
const StandardGroup kStandardGroups[kStandardGroupCount] = {
#include "yarbel/standard_groups.inc"
};

namespace {

// Codes are compared whole, blank included: "C " is a different code from "CB" or "Cl".
bool IsCode(const PerceivedAtom& atom, const char* code) { return std::strcmp(atom.type, code) == 0; }

// The attachment class does not depend on the row being tried, so it is worked out once per atom.
struct AtomKey {
  const PerceivedAtom* atom;
  int attachment;
};

// Large rings are folded into 0 for the centre alone: a ring size of 8 reads as 0 there but stays
// 8 on a neighbour. With kInAnyRing the value is 0 or 1 in both places.
bool Matches(const AtomKey& key, const PatternAtom& p, bool centre, GroupRingValue ringValue) {
  const PerceivedAtom& a = *key.atom;
  int ring = a.ringSize;
  if (ringValue == GroupRingValue::kInAnyRing) ring = ring != 0;
  else if (centre && ring > 7) ring = 0;
  return std::strcmp(a.type, p.type) == 0 && a.neighbourCount == p.degree && a.hydrogens == p.hydrogens &&
         ring == p.ring && key.attachment == p.attachment;
}

}  // namespace

// Looks at the first neighbour only, which is why an atom without neighbours has to leave first.
int AttachmentClass(const PerceivedMolecule& m, int index) {
  const PerceivedAtom& atom = m.atoms[index];
  if (atom.neighbourCount < 1) return 0;
  const PerceivedAtom& first = m.atoms[atom.neighbours[0]];
  const bool onBenzene = IsCode(first, "CB");
  // These kinds distinguish just a benzene carbon from anything else.
  if (IsCode(atom, "Br") || IsCode(atom, "CN") || IsCode(atom, "F ") || IsCode(atom, "I ") || IsCode(atom, "NO") ||
      (IsCode(atom, "N ") && atom.hydrogens == 2) || (IsCode(atom, "S ") && atom.hydrogens == 1)) {
    return onBenzene ? 4 : 0;
  }
  // The first letter lets in any code that begins with C; the tests inside then narrow it to "CB"
  // and "C ".
  const bool onCarbon = first.type[0] == 'C';
  if (onCarbon && (IsCode(atom, "Cl") || (IsCode(atom, "O ") && atom.hydrogens == 1))) {
    if (onBenzene) return 4;
    if (!IsCode(first, "C ")) return 0;
    // The class follows from the carbon's hydrogens: the chlorine of 2-chloropropane sits on a CH
    // and gets 2, the hydroxyl of methanol sits on a CH3 and gets 1.
    switch (first.hydrogens) {
      case 0: return 3;
      case 1: return 2;
      case 2:
      case 3: return 1;
      default: return 0;
    }
  }
  return 0;
}

bool MatchGroups(const PerceivedMolecule& m, const StandardGroup* table, int rows, GroupRingValue ringValue,
                 const std::function<bool(int row, int centre)>& counted) {
  const int n = m.atomCount;
  AtomKey keys[kMaxAtoms];
  // Both arrays have kMaxAtoms places, so atomCount must not exceed that.
  bool used[kMaxAtoms] = {};
  for (int a = 0; a < n; ++a) keys[a] = {&m.atoms[a], AttachmentClass(m, a)};
  int consumed = 0;
  const auto take = [&](std::initializer_list<int> atoms) {
    for (int a : atoms) used[a] = true;
    consumed += static_cast<int>(atoms.size());
  };
  for (int row = 0; row < rows && consumed < n; ++row) {
    const StandardGroup& g = table[row];
    for (int j = 0; j < n; ++j) {
      if (used[j] || !Matches(keys[j], g.atoms[0], true, ringValue)) continue;
      const PerceivedAtom& centre = m.atoms[j];
      if (g.atomCount == 1) {
        take({j});
        if (!counted(row, j)) return false;
        continue;
      }
      // Atoms are marked only when the whole pattern fits, so a failed attempt leaves them free
      // for later rows.
      bool found = false;
      for (int i = 0; i < centre.neighbourCount && !found; ++i) {
        const int k = centre.neighbours[i];
        if (used[k] || !Matches(keys[k], g.atoms[1], false, ringValue)) continue;
        if (g.atomCount == 2) {
          take({j, k});
          found = true;
          break;
        }
        // Starts again at the first neighbour, so the third atom may come before the second in the
        // list. If none fits, the outer loop tries another second atom.
        for (int l2 = 0; l2 < centre.neighbourCount; ++l2) {
          const int l = centre.neighbours[l2];
          if (l == k || used[l] || !Matches(keys[l], g.atoms[2], false, ringValue)) continue;
          take({j, k, l});
          found = true;
          break;
        }
      }
      if (found && !counted(row, j)) return false;
    }
  }
  return consumed == n;
}

void CountStandardGroups(const PerceivedMolecule& m, int8_t counts[kStandardGroupCount]) {
  std::memset(counts, 0, kStandardGroupCount);
  // The result is ignored, since atoms that no row takes are allowed here.
  MatchGroups(m, kStandardGroups, kStandardGroupCount, GroupRingValue::kStandard, [&](int row, int) {
    counts[row] = static_cast<int8_t>(counts[row] + 1);  // 8-bit counters wrap past 127
    return true;
  });
}

int GroupCount(int set) { return set == 0 ? kStandardGroupCount : kExtendedGroupCount; }

// The group is not checked: it must lie between 0 and GroupCount(set) - 1.
const char* GroupName(int set, int group) {
  return set == 0 ? kStandardGroups[group].name : kExtendedGroupNames[group];
}

int FormUVector(const PerceivedMolecule& m, int set, UVectorRecord& out) {
  // A counter's low 8 bits, read as a signed byte, are the group's count in either set.
  int32_t counters[kExtendedGroupCount];
  const int groups = GroupCount(set);
  if (set == 0) {
    int8_t counts[kStandardGroupCount];
    CountStandardGroups(m, counts);
    for (int g = 0; g < kStandardGroupCount; ++g) counters[g] = counts[g];
  } else {
    MatchExtendedGroups(m, counters);
  }
  out.identifier = m.identifier;
  out.ringCount = static_cast<uint8_t>(m.ringCount);
  out.ringSystemCount = static_cast<uint8_t>(m.ringSystemCount);
  out.indexes.clear();
  out.counts.clear();
  for (int g = 0; g < groups; ++g) {
    // A counter of 300 is stored as 44, while 130 reads as -126 and the group is left out.
    const auto count = static_cast<int8_t>(counters[g] & 0xFF);
    if (count <= 0) continue;
    out.indexes.push_back(static_cast<uint16_t>(g));
    out.counts.push_back(static_cast<uint8_t>(count));
  }
  return 1;
}

}  // namespace yarbel
