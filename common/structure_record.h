#pragma once
// The fixed 8148-byte two-dimensional structure drawing that every program and the search
// engine exchange. A bond is a pair of end points (bond i runs from point 2i to 2i+1);
// points after the last bond end are atoms without bonds; atoms are the points with equal
// coordinates; labels sit at their atom's coordinates. No pointers: the layout is the
// same on every platform and is asserted below.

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
