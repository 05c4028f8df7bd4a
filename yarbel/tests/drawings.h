#pragma once
// Small structure records for the tests: atoms by label ("" for a plain carbon), bonds as
// (first atom, second atom, bond order; 4 aromatic). Atom i sits at its own place.

#include <string>
#include <vector>

#include "common/structure_record.h"

namespace yarbel_test {

struct Bond {
  int first, second, order;
};

StructureRecord Draw(const std::vector<std::string>& labels, const std::vector<Bond>& bonds);

// A ring of `size` carbons with single bonds, atoms 0 .. size-1.
StructureRecord CarbonRing(int size);

}  // namespace yarbel_test
