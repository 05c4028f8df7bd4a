#pragma once
// Library discovery of the Corvash shared library: which subfolders of a library folder
// hold spectral libraries, of which kind, and whether all their files are there.
//
// The functions have C linkage and let no exception out. Texts are UTF-16 (char16_t).

#include <cstdint>

#include "corvash/corvash_export.h"

extern "C" {

// Status of one subfolder.
enum CorvashLibraryStatus : uint16_t {
  kLibraryComplete = 0,       // every file of its kind is there
  kLibraryPartial = 1,        // only optional files are missing: some searches may fail
  kLibraryFailed = 16,        // a required file is missing: the library is ignored
  kLibraryNotALibrary = 32,   // three or fewer of its kind's files
  kLibraryUnnamable = 64,     // the name cannot be written in Windows-1252 (not tested)
};

struct LibInfoEntry {
  const char16_t* name;  // the subfolder's name
  const char16_t* path;  // the folder tested: the alias target, else library folder/name
  uint16_t status;       // CorvashLibraryStatus
  uint16_t kind;         // 2 main, 4 replicate, 8 user (corvash::LibraryKind)
};

struct LibInfo {
  int32_t count;
  LibInfoEntry* entries;
  void* owner;  // the library's block owning the entries and their texts
};

// Lists the subfolders of `libraryFolder`, tests each against the file table of its kind
// and fills `info` with the entries, usable libraries first. With `logFile` (may be null)
// the test log is written there (Windows-1252, CR LF). Returns the number of entries,
// 0 when the folder cannot be listed or has no subfolder (nothing to release then).
// Whatever `info` held before is overwritten, not freed.
CORVASH_API int32_t GetLibraryInfo(const char16_t* libraryFolder, const char16_t* logFile, LibInfo* info);

// Frees what GetLibraryInfo put into `info` and empties it. A record that holds nothing
// of this library (empty, already released or never filled) is left as it is.
CORVASH_API void ReleaseLibraryInfo(LibInfo* info);

}  // extern "C"
