#pragma once
// Quorvel, the spectrum-quality library the interpreter loads at run time: how well the
// compound's spectrum fits its formula and molecular weight, as seven scores 0..100, and the
// peaks that no part of the formula can explain. C interface, no Qt.
//
// The scores (QualityResult, by field):
//   1 "Number of peaks": strong peaks (at least 1% of the base peak) against the atoms of the
//     formula; a spectrum of a few lines for a large molecule scores low.
//   3 "Lower mass limit": how far down the spectrum starts below the molecular weight.
//   4 "Higher molecular weight impurities": the abundance of the heaviest strong peak
//     against the weight.
//   5 "Isotopic abundance accuracy": the molecular ion's cluster (M, M+1, M+2, ... and an
//     [M-H] contribution) against the cluster the formula gives.
//   6 "Illogical neutral losses": peaks at losses no formula of this kind can give (M-5 to
//     M-14, M-19 to M-25 and others, by the elements present).
//   7 "High masses": abundance above the molecular ion's cluster.
//   8 "Saturated": more than one peak at the top of the scale.
//   9 the index: the product of the scores, at most 777.
// A peak is unexplained when its nominal m/z is the nominal mass of no sub-formula of the
// compound's formula (every element from none to its count, each atom with any isotope of
// at least 1% of its element's most abundant one: 13C, 34S, 37Cl, 81Br).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QualityRequest {
  const char* formula;     // NUL-terminated
  double molecularWeight;  // nominal
  int32_t peakCount;
  int32_t unexplainedCount;  // 0 on the call; the number of m/z values written
  int32_t reserved;
  const double* mzValues;    // peakCount values, ascending
  const double* abundances;  // peakCount values, abundance x 10
  double* unexplainedMz;     // room for peakCount values
} QualityRequest;

typedef struct QualityResult {
  int32_t values[10];
} QualityResult;

__attribute__((visibility("default"))) void GetQual(QualityRequest* request, QualityResult* result);

#ifdef __cplusplus
}  // extern "C"
#endif
