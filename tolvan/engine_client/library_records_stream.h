#pragma once
// The stream form of library records, kept in hit-list files so that stored spectrum
// locators can be mapped back to the current library list by name:
//   int32 record count; per record: name, path (stream strings), int32 n, n int32 ranks.
// Kind and flags are not stored; records read back have kind 0 and no flags.

#include <vector>

#include "tolvan/engine_client/library_record.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

// Writes at most as many records as a library list holds, so that every stream reads back.
OutStream& WriteLibraryRecords(OutStream& out, const std::vector<LibraryRecord>& records);

// A failed stream, or a record count that is negative or larger than a library list holds,
// fails the stream and leaves `records` unchanged. Otherwise `records` gets count default
// records, read one by one while the stream is good: a bad record fails the stream and
// keeps what was read before it. Ranks past the twelve search types are skipped.
InStream& ReadLibraryRecords(InStream& in, std::vector<LibraryRecord>& records);

}  // namespace tolvan
