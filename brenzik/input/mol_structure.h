#pragma once
// A parsed MOL block turned into Brenzik's structure record: bad bonds and coinciding atoms
// repaired, bonds sorted by their atoms, the drawing fitted and rounded, every atom that is
// not a plain carbon labelled with its hydrogens, radical and charge.
#include <string>

#include "common/formats/molfile_structure.h"
#include "common/structure_record.h"

namespace brenzik {

// 0 success; 3 when the molecule needs more than 254 points, 4 more than 254 labels (the
// record is then zeroed). A molecule without atoms or with more than 254 bonds gives 0 and
// an empty record. The molecule is taken by value: the repairs change it.
int BuildStructureRecordFromMol(StructureRecord* record, formats::ParsedMolecule mol);

struct AtomBondSum {
  int orderSum = 0;   // single, double, triple their order; aromatic 3 for two, 4 for three
  int bondCount = 0;
};
// Bonds of atom `atom` (1-based).
AtomBondSum CountAtomBonds(const formats::ParsedMolecule& mol, int atom);

// Hydrogens of an atom of `symbol` with this bond-order sum, from the valence table; 0 for
// a symbol the table does not hold. Never below 0.
int StandardValence(const std::string& symbol, int orderSum);

// Mass differences from the isotope masses of "M  ISO" lines: the mass minus the nominal
// mass of the atom's symbol, when that is known and the difference is within -19..19;
// atoms with an alias and the symbols "D" and "T" keep a difference of 0.
void ApplyIsotopeMasses(formats::ParsedMolecule& mol);

}  // namespace brenzik
