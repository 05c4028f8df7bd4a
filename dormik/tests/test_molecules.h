#pragma once
// Test molecules for Dormik, written compactly and turned into structure records through
// the real molfile path (connection table -> drawing record), as the interpreter gets them.
//
//   Drawing("C C C C O C", "1-2 2-3 3-4 4=5 4-6")
// atoms by symbol (H for explicit hydrogens, charges as "N+" / "O-"), bonds as
// 1-based pairs joined by - (single), = (double), # (triple) or : (aromatic).

#include <string>

#include "common/structure_record.h"

namespace dormik_test {

StructureRecord Drawing(const std::string& atoms, const std::string& bonds);

// Hexan-2-one, the ketone with alpha cleavages and a McLafferty rearrangement.
StructureRecord Hexanone();

// The unbranched alkane CnH2n+2.
StructureRecord LinearAlkane(int carbons);

}  // namespace dormik_test
