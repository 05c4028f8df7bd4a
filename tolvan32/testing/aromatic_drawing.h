#pragma once
// Real structures drawn the other way: the six-membered rings that a reference structure
// draws in Kekulé form (alternating single and double bonds) drawn with aromatic bonds
// (type 4), as drawing programs and the interpreter write them.

#include "common/formats/molfile_structure.h"

namespace tolvan32::testing {

// Turns the bonds of every six-membered ring of alternating single and double bonds into
// aromatic bonds. Returns the number of rings turned.
int DrawSixRingsAromatic(formats::ParsedMolecule& mol);

}  // namespace tolvan32::testing
