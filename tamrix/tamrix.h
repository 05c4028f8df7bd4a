#pragma once
// The InChIKey equivalence database of the main library as Tolvan calls it: open the store of
// a library folder, ask for the equivalents of a compound, close. One store is open at a time.
//
// Mode 0 gives the equivalents by InChIKey; mode 1 would add derivatives (a compound and its
// derivatised forms), which the store does not hold: opening in mode 1 answers
// kTamrixModeUnavailable and leaves nothing open.

#include <cstdint>

// The store's file in a library folder, by the library's kind (main, user, replicate); it is
// made by the engine's InChIKey index build.
inline constexpr const char* kTamrixMainFileName = "INCHIKEY.IN6";
inline constexpr const char* kTamrixUserFileName = "INCHIKEY.INU";
inline constexpr const char* kTamrixReplicateFileName = "INCHIKEY.INR";

inline constexpr int32_t kTamrixOk = 0;
inline constexpr int32_t kTamrixBadArgument = -1;
inline constexpr int32_t kTamrixNoStore = -2;          // no store in the folder, or an unreadable one
inline constexpr int32_t kTamrixModeUnavailable = -3;
inline constexpr int32_t kTamrixNotOpen = -4;
inline constexpr int32_t kTamrixNotFound = -5;         // the compound is not in the store

inline constexpr int32_t kTamrixMaxEquivalents = 512;

// The answer of TAMRIX_GetEq: `count` values, each a registry number (above 0) or a CAS
// number negated; at most kTamrixMaxEquivalents, the first by identifier.
struct TamrixEquivalents {
  int32_t count;
  int32_t values[kTamrixMaxEquivalents];
};

// Opens the store of the library folder `folder` (UTF-8 path; the file name is found in any
// case) in `mode` 0 or 1.
int32_t TAMRIX_OpenDBEx(const char* folder, int32_t mode);
// The equivalents of the compound `id` (CAS number above 0, else a registry number negated),
// with isotope and stereo variants when those flags are not 0. `result` is the caller's.
int32_t TAMRIX_GetEq(int32_t id, int32_t isotope, int32_t stereo, TamrixEquivalents* result);
void TAMRIX_CloseDB();
