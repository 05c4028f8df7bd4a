// Keys, eigenvalue records and the hash database files.

#include "yarbel/structure_hash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "yarbel/eigenvalues.h"
#include "yarbel/sorted_file.h"
#include "yarbel/uvector_database.h"

namespace yarbel {
namespace {

// The largest sum that still gives a key below 2^32 with the factor below.
constexpr double kLargestSum = 61356.67555520475;
constexpr double kKeyFactor = 70000.0001;

// Leaves the position at the end of the file, so a caller that reads afterwards has to seek back
// first, as SortHashFile does.
bool FileSize(std::FILE* f, int64_t& size) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long s = std::ftell(f);
  size = s;
  return s >= 0;
}

}  // namespace

uint32_t ElementWeight(const PerceivedAtom& atom) {
  const int row = atom.element;
  if (row >= kElementRows) return 0;
  const char* symbol = kElementTable[row].symbol;
  if (row == 0) return 65;  // H
  if (std::strcmp(symbol, "S") == 0 || std::strcmp(symbol, "?") == 0 || std::strcmp(symbol, ".") == 0) return 0;
  return 64u + static_cast<uint32_t>(row);
}

// The diagonal holds an atom's own weight, a bonded pair the sum of both weights, other pairs 0;
// bond orders are not read here. An atom of element weight 69 with one neighbour and three
// hydrogens weighs 69 + 19 + 93 = 181.
void BuildWeightedAtomMatrix(const PerceivedMolecule& m, std::vector<double>& matrix) {
  const size_t n = static_cast<size_t>(m.atomCount);
  matrix.assign(n * n, 0.0);
  std::vector<uint32_t> own(n);
  for (size_t i = 0; i < n; ++i) {
    const PerceivedAtom& a = m.atoms[i];
    own[i] = ElementWeight(a) + 19u * static_cast<uint32_t>(a.neighbourCount) + 31u * static_cast<uint32_t>(a.hydrogens);
  }
  for (size_t i = 0; i < n; ++i) {
    matrix[i * n + i] = own[i];
    const PerceivedAtom& a = m.atoms[i];
    for (int k = 0; k < a.neighbourCount; ++k) {
      const size_t j = a.neighbours[k];
      if (j < n) matrix[i * n + j] = static_cast<double>(own[i] + own[j]);
    }
  }
}

// The first two values count twice, so the key depends on the list being in ascending order.
// Absolute values keep negative eigenvalues from cancelling positive ones. For -1, 0.5 and 2 the
// sum is 1 + 0.5 + 3.5 = 5 and the key floor(350000.0005 + 0.5) = 350000.
int HashKeyFromEigenvalues(const std::vector<double>& eigenvalues, uint32_t& key) {
  if (eigenvalues.empty()) return kDamaged;
  long double sum = std::fabs(static_cast<long double>(eigenvalues[0]));
  if (eigenvalues.size() > 1) sum += std::fabs(static_cast<long double>(eigenvalues[1]));
  for (double v : eigenvalues) sum += std::fabs(static_cast<long double>(v));
  // A sum at the limit gives 4294967295, the largest uint32_t; beyond it the value would not fit
  // the cast.
  if (sum > kLargestSum) return kDamaged;
  key = static_cast<uint32_t>(std::floor(sum * static_cast<long double>(kKeyFactor) + 0.5L));
  return 1;
}

int ComputeStructureHash(PerceivedMolecule& m, std::vector<double>& eigenvalues, HashRecord& record) {
  record.identifier = m.identifier;
  m.hashKey = 0;
  eigenvalues.clear();
  try {
    std::vector<double> matrix;
    BuildWeightedAtomMatrix(m, matrix);
    const int solved = SymmetricEigenvalues(m.atomCount, matrix.data(), eigenvalues);
    if (solved == -69) return -69;
    if (solved != 1) return -2;
    uint32_t key = 0;
    // An empty eigenvalue list ends here too, as -1. The solver's list is dropped so that no
    // eigenvalues are left without a key.
    if (HashKeyFromEigenvalues(eigenvalues, key) != 1) {
      eigenvalues.clear();
      return -1;
    }
    record.key = key;
    m.hashKey = key;
    return 1;
  } catch (const std::bad_alloc&) {
    eigenvalues.clear();
    return -69;
  }
}

// A record of n values takes 4 + 8n bytes, 28 for three. The position is taken at the end of the
// file each time, so bytes left by a failed write do not falsify the next offset.
int64_t WriteEigenvalueRecord(const std::vector<double>& eigenvalues, std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long position = std::ftell(file);
  if (position < 0) return -1;
  const int32_t n = static_cast<int32_t>(eigenvalues.size());
  if (std::fwrite(&n, 4, 1, file) != 1) return -1;
  if (n > 0 && std::fwrite(eigenvalues.data(), 8, eigenvalues.size(), file) != eigenvalues.size()) return -1;
  return position;
}

int ReadEigenvalueRecord(std::FILE* file, int64_t fileSize, int64_t offset, std::vector<double>& out) {
  int32_t n = 0;
  if (offset < 0 || offset + 4 > fileSize || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fread(&n, 4, 1, file) != 1)
    return kDamaged;
  // The count is checked before the resize, so a damaged one cannot ask for a huge buffer. At
  // offset 100 three values need a file of at least 100 + 4 + 24 = 128 bytes.
  if (n < 1 || n > kMaxAtoms || offset + 4 + 8 * static_cast<int64_t>(n) > fileSize) return kDamaged;
  out.resize(static_cast<size_t>(n));
  if (std::fread(out.data(), 8, out.size(), file) != out.size()) return kDamaged;
  return 1;
}

// An index past the end shows up as a short read. The fields lie at bytes 0, 4 and 8, the layout
// AddHashStructure writes.
int ReadHashRecord(std::FILE* file, int64_t index, HashRecord& out) {
  uint8_t bytes[kHashRecordSize];
  if (std::fseek(file, static_cast<long>(index * kHashRecordSize), SEEK_SET) != 0 ||
      std::fread(bytes, 1, kHashRecordSize, file) != kHashRecordSize)
    return kDamaged;
  std::memcpy(&out.key, bytes, 4);
  std::memcpy(&out.identifier, bytes + 4, 4);
  std::memcpy(&out.offset, bytes + 8, 4);
  return 1;
}

int FindKeyRun(std::FILE* file, int64_t records, uint32_t key, int64_t& first, int64_t& last) {
  // Compares unsigned like SortHashFile; a signed comparison would expect keys from 2^31 up before
  // the small ones and miss records.
  const auto compare = [key](const uint8_t* record) {
    uint32_t k;
    std::memcpy(&k, record, 4);
    return k < key ? -1 : k > key ? 1 : 0;
  };
  return FindRecordRun(file, 0, kHashRecordSize, records, compare, first, last);
}

// Reads the whole file, sorts pairs of key and old index, then copies the records in that order
// into a second buffer. Keys 9, 4, 9 give the old indexes 1, 0, 2. The size does not change, so
// writing from the start leaves no old bytes behind.
int SortHashFile(const char* path) {
  std::FILE* f = std::fopen(path, "r+be");
  if (f == nullptr) return kDamaged;
  int64_t size = 0;
  bool ok = FileSize(f, size) && size % kHashRecordSize == 0 && std::fseek(f, 0, SEEK_SET) == 0;
  try {
    std::vector<uint8_t> bytes(ok ? static_cast<size_t>(size) : 0);
    ok = ok && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // An empty file is sorted as it stands (and its empty buffer has no address to write from).
    if (ok && !bytes.empty()) {
      const size_t count = bytes.size() / kHashRecordSize;
      std::vector<std::pair<uint32_t, size_t>> order(count);
      for (size_t i = 0; i < count; ++i) {
        std::memcpy(&order[i].first, bytes.data() + i * kHashRecordSize, 4);
        order[i].second = i;
      }
      std::stable_sort(order.begin(), order.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<uint8_t> sorted(bytes.size());
      for (size_t i = 0; i < count; ++i) {
        std::memcpy(sorted.data() + i * kHashRecordSize, bytes.data() + order[i].second * kHashRecordSize,
                    kHashRecordSize);
      }
      ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(sorted.data(), 1, sorted.size(), f) == sorted.size();
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // fclose stands first so that it runs even after a failure; its result counts because buffered
  // bytes may reach the file only then.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : kDamaged;
}

HashDatabaseWriter* CreateHashDatabase(const char* hashPath, const char* eigenvaluePath) {
  if (hashPath == nullptr || eigenvaluePath == nullptr) return nullptr;
  auto* db = new (std::nothrow) HashDatabaseWriter;
  if (db == nullptr) return nullptr;
  try {
    // The path is kept because CloseHashDatabase needs it to sort and count the file by name.
    db->hashPath = hashPath;
  } catch (const std::bad_alloc&) {
    delete db;
    return nullptr;
  }
  db->hash = std::fopen(hashPath, "wbe");
  db->eigenvalues = std::fopen(eigenvaluePath, "wbe");
  if (db->hash == nullptr || db->eigenvalues == nullptr) {
    if (db->hash) std::fclose(db->hash);
    if (db->eigenvalues) std::fclose(db->eigenvalues);
    delete db;
    return nullptr;
  }
  return db;
}

int AddHashStructure(HashDatabaseWriter* db, int32_t identifier, const StructureRecord* structure) {
  if (db == nullptr || structure == nullptr) return 0;
  auto m = std::unique_ptr<PerceivedMolecule>(new (std::nothrow) PerceivedMolecule);
  if (!m || PerceiveRecord(structure, kPlainAtoms, m.get()) != 1) return 0;
  m->identifier = identifier;
  std::vector<double> eigenvalues;
  HashRecord record;
  if (ComputeStructureHash(*m, eigenvalues, record) != 1) return 0;
  // The eigenvalues go first because the hash record carries their offset. If a later step fails,
  // they stay in their file with no hash record pointing to them.
  const int64_t offset = WriteEigenvalueRecord(eigenvalues, db->eigenvalues);
  // The offset field is a signed 32-bit number, so positions above 2147483647 are refused.
  if (offset < 0 || offset > INT32_MAX) return 0;
  record.offset = static_cast<int32_t>(offset);
  uint8_t bytes[kHashRecordSize];
  std::memcpy(bytes, &record.key, 4);
  std::memcpy(bytes + 4, &record.identifier, 4);
  std::memcpy(bytes + 8, &record.offset, 4);
  return std::fwrite(bytes, 1, kHashRecordSize, db->hash) == kHashRecordSize ? 1 : 0;
}

// The hash file has to be closed before SortHashFile opens it again, or records still in the
// buffer would be missing from the sort. Both files are closed and the writer is deleted whatever
// fails, so db must not be used afterwards. A failed close of the eigenvalue file also makes the
// result 0.
int CloseHashDatabase(HashDatabaseWriter* db) {
  if (db == nullptr) return 0;
  const bool closed = std::fclose(db->hash) == 0;
  const bool sorted = closed && SortHashFile(db->hashPath.c_str()) == 1;
  const uint32_t count = sorted ? CountHashRecords(db->hashPath.c_str()) : 0;
  const bool eigenvaluesClosed = std::fclose(db->eigenvalues) == 0;
  delete db;
  return sorted && eigenvaluesClosed ? static_cast<int>(count) : 0;
}

uint32_t CountHashRecords(const char* hashPath) {
  if (hashPath == nullptr) return 0;
  std::FILE* f = std::fopen(hashPath, "rbe");
  if (f == nullptr) return 0;
  int64_t size = 0;
  const bool ok = FileSize(f, size);
  std::fclose(f);
  return ok ? static_cast<uint32_t>(static_cast<uint64_t>(size) / kHashRecordSize) : 0;
}

}  // namespace yarbel
