#pragma once
// Yarbel's working records: the drawing made from a structure record (bonds as pairs of end
// points, labels placed on end points) and the perceived molecule (an atom table with
// elements, neighbours, bond types, implicit hydrogens, rings and atom type codes) that
// every structure operation of the library works on.

#include <cstdint>
#include <string>
#include <vector>

struct StructureRecord;

namespace yarbel {

inline constexpr int kMaxAtoms = 155;
inline constexpr int kMaxNeighbours = 25;

struct DrawingBond {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t type = 0;  // 1 single, 2 double, 3 triple, 4 aromatic
};

struct DrawingLabel {
  int16_t point = 0;  // 1-based over the 2 x bond-count end points; 0 on no end point
  uint8_t length = 0;
  std::string text;
};

struct StructureDrawing {
  std::vector<DrawingBond> bonds;        // at most 127, as the record holds
  std::vector<DrawingLabel> labels;
  std::vector<int16_t> ringX, ringY;     // ring centres
};

struct PerceivedAtom {
  char symbol[3];
  char type[3];                 // two characters and NUL
  uint8_t neighbours[kMaxNeighbours];  // atom indexes (up to 154, so unsigned)
  uint8_t bondTypes[kMaxNeighbours];
  uint8_t element;              // row of the element table
  int8_t neighbourCount;
  int8_t hydrogens;
  uint8_t ringSystem;           // 1-based; 0 in no ring
  uint8_t ringSize;             // smallest ring through the atom; 0 in no ring
  uint8_t visit;
  int16_t x, y;
};

struct PerceivedMolecule {
  int32_t identifier;
  uint32_t hashKey;
  int16_t atomCount;
  char formula[30];
  int16_t ringCount;
  int16_t ringSystemCount;
  int16_t bondCount;
  int16_t bondCensus[25];
  int16_t carbonCount;
  PerceivedAtom atoms[kMaxAtoms];
};

enum PerceptionMode { kPlainAtoms = 1, kWithRings = 2, kWithTypes = 3 };

struct ElementRow {
  const char* symbol;
  uint8_t valence;
};
inline constexpr int kElementRows = 94;
extern const ElementRow kElementTable[kElementRows];

// The drawing of a record, or null when it has no bond. Release it with ReleaseDrawing.
StructureDrawing* ConvertStructureRecord(const StructureRecord* record);
void ReleaseDrawing(StructureDrawing* drawing);

// Rings, ring systems and smallest ring sizes of a molecule. 0, -1 when the rings cannot
// be found within the limits (250 rings, a 5000-byte ring buffer, no ring of 40 atoms),
// -69 for more than 154 atoms.
int PerceiveRings(PerceivedMolecule* molecule);

// The atom table of a drawing. Mode 1 leaves the answer in `first`; mode 2 copies it into
// `second` and perceives rings there; mode 3 copies that into `third` and types the atoms.
// 1 success; -10 no valid atom table, -11 not connected, -3 rings failed, -14 typing
// failed, -69 memory.
int PerceiveDrawing(const StructureDrawing* drawing, int mode, PerceivedMolecule* first,
                    PerceivedMolecule* second, PerceivedMolecule* third);

// Two-character atom type codes ("CO" for a carbonyl carbon ...); terminal doubly or
// triply bonded O, S, N and P atoms are absorbed into their neighbour's code and removed.
// 0 success, -1 failure.
int AssignAtomTypes(PerceivedMolecule* molecule);
int AbsorbTerminalNeighbour(PerceivedMolecule* molecule, int atom, const char* symbol, int bondType);
void MarkSixMemberedAromatics(const PerceivedMolecule* molecule, bool* marks);

// Removes an atom; the atoms bonded to it gain a hydrogen each, later atoms move down one
// place and every neighbour index is renumbered.
void RemoveAtom(PerceivedMolecule& m, int gone);

// Makes an atom an atom of `symbol` (a row of the element table): symbol, row and the
// blank-padded type code.
void SetElement(PerceivedAtom& atom, const char* symbol);

// The whole path from a record: conversion, perception in `mode`, release. The answer is
// in `out`; the result is that of PerceiveDrawing, or 0 when the record has no bond.
int PerceiveRecord(const StructureRecord* record, int mode, PerceivedMolecule* out);

}  // namespace yarbel
