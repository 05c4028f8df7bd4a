/*
 * Writes library records to a stream and reads them back, each as name, path and a counted run of
 * ranks. WriteLibraryRecords and ReadLibraryRecords rely on the same field order and the same
 * record limit, so a change to one needs its match in the other.
 */
#include "tolvan/engine_client/library_records_stream.h"

#include <algorithm>

#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

// Name, path and the rank count: the fewest bytes one record takes.
constexpr size_t kMinRecordBytes = 12;

void ReadOneRecord(InStream& in, LibraryRecord& r) {
  ReadStreamString(in, r.name);
  ReadStreamString(in, r.path);
  int32_t n = 0;
  if (!ReadRecordCount(in, n, sizeof(int32_t))) return;
  r.order.fill(0);
  // Surplus ranks are still read, so that the next record starts at the right place: with n = 14
  // the last two are read and dropped, and with n = 10 the last two types stay at 0.
  for (int32_t k = 0; k < n && in.good(); ++k) {
    int32_t rank = 0;
    if (in.ReadInt32(rank) && k < kSearchTypeCount) r.order[static_cast<size_t>(k)] = rank;
  }
}

}  // namespace

OutStream& WriteLibraryRecords(OutStream& out, const std::vector<LibraryRecord>& records) {
  const size_t count = std::min<size_t>(records.size(), kLibraryListCapacity);
  out.WriteInt32(static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const LibraryRecord& r = records[i];
    WriteStreamString(out, r.name);
    WriteStreamString(out, r.path);
    out.WriteInt32(kSearchTypeCount);
    for (int32_t rank : r.order) out.WriteInt32(rank);
  }
  return out;
}

InStream& ReadLibraryRecords(InStream& in, std::vector<LibraryRecord>& records) {
  int32_t count = 0;
  if (!ReadRecordCount(in, count, kMinRecordBytes)) return in;
  if (count > kLibraryListCapacity) {
    in.SetBroken();
    return in;
  }
  records.assign(static_cast<size_t>(count), LibraryRecord());
  for (LibraryRecord& r : records) {
    if (!in.good()) break;
    ReadOneRecord(in, r);
  }
  return in;
}

}  // namespace tolvan
