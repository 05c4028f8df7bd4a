// The exported C functions. Every export checks its arguments and lets no exception out;
// failures come back as the results the header gives.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/structure_record.h"
#include "yarbel/homolog.h"
#include "yarbel/retention.h"
#include "yarbel/structure_hash.h"
#include "yarbel/uvector_database.h"
#include "yarbel/yarbel.h"

// Puts a C interface over the database, hash, homolog and retention code. Each writer lives behind
// a small handle that a Create function allocates, an Add function uses and a Close function
// destroys together with the writer, so a handle must not be used after Close. The query functions
// keep no state between calls: they take file paths, build their working data and copy the result
// into memory the caller supplies. Most of them turn an allocation failure into a result code,
// because an exception must not cross into C.
struct UVectorDbHandle {
  yarbel::UVectorDatabaseWriter* writer;
};

struct HashDbHandle {
  yarbel::HashDatabaseWriter* writer;
};

namespace {

using namespace yarbel;

// Copies 16-bit group indexes and one-byte counts into the caller's arrays, which must have room
// for all entries of the record. An empty record sets the count to 0 and leaves the arrays alone.
void CopyOut(const UVectorRecord& u, UVector* out) {
  out->count = static_cast<int32_t>(u.indexes.size());
  if (u.indexes.empty()) return;
  std::memcpy(out->indexes, u.indexes.data(), u.indexes.size() * sizeof(uint16_t));
  std::memcpy(out->counts, u.counts.data(), u.counts.size());
}

}  // namespace

extern "C" {

int32_t GetNumGroups(void) { return kStandardGroupCount; }

// Returns 1 on success and 0 for null arguments or a structure that cannot be perceived; other
// results of FormUVector are passed on unchanged, and in those cases neither out nor names is
// written.
int32_t CalculateUVector(int32_t setFlag, const StructureRecord* structure, UVector* out, char* names) {
  if (structure == nullptr || out == nullptr || out->indexes == nullptr || out->counts == nullptr || names == nullptr)
    return 0;
  try {
    auto m = std::make_unique<PerceivedMolecule>();
    if (PerceiveRecord(structure, kWithTypes, m.get()) != 1) return 0;
    UVectorRecord u;
    const int formed = FormUVector(*m, setFlag, u);
    if (formed != 1) return formed;
    CopyOut(u, out);
    for (int g = 0; g < GroupCount(setFlag); ++g) {
      // The caller's buffer needs kGroupNameSlot bytes for each group of the set. Clearing the
      // slot and copying one byte less than its size keeps even a cut name terminated.
      char* slot = names + static_cast<size_t>(g) * kGroupNameSlot;
      std::memset(slot, 0, kGroupNameSlot);
      std::strncpy(slot, GroupName(setFlag, g), kGroupNameSlot - 1);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return kDamaged;
  }
}

UVectorDbHandle* CreateUDbase(int32_t setFlag, const char* weightsPath, const char* basePath, const char* indexPath) {
  try {
    UVectorDatabaseWriter* writer = CreateDatabase(setFlag, weightsPath, basePath, indexPath);
    if (writer == nullptr) return nullptr;
    auto* handle = new (std::nothrow) UVectorDbHandle{writer};
    // Without a handle the caller could not close the writer, so it is closed here.
    if (handle == nullptr) CloseDatabase(writer);
    return handle;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t AddUvector(UVectorDbHandle* handle, int32_t identifier, const StructureRecord* structure) {
  if (handle == nullptr) return 0;
  try {
    return AddStructure(handle->writer, identifier, structure);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t CloseUDbase(UVectorDbHandle* handle) {
  if (handle == nullptr) return 0;
  // The record count must be taken from the writer before the handle that leads to it is deleted.
  const int records = CloseDatabase(handle->writer);
  delete handle;
  return records;
}

int32_t GetNumberUVectors(const char* basePath) {
  if (basePath == nullptr) return 0;
  std::FILE* f = std::fopen(basePath, "rbe");
  if (f == nullptr) return 0;
  int32_t count = 0;
  // The record count is the first four bytes of the file in the machine's byte order; a shorter
  // file counts as 0 records.
  if (std::fread(&count, 4, 1, f) != 1) count = 0;
  std::fclose(f);
  return count;
}

int32_t GetUVectorByID(int32_t setFlag, const char* basePath, const char* indexPath, int32_t identifier, UVector* out) {
  if (basePath == nullptr || indexPath == nullptr || out == nullptr || out->indexes == nullptr ||
      out->counts == nullptr)
    return 0;
  try {
    UVectorRecord u;
    // Results other than 1 go back to the caller as they are, with out unchanged.
    const int result = LookUpUVector(setFlag, basePath, indexPath, identifier, u);
    if (result != 1) return result;
    CopyOut(u, out);
    return 1;
  } catch (const std::bad_alloc&) {
    return kDamaged;
  }
}

int32_t GetWeights(const char* weightsPath, float* out) {
  if (out == nullptr) return 0;
  try {
    std::vector<float> weights;
    if (ReadWeights(weightsPath, weights) != 1) return 0;
    // The number of floats is set by the weights file, so out must hold one for each weight of the
    // set.
    std::memcpy(out, weights.data(), weights.size() * sizeof(float));
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Searches for structures similar to the query and returns the number of hits written, at most the
// block's capacity. The weights must match the group set in number. On a failure before the hits
// are cleared the caller's array keeps its old content.
int32_t GetSpaceGroupID(int32_t setFlag, int32_t weightCount, const float* weights, const char* basePath,
                        const char* indexPath, const StructureRecord* query, StructureStatusProc status,
                        intptr_t userValue, int32_t percentStart, int32_t percentEnd, SimilarityQuery* block) {
  if (weights == nullptr || basePath == nullptr || indexPath == nullptr || query == nullptr || block == nullptr ||
      block->hitCapacity <= 0 || block->hits == nullptr || weightCount != GroupCount(setFlag))
    return 0;
  try {
    auto m = std::make_unique<PerceivedMolecule>();
    if (PerceiveRecord(query, kWithTypes, m.get()) != 1) return 0;
    UVectorRecord u;
    if (FormUVector(*m, setFlag, u) != 1) return 0;
    ScanOptions options;
    options.sameRingCount = block->sameRingCount != 0;
    options.sameRingSystemCount = block->sameRingSystemCount != 0;
    options.progress = StatusTarget{status, userValue, percentStart, percentEnd};
    std::vector<Hit> hits;
    const std::vector<float> table(weights, weights + weightCount);
    if (ScanUVectorDatabase(setFlag, basePath, indexPath, u, table, options, hits) != 1) return 0;
    SortHits(hits, block->sortMode, static_cast<size_t>(block->hitCapacity));
    std::memset(block->hits, 0, sizeof(StructureHit) * static_cast<size_t>(block->hitCapacity));
    // The scan may find more than fits: 500 hits with a capacity of 100 give 100, and 30 hits
    // leave 70 zeroed entries.
    const size_t written = std::min(hits.size(), static_cast<size_t>(block->hitCapacity));
    for (size_t i = 0; i < written; ++i) {
      block->hits[i] = StructureHit{0, hits[i].identifier, hits[i].distance, hits[i].similarity};
    }
    return static_cast<int32_t>(written);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

HashDbHandle* CreateHDbase(const char* hashPath, const char* eigenvaluePath) {
  HashDatabaseWriter* writer = CreateHashDatabase(hashPath, eigenvaluePath);
  if (writer == nullptr) return nullptr;
  auto* handle = new (std::nothrow) HashDbHandle{writer};
  // As in CreateUDbase, the writer is closed when no handle can be allocated for it.
  if (handle == nullptr) CloseHashDatabase(writer);
  return handle;
}

int32_t AddHashValue(HashDbHandle* handle, int32_t identifier, const StructureRecord* structure) {
  if (handle == nullptr) return 0;
  return AddHashStructure(handle->writer, identifier, structure);
}

int32_t CloseHDbase(HashDbHandle* handle) {
  if (handle == nullptr) return 0;
  const int records = CloseHashDatabase(handle->writer);
  delete handle;
  return records;
}

int32_t GetNumberHVectors(const char* hashPath) { return static_cast<int32_t>(CountHashRecords(hashPath)); }

int32_t GetHomologID(const char* hashPath, const char* eigenvaluePath, const StructureRecord* structure,
                     StructureStatusProc status, intptr_t userValue, int32_t percentStart, int32_t percentEnd,
                     HomologQuery* block) {
  if (block == nullptr || block->hitCapacity <= 0 || block->hits == nullptr) return 0;
  // Cleared before the remaining arguments are checked, so a failed search leaves zeroed hits,
  // unlike GetSpaceGroupID.
  std::memset(block->hits, 0, sizeof(StructureHit) * static_cast<size_t>(block->hitCapacity));
  if (hashPath == nullptr || eigenvaluePath == nullptr || structure == nullptr) return 0;
  try {
    HomologSearch search;
    search.progress = StatusTarget{status, userValue, percentStart, percentEnd};
    std::vector<HomologHit> hits;
    if (SearchHomologs(hashPath, eigenvaluePath, structure, search, static_cast<size_t>(block->hitCapacity), hits) != 1)
      return 0;
    // Distance 0 and similarity 2 are fixed values, not computed ones. The loop has no bound of
    // its own and relies on SearchHomologs keeping to the capacity it was given.
    for (size_t i = 0; i < hits.size(); ++i) block->hits[i] = StructureHit{0, hits[i].identifier, 0.0f, 2.0f};
    return static_cast<int32_t>(hits.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t CheckRIFiles(const char* folder) {
  try {
    return CheckRetentionFiles(folder);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t GetRIByCAS(const char* folder, int32_t cas, RetentionResult* result) {
  if (result == nullptr) return 0;
  try {
    return RetentionByCas(folder, cas, result);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t GetRIByStructure(const char* folder, const StructureRecord* structure, RetentionResult* result) {
  if (result == nullptr) return 0;
  try {
    // Negative results are folded into 0, so the caller sees one failure value.
    return std::max(0, RetentionByStructure(folder, structure, result));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Returns a copy the caller owns and must hand to FreePelunRef, or null when there is no text or
// no memory. It comes from malloc to match the free there, and the extra byte carries the
// terminator.
const char* GetPelunRef(const char* folder, int32_t cas) {
  try {
    std::string text;
    if (!ReferenceText(folder, cas, text)) return nullptr;
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreePelunRef(const char* text) { std::free(const_cast<char*>(text)); }

}  // extern "C"
