#ifndef DORMIK_DORMIK_H
#define DORMIK_DORMIK_H
/* Dormik, the fragmentation library: the fragment ions of a structure (bond cleavages,
 * rearrangements, neutral losses, adducts), matched to a peak list, and a predicted
 * spectrum. A plain C interface; the interpreter loads libdormik.so at run time and binds
 * the functions by name. The library holds one global engine: it is not re-entrant, and
 * FragmentForIndex describes the list of the last Fragmentation call.
 *
 * Records that carry pointers keep their field order and widths at the natural layout of
 * the platform; FragmentRecord holds no pointer and is 20 bytes everywhere. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct StructureRecord;

typedef struct DormikPeakPoint {
  double mz;
  double abundance;
} DormikPeakPoint;

/* The peak block: what a caller keeps to match fragments against peaks itself. */
typedef struct DormikPeakBlock {
  const DormikPeakPoint* peaks; /* ascending m/z; may be null when count is 0 */
  double ppmTolerance;
  double absoluteTolerance;
  int32_t peakCount;
  int32_t decimals; /* of the m/z values; 0 = nominal */
} DormikPeakBlock;

typedef struct FragmentationRequest {
  const struct StructureRecord* structure;
  DormikPeakBlock peakBlock;
  int32_t reserved1;
  const char* formula; /* expected formula; read only when the result asks for the comparison */
  uint8_t reserved2[8];
  int32_t ionisationOffset; /* 0 electron ionisation, 1 protonated, 23 sodium, 39 potassium */
  int32_t computeRates;     /* nonzero: formation rates */
  int8_t chargeSign;        /* -1 adds, +1 subtracts one electron mass; else neutral masses */
  uint8_t sortByFormula;    /* nonzero: mass, packed mass, formula; zero: mass only */
  uint8_t padding[2];
} FragmentationRequest;

typedef struct FragmentRecord {
  int16_t nominalMass;
  int16_t score;
  uint32_t packedMass;
  int16_t generalRank;
  int16_t abundanceRank;
  int16_t mechanism;
  int16_t secondaryLoss;
  int16_t isotopePercent;
  int16_t formationRate; /* percent, or -1 */
} FragmentRecord;

typedef struct FragmentationResult {
  FragmentRecord* records;
  int32_t capacity;
  int32_t molecularIonMass;    /* out */
  int32_t* formulaComparison;  /* optional out */
} FragmentationResult;

typedef struct FragmentDetail {
  int32_t* highlightPoints; /* 3052 bytes: count, 254 (x, y), 254 flags */
  char* formula;
  int32_t formulaSize;
  char* mechanism;
  int32_t mechanismSize;
  char* neutral;
  int32_t neutralSize;
  int32_t hydrogenShift;
  int32_t rearranged;
  int32_t neighbourMark;
  int32_t isotopeOffset;
  int32_t isotopePercent;
  int32_t rearrangementPoints[8];
  int32_t lossCounters;
  char* cleavedBonds;
  int32_t cleavedBondsSize;
} FragmentDetail;

#define DORMIK_HIGHLIGHT_POINTS 254
#define DORMIK_HIGHLIGHT_BYTES 3052

#if defined(__GNUC__)
#define DORMIK_EXPORT __attribute__((visibility("default")))
#else
#define DORMIK_EXPORT
#endif

/* The number of records written; 0 when an argument is missing or wrong, or when an atom
 * label of the structure names no element (the engine is then empty). A full buffer
 * returns the capacity (the list beyond it stays reachable through FragmentForIndex). */
DORMIK_EXPORT int32_t Fragmentation(const FragmentationRequest* request, FragmentationResult* result);
/* 1 when the detail of the listed fragment was filled, else 0. */
DORMIK_EXPORT int32_t FragmentForIndex(int32_t index, FragmentDetail* detail);
/* 1 when the 18 counts were filled, else 0. */
DORMIK_EXPORT int32_t GetStruInfo(const struct StructureRecord* structure, int32_t* counts);
/* 1 when a predicted spectrum was written into values[0 .. length-1], else 0. */
DORMIK_EXPORT int32_t CalcSpec(const struct StructureRecord* structure, int32_t* values, int32_t length);
DORMIK_EXPORT const char* ElTypeAsString(int32_t type);
DORMIK_EXPORT const char* GrTypeAsString(int32_t type);
/* 1 when the last Fragmentation stopped listing fragments at the library's own limit. */
DORMIK_EXPORT int32_t FragmentationLimitReached(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(FragmentRecord) == 20);
static_assert(offsetof(FragmentRecord, packedMass) == 4 && offsetof(FragmentRecord, formationRate) == 18);
static_assert(sizeof(DormikPeakBlock) == 8 + 16 + 8 || sizeof(void*) != 8);
static_assert(sizeof(void*) != 8 || (offsetof(FragmentationRequest, formula) == 48 &&
                                     offsetof(FragmentationRequest, ionisationOffset) == 64 &&
                                     offsetof(FragmentationRequest, chargeSign) == 72 &&
                                     offsetof(FragmentationRequest, sortByFormula) == 73 &&
                                     sizeof(FragmentationRequest) == 80));
static_assert(sizeof(void*) != 8 || (offsetof(FragmentationResult, molecularIonMass) == 12 &&
                                     offsetof(FragmentationResult, formulaComparison) == 16 &&
                                     sizeof(FragmentationResult) == 24));
static_assert(sizeof(void*) != 8 || (offsetof(FragmentDetail, hydrogenShift) == 52 &&
                                     offsetof(FragmentDetail, rearrangementPoints) == 72 &&
                                     offsetof(FragmentDetail, lossCounters) == 104 &&
                                     offsetof(FragmentDetail, cleavedBonds) == 112 &&
                                     sizeof(FragmentDetail) == 128));
static_assert(DORMIK_HIGHLIGHT_BYTES == 4 * (1 + 2 * DORMIK_HIGHLIGHT_POINTS + DORMIK_HIGHLIGHT_POINTS));
#endif

#endif
