#pragma once
// Aromatic bonds of a connection table (bond type 4, as drawing programs write benzene):
// their Kekulé form and the rings they make.
//
// Reference libraries hold their structures in Kekulé form, and the structure descriptors are
// made from that form, so a query drawn with aromatic bonds is brought to it before its
// descriptors are made; otherwise the two forms of one compound look unrelated. A drawing of
// aromatic bonds shows a circle in each ring they close, which is what the ring centres of
// the structure record are for.

#include <cstddef>
#include <utility>
#include <vector>

#include "common/formats/molfile_structure.h"

namespace formats {

// Gives every aromatic bond the order 1 or 2 so that each atom that has room for one more
// bond gets exactly one double bond among them. A nitrogen or phosphorus atom with two
// aromatic bonds and nothing else may do without one when no form exists otherwise (pyrrole
// drawn without its hydrogen); it then carries the hydrogen. True when the molecule has no
// aromatic bond left; false, with the molecule unchanged, when no Kekulé form exists (an odd
// aromatic ring of carbon atoms) or a bond names an atom that is not there.
bool KekulizeAromaticBonds(ParsedMolecule& mol);

// The rings that aromatic bonds close: for each aromatic bond the smallest cycle of aromatic
// bonds through it (at most 8 atoms), each ring once, as 0-based atom indexes in ring order.
std::vector<std::vector<size_t>> AromaticRings(const ParsedMolecule& mol);

}  // namespace formats
