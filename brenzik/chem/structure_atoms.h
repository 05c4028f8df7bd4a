#pragma once
// The atoms of a drawn structure. A StructureRecord keeps bonds as pairs of drawing points
// and atom labels as short texts at points; atoms are the points with equal coordinates.
// BuildAtomWorkRecords turns a record into one AtomWorkRecord per atom (neighbours, bond
// orders, the parsed label with its charge, radical and written hydrogens), decides from the
// valence tables whether an atom's hydrogens are fixed by its label or follow the valence
// rules, and BuildStructureFormula writes the molecular formula in Hill order. Plain
// functions with results; the tables are constant.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "common/structure_record.h"

namespace brenzik {

inline constexpr int kMaxNeighbours = 20;  // slots; an atom takes at most 19 neighbours

// Bond-order flag bits added by the ring perception.
inline constexpr int8_t kRingBond = 0x10;
inline constexpr int8_t kAromaticSixRingBond = 0x20;
inline constexpr int8_t kAromaticRingBond = 0x40;

struct AtomWorkRecord {
  char label[6];                       // symbol or group text after parsing; "C" when none
  uint8_t neighbour[kMaxNeighbours];   // atom indices
  int8_t order[kMaxNeighbours];        // 1 single, 2 double, 3 triple, 4 aromatic, plus flags
  int8_t bondRef[kMaxNeighbours];      // record bond number + 1; negative at the second end
  uint8_t labelIndex;                  // record label index + 1, 0 when none
  int8_t chargeRemoved;                // bit 0: the charge was removed by the perception
  uint8_t valenceRow;                  // while building: bit 0 labels disagree, bit 1 has a label
  int8_t neighbourCount;
  int8_t valenceMark;                  // 15 no bonds, 0 hydrogens by the rules, else fixed valence
  int8_t labelHydrogens;
  int8_t charge;
  int8_t radical;                      // 0 none, 1 singlet, 2 doublet, 3 triplet
  int32_t x, y;
};

// The atom's label text, without the padding after it.
inline std::string_view AtomLabel(const AtomWorkRecord& a) {
  return std::string_view(a.label, strnlen(a.label, sizeof a.label));
}

inline constexpr uint8_t kNoValenceRow = 255;
inline constexpr int8_t kValenceMarkNoBonds = 15;

struct LabelParse {
  std::string text;
  int8_t radical = 0;
  int8_t charge = 0;
  int8_t hydrogens = 0;
};

// Reads charge signs ("+", "-2"), radical marks (".", ":") and, unless keepHydrogens, the
// hydrogens ("H", "H3") out of a label. The cleaned text holds at most outputSize - 1
// characters. Returns 0, or the input length when the text did not fit.
int ParseAtomLabel(int keepHydrogens, std::string_view label, int outputSize, LabelParse& out);

struct LabelElement {
  char symbol[2];  // "?" or an upper-case letter with an optional lower-case one
  int8_t count;
};

// The element symbols of a cleaned label text with their counts, sorted by symbol ("." is
// skipped). flags: bit 0 a metal, bit 1 a "?" entry (not kept). -1 for an unreadable
// character; at most `capacity` entries.
int ParseLabelElements(std::string_view text, std::span<LabelElement> entries, int capacity, int& flags);

// Removes every run of "+" and "-" signs and the digits after it; returns the runs removed.
int StripChargeSigns(std::string& text);

// The label texts of a record, read and written through its slots.
std::string RecordLabel(const StructureRecord& record, int label);
void SetRecordLabel(StructureRecord& record, int label, std::string_view text);

// Every label text of the record replaced by its cleaned form (hydrogens kept).
void NormalizeStructureLabels(StructureRecord* record);

uint8_t FindValenceRow(std::string_view symbol);
bool IsHydrogenLabel(const AtomWorkRecord& atom);
bool IsNonMetalSymbol(std::string_view symbol);

// Sum of the bond orders, aromatic bonds counting 1, 3 or 4 for one, two or three of them;
// -1 for an order outside 1..4 or four aromatic bonds.
int BondOrderSum(const AtomWorkRecord& atom);

int ComputeValenceMark(std::span<const AtomWorkRecord> atoms, int index, int labelBits);

// Fills `atoms` (zeroed by the caller) from the record. Returns the atom count, or -1 when
// there are more atoms than atoms.size() or an atom would get more than 19 neighbours.
int BuildAtomWorkRecords(const StructureRecord& record, std::span<AtomWorkRecord> atoms, int orderOffset);

// The molecular formula in Hill order in `text`, at most size - 1 characters ("C6H6",
// "ClH"). Returns 0, the number of bonded atoms with unknown labels, or minus the number
// of formula parts that did not fit; the text is empty unless the result is 0.
int BuildStructureFormula(std::string& text, int size, std::span<const AtomWorkRecord> atoms);

}  // namespace brenzik
