#pragma once
// A structure drawing in memory: the StructureRecord's points, ring circles, bonds and
// labels in growable containers, its two conversions and its stream form.

#include <cstdint>
#include <string>
#include <vector>

#include "common/structure_record.h"

namespace tolvan {

class InStream;
class OutStream;

struct MoleculePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const MoleculePoint&, const MoleculePoint&) = default;
};

struct MoleculeLabel {
  int x = 0;
  int y = 0;
  std::string text;  // UTF-8
  friend bool operator==(const MoleculeLabel&, const MoleculeLabel&) = default;
};

// Inclusive on all sides.
struct MoleculeRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const MoleculeRect&, const MoleculeRect&) = default;
};

// Bond code bits in normal mode: the record's bond type, the stereo magnitude, its sign.
inline constexpr uint8_t kBondTypeMask = 0x07;
inline constexpr int kBondStereoShift = 3;
inline constexpr uint8_t kBondStereoNegative = 0x40;

struct Molecule {
  std::vector<MoleculePoint> points;       // bond i runs from point 2i to 2i+1
  std::vector<MoleculePoint> ringCentres;
  std::vector<uint8_t> bondCodes;          // one per bond (see the bits above; symbol mode: the type byte)
  std::vector<uint8_t> bondExtras;         // symbol mode only: the record's stereo byte per bond
  std::vector<MoleculeLabel> labels;
  std::vector<uint8_t> labelPoints;        // per label: low byte of the point it was placed at
  int32_t mode = 0;                        // the record's mode word

  // A negative mode word marks a glycan drawn with monosaccharide symbols.
  bool symbolMode() const { return mode < 0; }
  bool empty() const { return points.empty(); }

  friend bool operator==(const Molecule&, const Molecule&) = default;
};

// Builds a Molecule from a record. The record's counts are bounded first
// (CheckedStructureCounts): a damaged record gives what fits and sets *damaged, never
// reading outside the record.
Molecule MoleculeFromStructureRecord(const StructureRecord& record, bool* damaged = nullptr);

// Fills `record` (every byte written). What does not fit the record (points past 254,
// bonds past 127 or without their two points, rings past 254, labels past the slot area)
// is left out; returns false when anything was left out.
bool MoleculeToStructureRecord(const Molecule& molecule, StructureRecord& record);

// The smallest rectangle holding every point; an empty rectangle at 0 without points.
MoleculeRect GetMoleculeBounds(const Molecule& molecule);

// Stream form: mode, points, ring centres, labels, then the bond codes, bond extras and
// label points as byte arrays. Reading stops at the first failure and keeps what was read.
OutStream& WriteMolecule(OutStream& out, const Molecule& molecule);
InStream& ReadMolecule(InStream& in, Molecule& molecule);

}  // namespace tolvan
