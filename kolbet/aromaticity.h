#pragma once
// Aromatic rings of a molfile brought into one form: the file's aromatic bonds are first
// given alternating single and double orders, then every ring that qualifies as aromatic
// (an alternating cycle of 6, 10, 14, ... atoms, or of 8 atoms with one cross bond) has its
// bonds marked aromatic again.

namespace formats {
struct ParsedMolecule;
}

namespace kolbet {

// On success every bond type of `mol` is the perceived one (1, 2, 3 or 4; other types pass
// unchanged). False, with the bonds unchanged, for a bond to an atom that does not exist, an
// atom with more than 19 bonds, two bonds between the same atoms, a molecule in more than
// one piece, or aromatic bonds that admit no alternating assignment.
bool PerceiveAromaticity(formats::ParsedMolecule& mol);

}  // namespace kolbet
