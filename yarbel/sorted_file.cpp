/*
 * Finds the run of records with a wanted key by two bisections, reading one record at each step.
 * The first search gives the start of the run, the second goes on from there to the first record
 * above it. The file must be sorted in the order the caller's comparison uses.
 */
#include "yarbel/sorted_file.h"

#include <cstring>
#include <vector>

namespace yarbel {

int FindRecordRun(std::FILE* file, int64_t headerBytes, int recordSize, int64_t records,
                  const std::function<int(const uint8_t*)>& compare, int64_t& first, int64_t& last) {
  std::vector<uint8_t> record(static_cast<size_t>(recordSize));
  int failed = 0;
  const auto compareAt = [&](int64_t i) {
    if (std::fseek(file, static_cast<long>(headerBytes + i * recordSize), SEEK_SET) != 0 ||
        std::fread(record.data(), 1, record.size(), file) != record.size()) {
      failed = 1;
      // This value is not used as a match: `failed` ends both loops and gives -69.
      return 0;
    }
    return compare(record.data());
  };
  int64_t lo = 0, hi = records;  // first record not below the key
  while (lo < hi && !failed) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (compareAt(mid) < 0) lo = mid + 1;
    else hi = mid;
  }
  const int64_t start = lo;
  hi = records;  // first record above it
  while (lo < hi && !failed) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (compareAt(mid) <= 0) lo = mid + 1;
    else hi = mid;
  }
  if (failed) return -69;
  if (lo == start) return 0;
  first = start;
  last = lo - 1;
  return 1;
}

int CompareInt32Key(const uint8_t* record, int32_t wanted) {
  int32_t key;
  std::memcpy(&key, record, 4);
  // Compares instead of subtracting, which could overflow.
  return key < wanted ? -1 : key > wanted ? 1 : 0;
}

}  // namespace yarbel
