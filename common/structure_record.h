#pragma once
// The fixed 8148-byte two-dimensional structure drawing that every program and the search
// engine exchange. A bond is a pair of end points (bond i runs from point 2i to 2i+1);
// points after the last bond end are atoms without bonds; atoms are the points with equal
// coordinates; labels sit at their atom's coordinates. No pointers: the layout is the
// same on every platform and is asserted below.

#include <algorithm>
#include <cstddef>
#include <cstdint>

inline constexpr int kStructureMaxPoints = 254;
inline constexpr int kStructureMaxBonds = 127;
inline constexpr int kStructureMaxRings = 254;
inline constexpr int kStructureMaxLabels = 254;
inline constexpr int kStructureLabelSlot = 6;        // bytes per label slot at the default width
inline constexpr int kStructureLabelArea = 1524;     // bytes of the label text area

#pragma pack(push, 1)
struct StructureRecord {
  int32_t pointX[kStructureMaxPoints];
  int32_t pointY[kStructureMaxPoints];   // y grows downwards
  int32_t bondEndCount;                  // twice the bond count
  int32_t pointCount;
  uint8_t bondType[kStructureMaxBonds];  // connection-table bond type minus 1
  int8_t bondStereo[kStructureMaxBonds]; // 0 none, 1 wedge, 4 either, 6 hash; negative: drawn from the second end
  int32_t ringX[kStructureMaxRings];
  int32_t ringY[kStructureMaxRings];
  int32_t ringCount;
  int32_t labelX[kStructureMaxLabels];
  int32_t labelY[kStructureMaxLabels];
  int32_t labelCount;
  int32_t mode;                          // ring radius from builders; Tolvan's mode word
  uint8_t labelPoint[kStructureMaxLabels];
  char labelText[kStructureLabelArea];
};
#pragma pack(pop)

static_assert(sizeof(StructureRecord) == 8148);
static_assert(offsetof(StructureRecord, pointY) == 1016);
static_assert(offsetof(StructureRecord, bondEndCount) == 2032);
static_assert(offsetof(StructureRecord, pointCount) == 2036);
static_assert(offsetof(StructureRecord, bondType) == 2040);
static_assert(offsetof(StructureRecord, bondStereo) == 2167);
static_assert(offsetof(StructureRecord, ringX) == 2294);
static_assert(offsetof(StructureRecord, ringY) == 3310);
static_assert(offsetof(StructureRecord, ringCount) == 4326);
static_assert(offsetof(StructureRecord, labelX) == 4330);
static_assert(offsetof(StructureRecord, labelY) == 5346);
static_assert(offsetof(StructureRecord, labelCount) == 6362);
static_assert(offsetof(StructureRecord, mode) == 6366);
static_assert(offsetof(StructureRecord, labelPoint) == 6370);
static_assert(offsetof(StructureRecord, labelText) == 6624);

// Label slot width in bytes selected by the mode word: bits 16-23 count units of 6 bytes;
// 0 there means the default 6-byte slot.
constexpr int StructureLabelSlotWidth(int32_t mode) {
  const int units = (mode >> 16) & 0xFF;
  return units == 0 ? kStructureLabelSlot : kStructureLabelSlot * units;
}

// How many labels fit the label area at a slot width (and the 254 label positions).
constexpr int StructureLabelCapacity(int slotWidth) {
  return slotWidth <= 0 ? 0 : std::min(kStructureMaxLabels, kStructureLabelArea / slotWidth);
}

// The counts of a record bounded to what its arrays hold. Records come from the engine and
// from other programs and carry no check of their own, so every reader goes through this
// before indexing. `damaged` is set when any count had to be cut back.
struct StructureRecordCounts {
  int points = 0;
  int bonds = 0;           // bond i uses points 2i and 2i+1, so never more than points / 2
  int rings = 0;
  int labels = 0;
  int labelSlotWidth = kStructureLabelSlot;
  bool damaged = false;
};

inline StructureRecordCounts CheckedStructureCounts(const StructureRecord& record) {
  StructureRecordCounts c;
  const auto bound = [&c](int32_t value, int limit) {
    const int kept = std::clamp<int32_t>(value, 0, limit);
    if (kept != value) c.damaged = true;
    return kept;
  };
  c.points = bound(record.pointCount, kStructureMaxPoints);
  // An odd end-point count is not damage: the bond count is half of it, truncated.
  c.bonds = bound(record.bondEndCount / 2, std::min(kStructureMaxBonds, c.points / 2));
  if (record.bondEndCount < 0) c.damaged = true;
  c.rings = bound(record.ringCount, kStructureMaxRings);
  c.labelSlotWidth = StructureLabelSlotWidth(record.mode);
  c.labels = bound(record.labelCount, StructureLabelCapacity(c.labelSlotWidth));
  return c;
}
