#pragma once
// Perception of a drawn structure for depiction: aromatic input bonds are given a Kekulé
// form, charge-separated nitro groups can be turned into their double-bonded form, and
// aromatic rings are found. Bonds of rings found aromatic go back to the record as aromatic
// bonds (type 3), and every aromatic six-membered ring gets a ring centre. Rings that are
// conjugated but not six-membered stay in Kekulé form unless they are tied to aromatic
// six-rings. Each call keeps its scratch state to itself.

#include <span>
#include <string>
#include <vector>

#include "brenzik/chem/structure_atoms.h"
#include "common/structure_record.h"

namespace brenzik {

// Flags of PrepareStructureRecord.
inline constexpr unsigned kPrepareNormalizeLabels = 1;  // clean the label texts at the end
inline constexpr unsigned kPrepareOnlyLabels = 2;       // only clean the label texts
inline constexpr unsigned kPrepareOnlyFormula = 4;      // stop after the formula

// Builds the atoms, writes the formula (at most formulaSize - 1 characters), gives aromatic
// input bonds a Kekulé form, converts charge-separated nitro groups when convertNitro, and
// finds aromatic rings. Returns 0 on success (bond types and ring centres written back), -1
// for a null record, too many atoms or neighbours, or aromatic bonds without a Kekulé form
// (the record's bonds and rings unchanged), 1 when the ring perception failed; with
// kPrepareOnlyFormula the formula's result.
int PrepareStructureRecord(StructureRecord* record, int convertNitro, unsigned flags, std::string& formula,
                           int formulaSize);

// Gives every aromatic bond (order 4) order 1 or 2; 1 on success (the records replaced), 0
// when no Kekulé form exists (the records unchanged).
int KekulizeAromaticBonds(std::span<AtomWorkRecord> atoms);

// Finds aromatic rings (fourRingMode 1 also accepts four-membered rings); 1 on success with
// the records replaced (ring bonds of aromatic rings become order 4) and the centres of the
// aromatic six-rings in `centres`, 0 otherwise.
struct RingCentre {
  int x, y;
};
int FindAromaticRings(std::span<AtomWorkRecord> atoms, int fourRingMode, std::vector<RingCentre>& centres);

}  // namespace brenzik
