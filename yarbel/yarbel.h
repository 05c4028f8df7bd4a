#ifndef YARBEL_YARBEL_H
#define YARBEL_YARBEL_H
/* Yarbel, the structure library: u-vectors (counts of the 310 standard or 525 extended structural groups) of structure
 * drawings, the u-vector database of a library and the structure similarity search over
 * it; the structure hash database and the homolog search over it; retention indices. A plain C interface; Tolvan and the structure-database builder load libyarbel.so.
 * Not re-entrant: calls must not overlap, also not from inside a status procedure.
 *
 * Records that carry pointers keep their field order at the natural layout of the
 * platform; StructureHit holds no pointer and is 16 bytes everywhere. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define YARBEL_EXPORT __attribute__((visibility("default")))
#else
#define YARBEL_EXPORT
#endif

struct StructureRecord;
struct EngineStatus;

/* The status procedure of a search: kind 0 text, 1 cancel query (a nonzero reply cancels),
 * 4 percent; the user value given to the search comes back in the record. */
typedef void (*StructureStatusProc)(struct EngineStatus*);

/* A u-vector: entries 0 .. count-1, ascending group indexes, counts 1 to 127. The arrays
 * belong to the caller and hold GetNumGroups() entries. */
typedef struct UVector {
  int32_t count;
  uint16_t* indexes;
  uint8_t* counts;
} UVector;

typedef struct StructureHit {
  int32_t libraryIndex; /* written as 0; the caller says which library the hit came from */
  int32_t identifier;
  float distance;       /* squared distance of the weighted vectors */
  float similarity;     /* cosine of the weighted vectors, at most 1 */
} StructureHit;

typedef struct SimilarityQuery {
  int32_t reserved;
  int32_t sortMode;            /* 0 larger similarity first, else smaller distance first */
  int32_t hitCapacity;         /* entries of hits; 0 searches nothing */
  int32_t sameRingCount;       /* nonzero: only structures with the query's ring count */
  int32_t sameRingSystemCount; /* nonzero: only structures with the query's ring-system count */
  StructureHit* hits;
} SimilarityQuery;

/* The homolog search: hitCapacity entries of hits, cleared by every search. */
typedef struct HomologQuery {
  int32_t hitCapacity;
  StructureHit* hits;
} HomologQuery;

/* One stationary phase of a retention answer: the caller's array holds 14, in the order of
 * the display names (apiezon, apolan, OV-101, SE-30, SE-54(Sadtler), SE-54 (Dorvelan),
 * squalane, OV-1, OV-1 (Sadtler), OV-17, Carbowax, Carbowax (Sadtler), Carbowax
 * (Dorvelan), CW-1). */
typedef struct RetentionResult {
  int16_t retentionIndex; /* 0 when the phase has no value */
  int16_t uncertainty;    /* of an estimate; 0 for measured values */
  const char* phaseName;  /* a constant string of the library */
} RetentionResult;

typedef struct UVectorDbHandle UVectorDbHandle;
typedef struct HashDbHandle HashDbHandle;

/* Number of groups of the standard set, 310, which every caller uses (set flag 0). */
YARBEL_EXPORT int32_t GetNumGroups(void);

/* The u-vector of a structure, and the names of all groups of the set (30 bytes each: 310
 * slots for set flag 0, the standard set; 525 for any other flag, the extended set). 1; 0
 * when the structure cannot be perceived or typed (nothing is written then); -69 when
 * memory runs out. */
YARBEL_EXPORT int32_t CalculateUVector(int32_t setFlag, const struct StructureRecord* structure, UVector* out,
                                       char* names);

/* Writing a database: create (the weights file is written at close when a path is given),
 * add structures in ascending identifier order, close (the number of records written; 0
 * when the weights file could not be written). */
YARBEL_EXPORT UVectorDbHandle* CreateUDbase(int32_t setFlag, const char* weightsPath, const char* basePath,
                                            const char* indexPath);
YARBEL_EXPORT int32_t AddUvector(UVectorDbHandle* handle, int32_t identifier, const struct StructureRecord* structure);
YARBEL_EXPORT int32_t CloseUDbase(UVectorDbHandle* handle);

/* Record count of a base file; 0 when it cannot be read. */
YARBEL_EXPORT int32_t GetNumberUVectors(const char* basePath);

/* The stored u-vector of one identifier. 1; 0 for missing arguments; -69 when a file
 * cannot be read or is damaged, belongs to another set, or the identifier is not in the
 * index exactly once. */
YARBEL_EXPORT int32_t GetUVectorByID(int32_t setFlag, const char* basePath, const char* indexPath,
                                     int32_t identifier, UVector* out);

/* The 310 group weights of a weights file. 1, else 0 (out untouched). */
YARBEL_EXPORT int32_t GetWeights(const char* weightsPath, float* out);

/* The similarity search: scores the query structure against every stored u-vector and
 * writes the best hits. `userValue` comes back in every status record; it is pointer-sized
 * so that it can carry the caller's progress window. The number of hits written; 0 on failure, cancel or no hit (the
 * hit array is then untouched). */
YARBEL_EXPORT int32_t GetSpaceGroupID(int32_t setFlag, int32_t weightCount, const float* weights,
                                      const char* basePath, const char* indexPath,
                                      const struct StructureRecord* query, StructureStatusProc status,
                                      intptr_t userValue, int32_t percentStart, int32_t percentEnd,
                                      SimilarityQuery* block);

/* The hash database of a library: create both files, add structures, close (sorts the hash
 * file by key; the record count, 0 when the sort failed). AddHashValue gives 1 added, 0 when
 * the structure cannot be perceived or has no key. */
YARBEL_EXPORT HashDbHandle* CreateHDbase(const char* hashPath, const char* eigenvaluePath);
YARBEL_EXPORT int32_t AddHashValue(HashDbHandle* handle, int32_t identifier, const struct StructureRecord* structure);
YARBEL_EXPORT int32_t CloseHDbase(HashDbHandle* handle);

/* Records of a hash file (its size / 12); 0 when it cannot be opened. */
YARBEL_EXPORT int32_t GetNumberHVectors(const char* hashPath);

/* The homolog search over a closed hash database: the library structures that equal the
 * query or one of its variants (a CH2 or a methyl more or less, CH2 for an ether oxygen, NH2
 * for OH, one halogen for another, as "HomologOpts.txt" beside the running program sets
 * them). Hits carry distance 0 and similarity 2. The number of hits written; 0 on failure,
 * cancel or no match. Progress is reported only in the time-bounded second pass. */
YARBEL_EXPORT int32_t GetHomologID(const char* hashPath, const char* eigenvaluePath,
                                   const struct StructureRecord* structure, StructureStatusProc status,
                                   intptr_t userValue, int32_t percentStart, int32_t percentEnd,
                                   HomologQuery* block);

/* Retention indices. A retention folder holds "RtnBase.rtn" (measured values), one
 * "<phase>.rtn" increment file per phase and the reference files "PelunBaseF.txt",
 * "PelunBaseF.bdx", "PelunNameF.txt", "PelunNameF.bdx". */

/* 1 when all 19 files of the folder can be opened, else 0. */
YARBEL_EXPORT int32_t CheckRIFiles(const char* folder);

/* Measured values of a CAS number (digits without hyphens), the mean per phase; the number
 * of phases with values, 0 on failure. The 14 entries are named in every case. */
YARBEL_EXPORT int32_t GetRIByCAS(const char* folder, int32_t cas, RetentionResult* result);

/* Estimates from the structure by group increments; the number of phases estimated. The
 * folder text must end in a separator: the phase file names follow it directly. 0 and the
 * result untouched when the structure cannot be perceived. */
YARBEL_EXPORT int32_t GetRIByStructure(const char* folder, const struct StructureRecord* structure,
                                       RetentionResult* result);

/* The reference lines of a CAS number, each ending in a line feed; null when it has none or
 * on failure. The text belongs to the caller until handed to FreePelunRef. */
YARBEL_EXPORT const char* GetPelunRef(const char* folder, int32_t cas);
YARBEL_EXPORT void FreePelunRef(const char* text);

#ifdef __cplusplus
}
#endif

#endif
