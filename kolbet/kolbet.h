#pragma once
// Kolbet, the retention-index library: the retention indices stored for a compound in the
// database of a library folder, and an estimate of the index from the compound's structure.
// Plain C functions; texts are zero-terminated 8-bit strings.
//
// Database functions need RI_OpenDB first; the estimation functions need no database.
// Record sets filled by the library are given back with RI_FreeRecords.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KOLBET_EXPORT __attribute__((visibility("default")))

struct StructureRecord;

// One stored retention index: 21 texts. Slots 0-19 are the identifier, NAME, FORMULA,
// KOVATS INDEX, COLUMN TYPE, COLUMN CLASS, ACTIVE PHASE, COLUMN LENGTH, CARRIER GAS,
// SUBSTRATE, COLUMN DIAMETER, PHASE THICKNESS, DATA TYPE, PROGRAM TYPE, START T, END T,
// HEAT RATE, START TIME, END TIME and DESCRIPTION; slot 20 is the literature reference
// (authors, title and citation separated by spaces).
typedef struct RIRecord {
  char* field[21];
} RIRecord;

typedef struct RIRecordSet {
  int32_t count;
  RIRecord* records;
} RIRecordSet;

// An estimate: the index, the half-width of its 50 % confidence interval and the name of the
// compound class the interval belongs to (held by the library; never freed by the caller).
typedef struct RIEstimate {
  double estimate;
  double interval;
  const char* className;
} RIEstimate;

// Opens the database of a library folder read-only. `full` also makes the look-ups by
// formula and the stored structures available. 0 opened; 1 failed (also when already open).
KOLBET_EXPORT int32_t RI_OpenDB(const char* folder, int32_t full);
KOLBET_EXPORT int32_t RI_CloseDB(void);

// The records of an identifier ("C50000" CAS number, "R123" library number minus 2000000,
// "U123" library number), at most `maximum` of them. Returns how many the database holds,
// which may be more than the set received.
KOLBET_EXPORT int32_t RI_GetRIRecords(const char* identifier, RIRecordSet* set, uint32_t maximum);
// Mode 0: all records of an identifier; any other mode: the records whose formula is `text`
// exactly, sorted by identifier. 0 when something was found, 1 otherwise.
KOLBET_EXPORT int32_t RI_GetRecords(const char* text, int32_t mode, RIRecordSet* set);
KOLBET_EXPORT int32_t RI_FreeRecords(RIRecordSet* set);

// Writes the stored MOL block of an identifier to a file. 0 written, 1 failed.
KOLBET_EXPORT int32_t RI_GetStructure(const char* identifier, const char* molPath);
// Writes the whole database as SD text; returns the number of records written.
KOLBET_EXPORT int32_t RI_DumpDB(const char* sdPath);
// -1 when the database has no list of identifiers with spectra, 0 when the identifier is
// not listed, otherwise the nonzero value stored with it.
KOLBET_EXPORT int32_t RI_BaserefSpecPresent(const char* identifier);
// 1 when a record of the identifier on a column of the asked polarity (Lee-scale values
// left out) lies within [lower, upper], else 0.
KOLBET_EXPORT int32_t RI_TestRange(const char* identifier, int32_t nonPolar, double lower, double upper);

// Estimates from a structure drawing (aromatic rings must carry aromatic bonds) or from a
// MOL file. 0 estimated (the result filled), 1 failed (the result untouched).
KOLBET_EXPORT int32_t RI_Estm(const struct StructureRecord* structure, RIEstimate* result);
KOLBET_EXPORT int32_t RI_EstmMol(const char* molPath, RIEstimate* result);

#ifdef __cplusplus
}
#endif
