#pragma once
// The fixed 1503-byte constraint block that the search engine reads through a request
// to narrow a hit list (apply constraints, check a tags or peptide text). Little-endian,
// no padding, no pointers: the layout is the same everywhere and is asserted below.
// Texts are NUL-terminated Windows-1252; the byte after each text field is always zero,
// so a text that fills its field still ends there. Lists hold at most ten items.

#include <cstddef>
#include <cstdint>

inline constexpr int kEngineConstraintItems = 10;      // elements, atom-count conditions, peaks
inline constexpr int kEngineConstraintNameBytes = 39;
inline constexpr int kEngineConstraintTagsBytes = 1023;
inline constexpr int kEngineConstraintPeptideBytes = 127;

#pragma pack(push, 1)
struct EngineConstraintBlock {
  int32_t mwMin;                     // 0 and 2147483647 when the range does not apply
  int32_t mwMax;
  char nameFragment[kEngineConstraintNameBytes];
  uint8_t nameEnd;                   // always 0
  int32_t elementsMode;              // 0 exactly these elements, 1 only elements from the list
  int32_t elementCount;              // symbols filled below (0..10)
  char elements[kEngineConstraintItems][2];          // blank-padded, no terminator
  int32_t atomConditionCount;        // 0..10
  char atomSymbols[kEngineConstraintItems][2];       // blank-padded
  char atomComparisons[kEngineConstraintItems];      // '>', '<' or '='
  int32_t atomCounts[kEngineConstraintItems];
  int32_t peaksMode;                 // 0 absolute, 1 relative to the first peak
  int32_t peakCount;                 // 0..10
  int32_t peakLowIntensity[kEngineConstraintItems];
  int32_t peakHighIntensity[kEngineConstraintItems];
  int32_t peakMz[kEngineConstraintItems];
  char peakKinds[kEngineConstraintItems];            // 'N', 'L', 'R' or 'M'
  int32_t reserved288;
  int32_t otherDbBits;
  char tags[kEngineConstraintTagsBytes];             // tag conditions, one per line
  uint8_t tagsEnd;
  char peptide[kEngineConstraintPeptideBytes];       // sequence patterns, one per line
  uint8_t peptideEnd;
  int32_t chargeMin;                 // -2147483648 and 2147483647 when off
  int32_t chargeMax;
  int32_t protonMin;
  int32_t protonMax;
  int32_t residueMin;
  int32_t residueMax;
  int32_t exactMassIsotopes;         // 0, or the isotope count when isotope matching is on
  uint32_t exactMassLow;             // packed masses; 0 and 0xFFFFFFFF when not set
  uint32_t exactMassHigh;
  int32_t instrumentBits;
  uint8_t reserved1488[8];
  int32_t precursorTypeBits;
  uint8_t reserved1500[3];
};
#pragma pack(pop)

static_assert(sizeof(EngineConstraintBlock) == 1503);
static_assert(offsetof(EngineConstraintBlock, mwMax) == 4);
static_assert(offsetof(EngineConstraintBlock, nameFragment) == 8);
static_assert(offsetof(EngineConstraintBlock, nameEnd) == 47);
static_assert(offsetof(EngineConstraintBlock, elementsMode) == 48);
static_assert(offsetof(EngineConstraintBlock, elementCount) == 52);
static_assert(offsetof(EngineConstraintBlock, elements) == 56);
static_assert(offsetof(EngineConstraintBlock, atomConditionCount) == 76);
static_assert(offsetof(EngineConstraintBlock, atomSymbols) == 80);
static_assert(offsetof(EngineConstraintBlock, atomComparisons) == 100);
static_assert(offsetof(EngineConstraintBlock, atomCounts) == 110);
static_assert(offsetof(EngineConstraintBlock, peaksMode) == 150);
static_assert(offsetof(EngineConstraintBlock, peakCount) == 154);
static_assert(offsetof(EngineConstraintBlock, peakLowIntensity) == 158);
static_assert(offsetof(EngineConstraintBlock, peakHighIntensity) == 198);
static_assert(offsetof(EngineConstraintBlock, peakMz) == 238);
static_assert(offsetof(EngineConstraintBlock, peakKinds) == 278);
static_assert(offsetof(EngineConstraintBlock, reserved288) == 288);
static_assert(offsetof(EngineConstraintBlock, otherDbBits) == 292);
static_assert(offsetof(EngineConstraintBlock, tags) == 296);
static_assert(offsetof(EngineConstraintBlock, tagsEnd) == 1319);
static_assert(offsetof(EngineConstraintBlock, peptide) == 1320);
static_assert(offsetof(EngineConstraintBlock, peptideEnd) == 1447);
static_assert(offsetof(EngineConstraintBlock, chargeMin) == 1448);
static_assert(offsetof(EngineConstraintBlock, chargeMax) == 1452);
static_assert(offsetof(EngineConstraintBlock, protonMin) == 1456);
static_assert(offsetof(EngineConstraintBlock, protonMax) == 1460);
static_assert(offsetof(EngineConstraintBlock, residueMin) == 1464);
static_assert(offsetof(EngineConstraintBlock, residueMax) == 1468);
static_assert(offsetof(EngineConstraintBlock, exactMassIsotopes) == 1472);
static_assert(offsetof(EngineConstraintBlock, exactMassLow) == 1476);
static_assert(offsetof(EngineConstraintBlock, exactMassHigh) == 1480);
static_assert(offsetof(EngineConstraintBlock, instrumentBits) == 1484);
static_assert(offsetof(EngineConstraintBlock, reserved1488) == 1488);
static_assert(offsetof(EngineConstraintBlock, precursorTypeBits) == 1496);
static_assert(offsetof(EngineConstraintBlock, reserved1500) == 1500);
