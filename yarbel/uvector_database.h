#pragma once
// The u-vector database of a library: the base file (header, then one record per
// structure), the identifier index and the group weights; lookups and the similarity
// search over it. Every count and index read from a file is checked before use.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "yarbel/status_report.h"
#include "yarbel/uvector.h"

namespace yarbel {

inline constexpr int kDamaged = -69;

struct UVectorDatabaseWriter {
  std::string weightsPath, basePath, indexPath;
  std::FILE* base = nullptr;
  std::FILE* index = nullptr;
  int32_t records = 0;
  bool failed = false;
  std::vector<int32_t> totals;  // per group, when a weights path was given
  int set = 0;                  // the group set: 0 standard, any other extended
};

// Null when a file cannot be created.
UVectorDatabaseWriter* CreateDatabase(int set, const char* weightsPath, const char* basePath, const char* indexPath);
// 1 added, 0 not (perception, typing or a write failed).
int AddStructure(UVectorDatabaseWriter* db, int32_t identifier, const StructureRecord* structure);
// Record count; 0 when the weights file could not be written.
int CloseDatabase(UVectorDatabaseWriter* db);

// Reads one record from `data` at `offset` (advanced past it). 1, or -69 when it does not
// fit in the data or names more groups, or a group beyond, the set's `groupCount`.
int ReadUVectorRecord(const std::vector<uint8_t>& data, size_t& offset, int groupCount, UVectorRecord& out);

// The index entry run of `identifier`: first entry and count (lower and upper bound).
int FindIdentifier(std::FILE* index, int64_t entries, int32_t identifier, int64_t& first, int64_t& count);

// The base file must be one of `set`'s group count (-69 otherwise).
int LookUpUVector(int set, const char* basePath, const char* indexPath, int32_t identifier, UVectorRecord& out);
int ReadWeights(const char* weightsPath, std::vector<float>& out);

struct Hit {
  int32_t identifier;
  float distance;
  float similarity;
};

struct ScanOptions {
  bool sameRingCount = false;
  bool sameRingSystemCount = false;
  StatusTarget progress;
};

// Scores `query` against every record of the base file, whose group count must be that of
// `set`. 1 with hits, 0 (no hit, cancel, empty query, wrong weight count), -69 (a file
// unreadable or damaged, or of the other set).
int ScanUVectorDatabase(int set, const char* basePath, const char* indexPath, const UVectorRecord& query,
                        const std::vector<float>& weights, const ScanOptions& options, std::vector<Hit>& hits);

// Keeps the first `keep` hits in order: larger similarity first (mode 0), else smaller
// distance first; equal keys in file order.
void SortHits(std::vector<Hit>& hits, int sortMode, size_t keep);

}  // namespace yarbel
