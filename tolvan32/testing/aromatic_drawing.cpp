/*
 * Finds the rings with a depth-first walk from each atom over single and double bonds. `walk` and
 * its caller share `path` (atoms) and `bonds` (their bond indices), which grow and shrink
 * together, while closed rings gather in `rings`. Bond types change only after the last walk.
 */
#include "tolvan32/testing/aromatic_drawing.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tolvan32::testing {

int DrawSixRingsAromatic(formats::ParsedMolecule& mol) {
  const int n = static_cast<int>(mol.atoms.size());
  std::vector<std::vector<std::pair<int, size_t>>> links(static_cast<size_t>(n));
  for (size_t b = 0; b < mol.bonds.size(); ++b) {
    const formats::MolBond& bond = mol.bonds[b];
    if (bond.type != 1 && bond.type != 2) continue;
    // Atom numbers in a bond start at 1, the indices of `links` at 0.
    links[static_cast<size_t>(bond.first - 1)].push_back({bond.second - 1, b});
    links[static_cast<size_t>(bond.second - 1)].push_back({bond.first - 1, b});
  }
  // Rings are collected first and turned afterwards, so that fused rings sharing a bond are
  // all found on the Kekulé drawing.
  std::vector<std::vector<size_t>> rings;
  std::vector<int> path;
  std::vector<size_t> bonds;
  std::function<void(int, int)> walk = [&](int atom, int lastType) {
    for (const auto& [next, bond] : links[static_cast<size_t>(atom)]) {
      const int type = mol.bonds[bond].type;
      if (type == lastType) continue;
      // Six alternating bonds end on the other type than they began with, so the closing bond
      // needs no check against the first.
      if (next == path.front() && path.size() == 6) {
        std::vector<size_t> ring = bonds;
        ring.push_back(bond);
        std::sort(ring.begin(), ring.end());
        // A ring is met from six starts in two directions; sorted bond indices make these twelve
        // finds equal.
        if (std::find(rings.begin(), rings.end(), ring) == rings.end()) rings.push_back(ring);
        continue;
      }
      if (path.size() == 6 || std::find(path.begin(), path.end(), next) != path.end()) continue;
      path.push_back(next);
      bonds.push_back(bond);
      walk(next, type);
      path.pop_back();
      bonds.pop_back();
    }
  };
  for (int start = 0; start < n; ++start) {
    path = {start};
    bonds.clear();
    // No linked bond has type 0, so the first step may take either type.
    walk(start, 0);
  }
  for (const auto& ring : rings) {
    for (const size_t b : ring) mol.bonds[b].type = 4;
  }
  return static_cast<int>(rings.size());
}

}  // namespace tolvan32::testing
