#pragma once
// A molfile (V2000 or V3000 connection table) turned into the structure drawing record: bonds as
// point pairs in the order of the bond block, atoms without bonds after them, labels for
// every atom that is not a plain carbon (symbol, attached hydrogens, radical, charge), y
// pointing down, scaled to an average bond length of 20 drawing units.

#include <string>
#include <vector>

#include "common/structure_record.h"

namespace formats {

struct MolAtom {
  double x = 0, y = 0, z = 0;
  std::string symbol;
  int charge = 0;
  int radical = 0;      // 0 none, 1 singlet, 2 doublet, 3 triplet
  int massDiff = 0;     // from the atom block
  int isotope = 0;      // absolute mass from "M  ISO", 0 when not given
  int valence = 0;      // 0 default, 15 zero valence, else the stated valence
  int hydrogens = -1;   // attached hydrogens as a drawing states them; -1: from the valence rules
  std::string alias;    // V2000 "A" property: the text drawn in place of the symbol, as given
  bool aliased = false; // the alias was read for its marks and replaced the symbol
};

struct MolBond {
  int first = 0, second = 0;  // 1-based atom numbers
  int type = 1;
  int stereo = 0;
};

struct ParsedMolecule {
  std::string name;
  std::vector<MolAtom> atoms;
  std::vector<MolBond> bonds;
};

// Parses the lines of one molfile (header to "M  END"), V2000 (with the fixed-column grammar
// of molfile_grammar.h) or V3000. False with the reason in `error`; atom lists, counts that
// disagree with the blocks and bonds to atoms that are not there are refused.
bool ParseMolfile(const std::vector<std::string>& lines, ParsedMolecule& mol, std::string& error);

// Fills `record` (zeroed first), with a ring centre in every ring of aromatic bonds. False
// with the reason when the molecule does not fit the record (more than 127 bonds, 254 points
// or 254 labels); the record is then all zeros.
bool MoleculeToStructure(const ParsedMolecule& mol, StructureRecord& record, std::string& error);

// Hydrogens an atom carries implicitly, from its element, charge, radical and bond orders.
int ImplicitHydrogens(const MolAtom& atom, int bondOrderSum);

// The bond-order sum of every atom as the hydrogen count sees it: single, double and triple
// bonds count their order; aromatic bonds count 3 for two, 4 for three, else 1.5 each.
std::vector<int> BondOrderSums(const ParsedMolecule& mol);

// The hydrogens of atom `a`: the stated count when a drawing gave one, else the implicit one.
int AtomHydrogens(const ParsedMolecule& mol, size_t a, const std::vector<int>& orderSums);

// The label text of an atom ("OH", "NH2", "N+", "D"); empty for a plain carbon.
std::string AtomLabel(const MolAtom& atom, int hydrogens, bool hasBonds);

}  // namespace formats
