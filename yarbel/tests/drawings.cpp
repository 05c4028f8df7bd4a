/*
 * Builds structure records for the tests from labels and bonds: atoms sit on a grid of 16 per row,
 * and bonds that share an atom meet at the same coordinates.
 */
#include "yarbel/tests/drawings.h"

#include <cstring>

namespace yarbel_test {

StructureRecord Draw(const std::vector<std::string>& labels, const std::vector<Bond>& bonds) {
  StructureRecord r{};
  // Atom 17 lands at x = 20, y = 20.
  const auto x = [](int atom) { return 20 * (atom % 16); };
  const auto y = [](int atom) { return 20 * (atom / 16); };
  int p = 0;
  for (size_t b = 0; b < bonds.size(); ++b) {
    r.pointX[p] = x(bonds[b].first);
    r.pointY[p++] = y(bonds[b].first);
    r.pointX[p] = x(bonds[b].second);
    r.pointY[p++] = y(bonds[b].second);
    // Stored one lower: a single bond, order 1, becomes 0.
    r.bondType[b] = static_cast<uint8_t>(bonds[b].order - 1);
  }
  r.bondEndCount = p;
  r.pointCount = p;
  int l = 0;
  for (size_t a = 0; a < labels.size(); ++a) {
    if (labels[a].empty()) continue;
    r.labelX[l] = x(static_cast<int>(a));
    r.labelY[l] = y(static_cast<int>(a));
    std::strncpy(r.labelText + l * kStructureLabelSlot, labels[a].c_str(), kStructureLabelSlot - 1);
    ++l;
  }
  r.labelCount = l;
  return r;
}

StructureRecord CarbonRing(int size) {
  std::vector<Bond> bonds;
  // The modulo joins the last atom to atom 0 and so closes the ring.
  for (int i = 0; i < size; ++i) bonds.push_back({i, (i + 1) % size, 1});
  return Draw(std::vector<std::string>(size), bonds);
}

}  // namespace yarbel_test
