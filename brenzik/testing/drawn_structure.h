#pragma once
// Structure records drawn by hand for the tests: atoms at coordinates with optional labels,
// bonds by connection-table type, laid out as the readers lay them out.

#include <cstring>
#include <vector>

#include "brenzik/chem/structure_atoms.h"
#include "common/structure_record.h"

namespace brenzik_test {

struct Atom {
  int x, y;
  const char* label = nullptr;
};
struct Bond {
  int a, b, type;  // connection-table type: 1, 2, 3, 4 aromatic
};

// A record as the readers make it: each bond's two end points, then the atoms without
// bonds; labels at an atom's first point.
inline StructureRecord Draw(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds) {
  StructureRecord r;
  std::memset(&r, 0, sizeof r);
  std::vector<int> firstPoint(atoms.size(), -1);
  int n = 0;
  for (size_t i = 0; i < bonds.size(); ++i) {
    for (int end : {bonds[i].a, bonds[i].b}) {
      r.pointX[n] = atoms[static_cast<size_t>(end)].x;
      r.pointY[n] = atoms[static_cast<size_t>(end)].y;
      if (firstPoint[static_cast<size_t>(end)] < 0) firstPoint[static_cast<size_t>(end)] = n;
      ++n;
    }
    r.bondType[i] = static_cast<uint8_t>(bonds[i].type - 1);
  }
  r.bondEndCount = n;
  for (size_t a = 0; a < atoms.size(); ++a) {
    if (firstPoint[a] >= 0) continue;
    r.pointX[n] = atoms[a].x;
    r.pointY[n] = atoms[a].y;
    firstPoint[a] = n++;
  }
  r.pointCount = n;
  int labels = 0;
  for (size_t a = 0; a < atoms.size(); ++a) {
    if (atoms[a].label == nullptr) continue;
    r.labelX[labels] = atoms[a].x;
    r.labelY[labels] = atoms[a].y;
    r.labelPoint[labels] = static_cast<uint8_t>(firstPoint[a]);
    brenzik::SetRecordLabel(r, labels, atoms[a].label);
    ++labels;
  }
  r.labelCount = labels;
  return r;
}

// A regular six-ring of bond length 20 around (cx, cy).
inline std::vector<Atom> Hexagon(int cx, int cy) {
  return {{cx, cy - 20}, {cx + 17, cy - 10}, {cx + 17, cy + 10}, {cx, cy + 20}, {cx - 17, cy + 10}, {cx - 17, cy - 10}};
}

}  // namespace brenzik_test
