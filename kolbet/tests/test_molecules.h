#pragma once
// Small molecules for the tests, written as V2000 MOL text from atom symbols and bonds, and
// as structure drawings.

#include <string>
#include <vector>

#include "common/structure_record.h"
#include "kolbet/molecule_input.h"

namespace kolbet_test {

struct Bond {
  int first, second, type;
};

// A V2000 molfile (with "M  END") of the atoms and bonds; `extraLines` go into the
// properties block before "M  END".
std::string MolText(const std::vector<std::string>& symbols, const std::vector<Bond>& bonds,
                    const std::vector<std::string>& extraLines = {});

// The lines of a text without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The molecule of MOL text as the estimation receives it (aromaticity perceived); false
// when reading or perception fails.
bool MoleculeOf(const std::string& molText, kolbet::InputMolecule& mol);

// The bonds of `a` followed by those of `b`.
std::vector<Bond> Plus(std::vector<Bond> a, const std::vector<Bond>& b);

// A molecule given directly, without aromaticity perception (as a drawing delivers it).
kolbet::InputMolecule Direct(const std::vector<std::string>& symbols, const std::vector<Bond>& bonds);

// Rings drawn with alternating bonds (Kekulé form) and with aromatic bonds (type 4).
std::vector<Bond> Ring(int from, int size, bool aromatic, bool firstDouble = true);

struct DrawnAtom {
  int x, y;
  std::string label;  // empty: a carbon without label
};

// A drawing record: bonds as pairs of atoms (end points at the atoms' coordinates), the
// labels of labelled atoms, and `loosePoints` after the bond end points.
StructureRecord Drawing(const std::vector<DrawnAtom>& atoms, const std::vector<Bond>& bonds,
                        const std::vector<DrawnAtom>& loosePoints = {});

}  // namespace kolbet_test
