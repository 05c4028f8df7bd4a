#pragma once
// Chemistry and checksum functions of the Corvash shared library for outside callers: the
// formula check for a nominal mass, the labels of peptide fragment ions, the quality index
// of an EI spectrum for a formula, and CRC-32. C linkage; no exception leaves them. Texts
// are UTF-16, NUL-terminated, and are read as Windows-1252 (formulas and residue codes are
// ASCII).

#include <cstdint>

#include "corvash/corvash_export.h"

extern "C" {

// ---- Formula check for a nominal mass --------------------------------------------------
// 1 when some elemental composition of the nominal mass can be made from the elements of
// `constraints` within their count ranges, keeping only compositions whose ring-plus-double-
// bond value is possible; else 0. The constraints are read in range form ("C0-20H0-40N0-4",
// "C H N O": a bare symbol followed by a blank ranges over 0..254, a bare symbol at the end
// or before another symbol over 0..1 unless the text was open) or, when that yields no
// element, in list form ("c h n o", separators blank, tab, comma, semicolon, colon; ranges
// 0..255, hydrogen up to (2M + 24) / 12 + 2). A count above 254 or an unknown symbol in
// list form answers 0. The search gives up (answering 0) after 50 million steps.
CORVASH_API int32_t CheckMZ(int32_t nominalMass, const char16_t* constraints);

// ---- Peptide fragment-ion labels --------------------------------------------------------
struct PeptidePeak {
  char label[24];  // written: the ion's label, NUL-terminated, or empty
  double mz;       // read
};
static_assert(sizeof(PeptidePeak) == 32);

// Labels each peak with the best-scoring ion of the peptide (precursor "X", immonium "I",
// a, b and y ions, singly and, for a precursor charge above 1, doubly charged, with their
// neutral losses) within `tolerance` of its m/z. N-terminal modification 0..3 (0, +42.01,
// -17, +43), cysteine modification 0..4 (-57, -57, 0, +385.2, +170.12); other indexes
// apply none. 1 when labels were assigned; 0 (labels untouched) for a missing or empty
// sequence, a sequence with a residue code the table lacks, no peaks or a charge below 1.
CORVASH_API int32_t PepLabel(const char16_t* sequence, int32_t charge, PeptidePeak* peaks, int32_t peakCount,
                             double tolerance, int32_t nTerminalModification, int32_t cysteineModification);

// ---- Formula quality index ------------------------------------------------------------
// The quality record: ten scores 0..100 in this order.
enum CorvashQualityField : int32_t {
  kQualityConstant1 = 0,
  kQualityPeakCount = 1,
  kQualityConstant2 = 2,
  kQualityLowMass = 3,
  kQualityHeavyPeak = 4,  // reported only
  kQualityIsotopeFit = 5,
  kQualityLosses = 6,
  kQualityAboveMolecularIon = 7,
  kQualityIntensePeaks = 8,
  kQualityIndex = 9,  // also the result
  kQualityRecordSize = 10,
};
// How well an EI spectrum (integer m/z ascending, each above 0; abundances 0..9999 with the
// base peak 9999) fits a formula and its nominal molecular weight: the product of the
// scores, at most 777. 0 for a missing formula, array or record, a weight or peak count
// below 1, an m/z below 1, an abundance outside 0..9999, or a formula without atoms or with
// more than 19 symbols. Characters of the formula other than letters and digits are skipped.
CORVASH_API int32_t GetQualInd(const char16_t* formula, int32_t molecularWeight, int32_t peakCount, const int32_t* mz,
                               const int32_t* abundance, int32_t* quality);

// ---- CRC-32 ---------------------------------------------------------------------------
// The standard CRC-32 (ISO-HDLC, as zlib and PNG compute it), chained: crc32(crc32(0, a),
// b) is the CRC of a followed by b; null data gives 0. Callers of the interface pass at most
// 65535 bytes a call. The parameters have zlib's types, and the function answers as zlib's
// for any length: a program that loads this library and zlib has one function of this name,
// whichever the loader finds first, and zlib and the libraries above it (PNG) call it too.
CORVASH_API unsigned long crc32(unsigned long crc, const unsigned char* data, unsigned int length);

}  // extern "C"
