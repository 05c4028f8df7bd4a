#pragma once
// The molecule an estimate starts from: atoms with element symbols and bonds with types
// (1 single, 2 double, 3 triple, 4 aromatic), made from a structure drawing or a MOL file,
// with explicit hydrogens that hang on one single bond removed.

#include <string>
#include <vector>

struct StructureRecord;

namespace formats {
struct ParsedMolecule;
}

namespace kolbet {

struct InputAtom {
  float x = 0, y = 0, z = 0;
  std::string symbol;  // 1 to 3 characters
};

struct InputBond {
  int first = 0, second = 0;  // 1-based atom numbers
  int type = 1;
};

struct InputMolecule {
  std::vector<InputAtom> atoms;
  std::vector<InputBond> bonds;
};

inline constexpr int kMaxDrawingAtoms = 254;
inline constexpr int kMaxFileAtoms = 255;

// A drawing's atoms are its distinct bond end points and the points after them; labels
// name their atoms' elements ("CH3" is a carbon). False for a drawing without bonds, with
// more than 254 atoms, or with a label on no atom or of no usable symbol.
bool MoleculeFromDrawing(const StructureRecord& record, InputMolecule& mol);

// The molecule of a molfile already read: alias texts give their atoms' symbols, charges and
// radicals, aromatic rings are perceived (so aromatic rings come out as aromatic bonds
// whichever way the file wrote them). False when the file holds more than 255 atoms or bonds,
// when its rings admit no alternating bond assignment, or when a symbol is unusable.
bool MoleculeFromMolfile(formats::ParsedMolecule parsed, InputMolecule& mol);

// Reads a MOL file and makes its molecule; false when it cannot be opened or read.
bool MoleculeFromMolFile(const std::string& path, InputMolecule& mol);

// Applies an alias text to an atom of a molfile: its symbol, charge and radical (and the
// mass difference of "D" and "T"). False when the text is empty or longer than 5 characters
// after white space is collapsed; the atom is then left as it was.
bool ApplyAlias(const std::string& alias, std::string& symbol, int& charge, int& radical, int& massDiff);

// "CH3" -> "C", "NH2" -> "N", "H" -> "H": the first "H" of a longer label and its digits go.
std::string WithoutHydrogenCount(std::string label);

// Removes hydrogen atoms (symbol "H") held by one single bond, the first one first, and stops
// at the first hydrogen that is held otherwise.
void RemoveExplicitHydrogens(InputMolecule& mol);

}  // namespace kolbet
