// The u-vector database files and the similarity search over them.

#include "yarbel/uvector_database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "common/structure_record.h"
#include "yarbel/sorted_file.h"
#include "yarbel/status_report.h"

namespace yarbel {
namespace {

// Size 0 succeeds without a write, as a structure without groups has empty lists whose data
// pointer may be null.
bool WriteAll(std::FILE* f, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// Copies the bytes because a record can start at any offset, and reading an int32_t through an
// unaligned pointer is undefined.
int32_t ReadInt32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Takes the size from a seek to the end and then reads the whole file. The steps are chained
// through ok, so after a failure the rest are skipped but the file is still closed. An empty file
// is a success with no bytes.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path, "rbe");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

}  // namespace

// The writer returned belongs to the caller until CloseDatabase deletes it. A null weightsPath is
// allowed and leaves totals empty, which the other functions take to mean that no weights are
// wanted.
UVectorDatabaseWriter* CreateDatabase(int set, const char* weightsPath, const char* basePath, const char* indexPath) {
  if (basePath == nullptr || indexPath == nullptr) return nullptr;
  auto* db = new (std::nothrow) UVectorDatabaseWriter;
  if (db == nullptr) return nullptr;
  db->set = set;
  db->basePath = basePath;
  db->indexPath = indexPath;
  if (weightsPath != nullptr) {
    db->weightsPath = weightsPath;
    db->totals.assign(static_cast<size_t>(GroupCount(set)), 0);
  }
  db->base = std::fopen(basePath, "wbe");
  db->index = std::fopen(indexPath, "wbe");
  // The record count is written as 0 to hold its place, and CloseDatabase fills it in. These 8
  // bytes are why the first record lies at offset 8.
  const int32_t header[2] = {0, GroupCount(set)};
  if (db->base == nullptr || db->index == nullptr || !WriteAll(db->base, header, sizeof header)) {
    if (db->base) std::fclose(db->base);
    if (db->index) std::fclose(db->index);
    delete db;
    return nullptr;
  }
  return db;
}

// Perception and counting come before the first write, so a refused structure leaves both files as
// they were.
int AddStructure(UVectorDatabaseWriter* db, int32_t identifier, const StructureRecord* structure) {
  if (db == nullptr || structure == nullptr) return 0;
  auto m = std::unique_ptr<PerceivedMolecule>(new (std::nothrow) PerceivedMolecule);
  if (!m || PerceiveRecord(structure, kWithTypes, m.get()) != 1) return 0;
  UVectorRecord u;
  if (FormUVector(*m, db->set, u) != 1) return 0;
  // Read before the record is written, so it is the record's start. The index stores it in 32
  // bits, hence the upper limit.
  const long position = std::ftell(db->base);
  if (position < 0 || position > INT32_MAX) return 0;
  const int32_t entry[2] = {identifier, static_cast<int32_t>(position)};
  const uint16_t n = static_cast<uint16_t>(u.indexes.size());
  // A record takes 8 + 3n bytes: identifier, two ring counts, n, then n two-byte group indexes and
  // n one-byte counts. Methanol with its two groups takes 14, so a record after it at offset 8
  // would start at 22.
  const bool ok = WriteAll(db->index, entry, sizeof entry) && WriteAll(db->base, &identifier, 4) &&
                  WriteAll(db->base, &u.ringCount, 1) && WriteAll(db->base, &u.ringSystemCount, 1) &&
                  WriteAll(db->base, &n, 2) && WriteAll(db->base, u.indexes.data(), 2u * n) &&
                  WriteAll(db->base, u.counts.data(), n);
  if (!ok) return 0;
  // Totals grow after the writes have succeeded, so they cover the same structures as the record
  // count.
  if (!db->totals.empty()) {
    for (size_t i = 0; i < u.indexes.size(); ++i) db->totals[u.indexes[i]] += u.counts[i];
  }
  ++db->records;
  return 1;
}

// Deletes the writer whatever happens, so the pointer must not be used again. The result is the
// number of records, or 0 if any step failed.
int CloseDatabase(UVectorDatabaseWriter* db) {
  if (db == nullptr) return 0;
  bool weightsOk = true;
  if (!db->totals.empty()) {
    std::FILE* f = std::fopen(db->weightsPath.c_str(), "wbe");
    weightsOk = f != nullptr;
    if (f != nullptr) {
      const int32_t n = GroupCount(db->set);
      weightsOk = WriteAll(f, &n, 4);
      for (int g = 0; g < n && weightsOk; ++g) {
        const int32_t total = db->totals[g];
        // Frequent groups weigh less: a total of 4 gives 0.5 and a total of 100 gives 0.1. A group
        // that did not occur gets 1, which avoids a division by zero.
        const float weight = total == 0 ? 1.0f : 1.0f / static_cast<float>(std::sqrt(static_cast<double>(total)));
        weightsOk = WriteAll(f, &total, 4) && WriteAll(f, &weight, 4);
      }
      // fclose stands first so that it runs even after a failed write; it also reports errors of
      // data still in the buffer.
      weightsOk = std::fclose(f) == 0 && weightsOk;
    }
  }
  const bool countOk = std::fseek(db->base, 0, SEEK_SET) == 0 && WriteAll(db->base, &db->records, 4);
  // The single & evaluates both sides, so the index is closed even if closing the base fails.
  const bool closed = (std::fclose(db->base) == 0) & (std::fclose(db->index) == 0);
  const int records = db->records;
  delete db;
  return weightsOk && countOk && closed ? records : 0;
}

// Reads one record and moves offset past it. On damage offset stays where it was, but out may
// already be changed.
int ReadUVectorRecord(const std::vector<uint8_t>& data, size_t& offset, int groupCount, UVectorRecord& out) {
  // The first test keeps the unsigned subtraction in the second from wrapping round.
  if (offset > data.size() || data.size() - offset < 8) return kDamaged;
  const uint8_t* p = data.data() + offset;
  uint16_t n;
  std::memcpy(&n, p + 6, 2);
  if (n > groupCount || data.size() - offset - 8 < 3u * n) return kDamaged;
  out.identifier = ReadInt32(p);
  out.ringCount = p[4];
  out.ringSystemCount = p[5];
  out.indexes.resize(n);
  out.counts.assign(p + 8 + 2 * n, p + 8 + 3 * n);
  if (n > 0) std::memcpy(out.indexes.data(), p + 8, 2u * n);
  for (uint16_t g : out.indexes) {
    // Callers use these values as subscripts into arrays of groupCount elements, so a bad one has
    // to be stopped here.
    if (g >= groupCount) return kDamaged;
  }
  offset += 8 + 3u * n;
  return 1;
}

// Searches the 8-byte index entries for the run with this identifier, which needs them in
// ascending order of identifier. An absent identifier is a normal answer with count 0; a negative
// search result alone counts as damage.
int FindIdentifier(std::FILE* index, int64_t entries, int32_t identifier, int64_t& first, int64_t& count) {
  int64_t last = -1;
  const int found = FindRecordRun(
      index, 0, 8, entries, [identifier](const uint8_t* entry) { return CompareInt32Key(entry, identifier); }, first,
      last);
  if (found < 0) return kDamaged;
  count = found == 1 ? last - first + 1 : 0;
  return 1;
}

// Fetches one record through the index without loading the base file. An identifier that is absent
// or occurs more than once gives kDamaged, just as an unreadable file does.
int LookUpUVector(int set, const char* basePath, const char* indexPath, int32_t identifier, UVectorRecord& out) {
  const int groups = GroupCount(set);
  File base(std::fopen(basePath, "rbe"));
  File index(std::fopen(indexPath, "rbe"));
  if (!base || !index) return kDamaged;
  int32_t header[2];
  if (std::fread(header, 4, 2, base.get()) != 2 || header[1] != groups) return kDamaged;
  if (std::fseek(index.get(), 0, SEEK_END) != 0) return kDamaged;
  const long indexSize = std::ftell(index.get());
  if (indexSize < 0) return kDamaged;
  int64_t first = 0, count = 0;
  if (FindIdentifier(index.get(), indexSize / 8, identifier, first, count) != 1 || count != 1) return kDamaged;
  int32_t entry[2];
  if (std::fseek(index.get(), static_cast<long>(first * 8), SEEK_SET) != 0 || std::fread(entry, 4, 2, index.get()) != 2)
    return kDamaged;
  // Offsets below 8 would point into the header.
  if (entry[1] < 8 || std::fseek(base.get(), entry[1], SEEK_SET) != 0) return kDamaged;
  // The fixed 8 bytes come first because they hold n, which tells how much more to read. n is
  // checked before it sizes the buffer.
  std::vector<uint8_t> record(8);
  if (std::fread(record.data(), 1, 8, base.get()) != 8) return kDamaged;
  uint16_t n;
  std::memcpy(&n, record.data() + 6, 2);
  if (n > groups) return kDamaged;
  record.resize(8 + 3u * n);
  if (std::fread(record.data() + 8, 1, 3u * n, base.get()) != 3u * n) return kDamaged;
  size_t offset = 0;
  return ReadUVectorRecord(record, offset, groups, out);
}

int ReadWeights(const char* weightsPath, std::vector<float>& out) {
  std::vector<uint8_t> data;
  if (weightsPath == nullptr || !ReadFile(weightsPath, data) || data.size() < 4) return 0;
  const int32_t n = ReadInt32(data.data());
  // Weights are accepted for the 310 standard groups alone, which takes at least 4 + 8 x 310 =
  // 2484 bytes.
  if (n != kStandardGroupCount || data.size() < 4 + 8u * n) return 0;
  out.resize(n);
  // Skips the 4-byte count and then the total in front of each weight: the weight of group 2 is at
  // byte 4 + 16 + 4 = 24.
  for (int g = 0; g < n; ++g) std::memcpy(&out[g], data.data() + 4 + 8 * g + 4, 4);
  return 1;
}

// Compares the weighted query with the records in file order. It returns 1 with hits, and 0 for no
// hits, a stop, weights of the wrong length or a query without weight. After kDamaged, hits may
// hold what was found before the bad record.
int ScanUVectorDatabase(int set, const char* basePath, const char* indexPath, const UVectorRecord& query,
                        const std::vector<float>& weights, const ScanOptions& options, std::vector<Hit>& hits) {
  hits.clear();
  const int groups = GroupCount(set);
  if (weights.size() != static_cast<size_t>(groups)) return 0;
  std::vector<float> q(static_cast<size_t>(groups), 0.0f);
  // Q is the squared length of the weighted query; at 0 there is nothing to compare, and the
  // similarity would divide by zero.
  double Q = 0;
  for (size_t i = 0; i < query.indexes.size(); ++i) {
    const int g = query.indexes[i];
    q[g] = weights[g] * static_cast<float>(query.counts[i]);
    Q += static_cast<double>(q[g]) * q[g];
  }
  if (Q == 0) return 0;
  std::vector<uint8_t> data;
  if (!ReadFile(basePath, data) || data.size() < 8) return kDamaged;
  File index(std::fopen(indexPath, "rbe"));
  if (!index) return kDamaged;
  const int32_t count = ReadInt32(data.data());
  if (count < 0 || ReadInt32(data.data() + 4) != groups) return kDamaged;
  size_t offset = 8;
  UVectorRecord r;
  for (int32_t i = 0; i < count; ++i) {
    // Reports at record 0 and then at every thousandth. A false answer stops the scan and discards
    // the hits so far.
    if (i % 1000 == 0) {
      char text[40];
      std::snprintf(text, sizeof text, "%d structures scanned", i);
      if (!ReportProgress(options.progress, static_cast<uint64_t>(i), static_cast<uint64_t>(count), text)) {
        hits.clear();
        return 0;
      }
    }
    // The record is read before the ring filters, since reading it is what moves offset to the
    // next one.
    if (ReadUVectorRecord(data, offset, groups, r) != 1) return kDamaged;
    if (options.sameRingSystemCount && r.ringSystemCount != static_cast<uint8_t>(query.ringSystemCount)) continue;
    if (options.sameRingCount && r.ringCount != static_cast<uint8_t>(query.ringCount)) continue;
    // Only the record's groups are nonzero in its weighted vector, so the sums run over them.
    double D = 0, L = 0;
    for (size_t e = 0; e < r.indexes.size(); ++e) {
      const int g = r.indexes[e];
      const float v = weights[g] * static_cast<float>(r.counts[e]);
      D += static_cast<double>(q[g]) * v;
      L += static_cast<double>(v) * v;
    }
    // A record without groups has length 0 and no defined cosine, so it is left out.
    if (L <= 0) continue;
    // Stores the squared distance and the cosine. For weighted vectors (3, 4) and (3, 0), Q = 25,
    // L = 9 and D = 9, so the distance is 16 and the similarity 9 / 15 = 0.6.
    hits.push_back({r.identifier, static_cast<float>(Q + L - 2 * D), static_cast<float>(D / std::sqrt(Q * L))});
  }
  return hits.empty() ? 0 : 1;
}

// Mode 0 puts the highest similarity first, any other mode the smallest distance. Positions are
// sorted, not the hits themselves, and hits ends up with at most keep elements.
void SortHits(std::vector<Hit>& hits, int sortMode, size_t keep) {
  // Equal keys keep file order: the scan appends in file order, so the position decides.
  std::vector<uint32_t> order(hits.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  const auto before = [&](uint32_t a, uint32_t b) {
    const Hit& x = hits[a];
    const Hit& y = hits[b];
    if (sortMode == 0 ? x.similarity != y.similarity : x.distance != y.distance)
      return sortMode == 0 ? x.similarity > y.similarity : x.distance < y.distance;
    // partial_sort is not stable, so this comparison is what settles ties.
    return a < b;
  };
  keep = std::min(keep, hits.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), before);
  std::vector<Hit> sorted(keep);
  for (size_t i = 0; i < keep; ++i) sorted[i] = hits[order[i]];
  hits.swap(sorted);
}

}  // namespace yarbel
