#pragma once
// Small services of the Corvash shared library around the programs' files: the win.ini
// sections in which the programs of the suite record where they are installed, the user's
// send-to list of outside programs, the clean-up of stale hit-list files, and file times.
//
// The functions have C linkage and let no exception out. Texts are UTF-16 (char16_t),
// NUL-terminated, unless said otherwise.

#include <cstdint>

#include "corvash/corvash_export.h"

extern "C" {

// ---- win.ini link sections ------------------------------------------------------------
// 1 "RADAZOVAVU", 2 "REDEDA", any other kind "TOLVAN". A constant text of the library.
CORVASH_API const char16_t* GetWinINISection(int32_t kind);

// ---- Send-to list ---------------------------------------------------------------------
// The file "AUTOIMP.STR" of a folder (found without regard to case) lists up to three
// outside programs that a spectrum or structure file can be sent to, one per line as three
// fields in double quotes: the menu text, the program, and the argument pattern, which
// must hold "%1" (the file's place). Text outside the quotes is ignored. The first line
// with a field missing, empty or longer than 259 bytes, or whose pattern lacks "%1", ends
// the list. The file is single-byte text (Windows-1252), and so are the fields. Its
// programs run as the user, so it is read only when it is the user's own regular file (not
// a link) that neither group nor others may write; otherwise no entry is offered and a
// line on standard error says why.

inline constexpr int32_t kSendToEntries = 3;
inline constexpr int32_t kSendToFieldSize = 260;  // bytes per field, terminator included
// The table: menu texts [3][260], then programs [3][260], then patterns [3][260].
inline constexpr int32_t kSendToTableSize = 3 * kSendToEntries * kSendToFieldSize;

// Fills `table` (kSendToTableSize bytes) and returns the number of good lines, 0..3; 0
// when the file cannot be read. A failing line may already have written some fields of
// the entry it was meant for.
CORVASH_API int32_t GetSendToStrings(const char16_t* folder, char* table);

// ---- Hit-list files -------------------------------------------------------------------
// Deletes every file of `folder` whose name ends with ".HLM" (without regard to case),
// except those named in `keep` (`keepCount` names, compared without regard to case; null
// or a count below 1 keeps none). Failures to delete are ignored; a folder that cannot be
// listed deletes nothing. The process's current folder is not touched.
CORVASH_API void DeleteHitListFiles(const char16_t* folder, const char16_t* const* keep, int32_t keepCount);

// ---- File times ----------------------------------------------------------------------
// 1 when both files can be opened for reading and their modification times are equal to
// the nanosecond, else 0.
CORVASH_API int32_t CmpWriteFileTime(const char16_t* first, const char16_t* second);

// Gives `target` (an existing file it may write) the access and modification times of
// `source`; 1 on success, else 0.
CORVASH_API int32_t SetSameFileTime(const char16_t* source, const char16_t* target);

}  // extern "C"
