#pragma once
// The connection table an estimate works on: every heavy atom with its neighbours, bond
// orders, implicit hydrogens, the size of the smallest ring through it and a short type code
// ("C  " saturated carbon, "CB " aromatic carbon of a six-membered ring, "CO " carbonyl
// carbon, ...). Terminal atoms that a type code describes (the oxygen of a carbonyl, the
// nitrogen of a nitrile) are absorbed into their neighbour and leave the table.

#include <string>
#include <vector>

namespace kolbet {

struct InputMolecule;

inline constexpr int kMaxNeighbours = 25;
inline constexpr int kMaxRingAtoms = 250;  // ring perception refuses larger tables

struct TableAtom {
  std::string symbol;         // element symbol, 1 to 3 characters
  std::string type;           // 3 characters once typed ("C  ", "CB ", "Cl ")
  std::vector<int> neighbours;  // 0-based, in the order the bonds were added
  std::vector<int> orders;      // 1 single, 2 double, 3 triple, 4 aromatic
  int element = -1;           // row of the element table; -1 when not looked up
  int hydrogens = 0;
  int ringSystem = 0;         // 1-based; 0 in no ring
  int ringSize = 0;           // atoms of the smallest ring through the atom; 0 in no ring
};

struct ConnectionTable {
  std::vector<TableAtom> atoms;
  int bondCount = 0;
  int carbonCount = 0;
  int ringCount = 0;          // distinct rings (simple cycles) found
  int ringSystemCount = 0;
};

// The element table's symbols in their fixed order (96 rows).
const std::vector<std::string>& ElementSymbols();

// False when a bond names an atom that does not exist or an atom would get more than 25
// neighbours. A symbol outside the element table stops the element look-up there and leaves
// the carbon count at 0.
bool FillTable(const InputMolecule& mol, ConnectionTable& table);

// True when every atom is reached from the first along bonds; false for an empty table.
bool IsConnected(const ConnectionTable& table);

// Finds every simple cycle, the ring systems and the smallest ring through each atom. False
// for 250 atoms or more, or when the cycles overflow the ring list (250 rings, or ring texts
// of 5000 bytes and more).
bool PerceiveRings(ConnectionTable& table);

// Gives every atom its type code, absorbs terminal atoms and packs the table. False for a
// bond order outside 1-4; diagnostic lines go to standard output.
bool TypeAtoms(ConnectionTable& table);

}  // namespace kolbet
