#pragma once
// The structure hash: a 32-bit key from the eigenvalues of a weighted atom matrix, the same
// for every numbering of the atoms; and the hash database of a library, a file of 12-byte
// records (key, identifier, eigenvalue offset) sorted by key at close, beside a file of the
// eigenvalue lists.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "yarbel/molecule.h"

namespace yarbel {

struct HashRecord {
  uint32_t key = 0;
  int32_t identifier = 0;
  int32_t offset = 0;  // of the structure's eigenvalue record in the eigenvalue file
};
inline constexpr int kHashRecordSize = 12;

// 64 plus the element's row; H 65, S 0, the rows "?" and "." 0.
uint32_t ElementWeight(const PerceivedAtom& atom);

// The n x n weighted atom matrix, row after row.
void BuildWeightedAtomMatrix(const PerceivedMolecule& m, std::vector<double>& matrix);

// 1 with the key of ascending eigenvalues; -69 when their sum is too large for a key.
int HashKeyFromEigenvalues(const std::vector<double>& eigenvalues, uint32_t& key);

// The key and the ascending eigenvalues of a molecule: 1; -1 no key (sum too large); -2 the
// eigenvalues did not converge; -69 memory. The record takes the molecule's identifier and
// the key, which also goes into the molecule (0 on failure, eigenvalues then empty).
int ComputeStructureHash(PerceivedMolecule& m, std::vector<double>& eigenvalues, HashRecord& record);

// Appends an eigenvalue record (int32 n, n doubles); its file offset, or -1.
int64_t WriteEigenvalueRecord(const std::vector<double>& eigenvalues, std::FILE* file);

// The eigenvalue record at `offset`: 1, or -69 when it cannot be read, names fewer than 1 or
// more than 155 values, or reaches beyond the end of the file (`fileSize` bytes).
int ReadEigenvalueRecord(std::FILE* file, int64_t fileSize, int64_t offset, std::vector<double>& out);

// Sorts the records of a hash file by unsigned key (equal keys keep their order). 1 or -69.
int SortHashFile(const char* path);

// The records with `key` in a sorted hash file of `records` records: 1 with the first and
// last index, 0 not found, -69 a read failed.
int FindKeyRun(std::FILE* file, int64_t records, uint32_t key, int64_t& first, int64_t& last);
int ReadHashRecord(std::FILE* file, int64_t index, HashRecord& out);

struct HashDatabaseWriter {
  std::string hashPath;
  std::FILE* hash = nullptr;
  std::FILE* eigenvalues = nullptr;
};

// Null when a path is missing or a file cannot be created.
HashDatabaseWriter* CreateHashDatabase(const char* hashPath, const char* eigenvaluePath);
// 1 added; 0 when the structure cannot be perceived or hashed or a write failed.
int AddHashStructure(HashDatabaseWriter* db, int32_t identifier, const StructureRecord* structure);
// Sorts the hash file and closes both; the record count, 0 when the sort failed.
int CloseHashDatabase(HashDatabaseWriter* db);
// Size of a hash file / 12; 0 when it cannot be opened.
uint32_t CountHashRecords(const char* hashPath);

}  // namespace yarbel
