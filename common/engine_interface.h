#pragma once
// The search engine's calling interface: one request block, one entry point.
//
// Every operation fills a zero-filled EngineRequest, writes the command code into `code`
// and calls EngineCall(request, code); 0 is success, anything else an engine error code
// (-305: the hit list is valid but may be incomplete). The engine writes only into the
// fields and caller buffers a command names, never past a capacity the caller gives.
//
// Field names, order and the widths of every data field are fixed; fields that hold a
// pointer or a window handle are native pointers (pointer-sized), so the blocks that carry
// them are not byte-compatible with 32-bit layouts. Blocks without pointers (EngineHit,
// StructureLocator, the selection's data part) keep their exact sizes. Nothing stores these
// blocks in files.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/structure_record.h"

struct EngineConstraintBlock;  // common/engine_constraints.h

// Command codes (the value of `code`).
enum EngineCommand : int32_t {
  ENGINE_END_REGISTRATION = -1,
  ENGINE_FIND_BY_ID = 1,
  ENGINE_LIST_SEQUENTIAL = 2,
  ENGINE_FIND_CAS_ONE_LIBRARY = 3,
  ENGINE_NAMES_PAGE_FROM_TEXT = 5,
  ENGINE_NAMES_PAGE_FROM_POSITION = 6,
  ENGINE_SEARCH_FORMULA = 8,
  ENGINE_SEARCH_MW = 9,
  ENGINE_READ_SPECTRUM = 10,
  ENGINE_ANYPEAKS_RUN = 14,
  ENGINE_ANYPEAKS_END = 15,
  ENGINE_SEARCH_SPECTRUM = 16,
  ENGINE_ANYPEAKS_BEGIN = 17,
  ENGINE_ANYPEAKS_ADD = 18,
  ENGINE_APPLY_CONSTRAINTS = 19,
  ENGINE_SEARCH_SPECTRUM_REFINE = 20,
  ENGINE_WRITE_MSP = 23,
  ENGINE_OPEN = 24,
  ENGINE_CLOSE = 26,
  ENGINE_READ_STRUCTURE = 27,
  ENGINE_ESTIMATE_MW = 32,
  ENGINE_REGISTER_LIBRARIES = 33,
  ENGINE_ADD_SPECTRUM = 34,
  ENGINE_DELETE_SPECTRUM = 35,
  ENGINE_FORMULA_NOMINAL_MW = 36,
  ENGINE_ESTIMATE_MW_FROM_HITS = 38,
  ENGINE_SUBSTRUCTURE_SCORES = 39,
  ENGINE_ESTIMATE_CL_BR = 40,
  ENGINE_WRITE_JCAMP = 42,
  ENGINE_RESOLVE_STRUCTURE = 43,
  ENGINE_FIND_STRUCTURE_BY_CAS = 44,
  ENGINE_WRITE_STRUCTURE = 45,
  ENGINE_COUNT_SPECTRA = 46,
  ENGINE_CREATE_LIBRARY = 47,
  ENGINE_DELETE_LIBRARY = 48,
  ENGINE_UPDATE_STRUCTURE_INDEXES = 49,
  ENGINE_OPEN_MOL_FILE = 50,
  ENGINE_CLOSE_MOL_FILE = 51,
  ENGINE_LOCATE_STRUCTURE = 52,
  ENGINE_LIST_STRUCTURES = 53,
  ENGINE_STRUCTURE_FROM_MOL_PATH = 54,
  ENGINE_GET_STRUCTURE_NAME = 55,
  ENGINE_RESET_STRUCTURE_SOURCE = 56,
  ENGINE_BUILD_NAME_INDEX = 58,
  ENGINE_MAKE_NAME_KEY = 59,
  ENGINE_SCAN_IMPORT_FILE = 61,
  ENGINE_READ_IMPORT_ITEM = 62,
  ENGINE_SELECT_RECORD = 64,
  ENGINE_CONVERT_NAME = 66,
  ENGINE_CHECK_STRUCTURES = 68,
  ENGINE_GET_FIRST_ID = 69,
  ENGINE_GET_LAST_ID = 70,
  ENGINE_PROCESS_STRUCTURE = 71,
  ENGINE_FIND_BY_REGISTRY_NUMBER = 72,
  ENGINE_COMPARE_SPECTRA = 73,
  ENGINE_CHECK_TAGS_TEXT = 75,
  ENGINE_SEARCH_SPECTRUM_SETUP = 78,
  ENGINE_SPLIT_TEXT_FILL = 79,
  ENGINE_SPLIT_TEXT_SIZE = 80,
  ENGINE_CHECK_PEPTIDE_TEXT = 81,
  ENGINE_READ_HIT = 82,
  ENGINE_BUILD_EXACT_MW_INDEX = 86,
  ENGINE_SEARCH_EXACT_MASS = 87,
  ENGINE_MASS_RANGE_OF_TEXT = 88,
  ENGINE_PROCESS_RECORD_B = 89,
  ENGINE_SEARCH_CAS = 90,
  ENGINE_QUERY_LIBRARY_FILES = 91,
  ENGINE_READ_STRUCTURE_PAIR = 92,
  ENGINE_GET_RI_VALUE = 94,
  ENGINE_BUILD_RI_INDEX = 95,
  ENGINE_GET_RECORD_TEXT = 96,
  ENGINE_PROCESS_RECORD_A = 97,
  ENGINE_NORMALIZE_RECORD = 98,
  ENGINE_READ_HIT_FOR_QUERY = 99,
  ENGINE_GET_RECORD_TEXT2 = 100,
  ENGINE_GET_ION_MODE = 101,
  ENGINE_BUILD_ACCURATE_MZ_INDEX = 102,
  ENGINE_MASS_RANGE_OF_MZ_TEXT = 103,
  ENGINE_MASS_RANGE_OF_LOSS_TEXT = 104,
  ENGINE_SEARCH_PRECURSOR = 105,
  ENGINE_BUILD_HYBRID_INDEX = 107,
  ENGINE_BUILD_INCHIKEY_INDEX = 108,
  // The reads of many spectra in a row (the hits of a list): from ENGINE_BEGIN_READS on, each
  // library read keeps its read transaction until ENGINE_END_READS or any command other than
  // a read, so a read does not take and check the library's file lock again. No request
  // field is used.
  ENGINE_BEGIN_READS = 120,
  ENGINE_END_READS = 121,
};

// The text of ENGINE_QUERY_LIBRARY_FILES that asks, instead of which libraries have an index
// file, for each registered library's content stamp: an int32 that changes whenever the
// library changes (a spectrum added, replaced or deleted) and differs between a library and
// one built again in its place; 0 for a position without a library.
inline constexpr const char* kContentStampQuery = "stamp";

// Engine error codes that callers test by value.
inline constexpr int32_t kEngineTooManySimilar = -305;  // hits valid but possibly incomplete
inline constexpr int32_t kEngineStoppedByCancel = -9;   // the status procedure asked to cancel
// An EI search (or the hybrid or neutral-loss search of an EI spectrum) of libraries that
// hold tandem spectra alone, which EI searches leave out: nothing was searched.
inline constexpr int32_t kEngineOnlyTandemSpectra = -15;

// Library kind bytes of a selection.
inline constexpr uint8_t kSelectionKindMain = 1;
inline constexpr uint8_t kSelectionKindUser = 2;
inline constexpr uint8_t kSelectionKindReplicate = 4;
inline constexpr uint8_t kSelectionKindTempStructures = 8;
inline constexpr uint8_t kSelectionKindReadOnly = 16;    // written by the engine at registration
inline constexpr uint8_t kSelectionKindStructureFile = 32;

inline constexpr int kSelectionCapacity = 128;
inline constexpr int kExtraColumnCount = 9;
inline constexpr int kExtraColumnNameSize = 12;
inline constexpr uint8_t kProgressNotSet = 0xFF;

#pragma pack(push, 1)

// One hit: the first six bytes of a spectrum locator.
struct EngineHit {
  int32_t id;
  uint8_t extra;    // set by the engine, carried unchanged
  int8_t library;   // position in the registration
};
static_assert(sizeof(EngineHit) == 6);

struct StructureLocator {
  int32_t id;
  uint8_t source;   // 27, 63 reset sources; 28 user store; 64 ('@') MOL/SD file item; 65 ('A') in the request
  int8_t index;     // library position, or negative for the temporary store
};
static_assert(sizeof(StructureLocator) == 6);

// The libraries of one operation. Registration also passes `paths`: every library folder
// followed by "\r", in Windows-1252, and `extra`: the working folder. The engine addresses
// registered libraries by their 0-based index in that list.
struct LibrarySelection {
  char* paths;
  int32_t positions[kSelectionCapacity];
  uint8_t kinds[kSelectionCapacity];
  uint8_t reserved[4];
  char* extra;
  int32_t count;
};

// What the engine hands to the status procedure while it works.
struct EngineStatus {
  int32_t kind;       // 0 text, 1 cancel query, 4 percent; others are ignored
  char text[123];
  int8_t percent;
  intptr_t userValue; // copy of the request's userValue
  int32_t reply;      // nonzero asks the engine to cancel
};

enum EngineStatusKind : int32_t {
  kEngineStatusText = 0,
  kEngineStatusCancelQuery = 1,
  kEngineStatusPercent = 4,
};

using EngineStatusProc = void (*)(EngineStatus*);

struct EngineSpectrumRecord;
struct EngineAnalysisResult;

struct EngineRequest {
  int32_t code;
  char text[512];
  EngineConstraintBlock* constraints;
  int32_t rangeLow;          // packed masses
  int32_t rangeHigh;
  int32_t peakValue;         // for peak kinds A, D, E: two int16 halves
  uint8_t reserved532[4];
  uint32_t peakKind;         // kind letter in the low 16 bits; 0x10000, 0x20000 mode flags
  int32_t minConditions;
  uint8_t reserved544[4];
  EngineSpectrumRecord* record;
  int32_t searchType;
  int32_t reverse;
  int32_t penalize;
  int32_t presearchOff;
  int32_t targetMW;
  int32_t minAbundance;
  int32_t minMass;           // > 0 absolute, < 0 relative to the molecular weight, 0 none
  int32_t maxMass;
  uint8_t mwEstimated;
  uint8_t tandemFlags;       // 0x01 peptide off, 0x04/0x08/0x20 tolerances in ppm
  uint8_t tandemMode;
  uint8_t riFlags;
  int16_t riWindow;
  int16_t riSlope;
  uint8_t riFlag2;
  uint8_t reserved593[3];
  float precursorTol;        // times 100
  float productTol;          // times 100
  float ignorePrecursorTol;  // times 100
  int32_t precursorMz;       // packed
  uint8_t tandemPresearch;
  uint8_t ignorePrecursor;
  uint8_t presearchFast;
  uint8_t const615;          // 1 in library searches
  uint8_t const616;          // 1
  uint8_t const617[2];       // 0
  uint8_t const619;          // 1
  uint8_t reserved620;
  uint8_t mwPresearchKind;
  uint8_t const622;          // 1
  uint8_t const623[3];       // 0
  uint8_t const626;          // 2
  uint8_t ionMode;
  uint8_t reserved628;
  uint8_t inchiKeyPresearch;
  char inchiKey[28];
  int32_t const658;          // 0
  int32_t result;
  int32_t spectrumId;
  uint8_t spectrumExtra;
  int8_t spectrumLibrary;
  int32_t structureId;
  uint8_t structureSource;
  int8_t structureIndex;
  EngineHit* hits;
  int32_t* values1;
  int32_t searchInfo;
  int32_t* values2;
  int32_t* values3;
  float* extraColumns[kExtraColumnCount];
  char extraColumnNames[kExtraColumnCount][kExtraColumnNameSize];
  int8_t extraColumnKinds[kExtraColumnCount];
  LibrarySelection selection;
  char* textBuffer;
  int32_t bufferSize;
  int32_t slotSize;
  int32_t hitCapacity;
  char* textBuffer2;
  StructureLocator* structureHits;
  int32_t hitCount;
  StructureRecord* structure;
  EngineSpectrumRecord* record2;
  int32_t* intOut;
  int32_t itemCount;
  const char* sourcePath;
  const char* targetPath;
  int32_t combinedCount;
  // Eight bytes from here on are an int32 list position or, for ENGINE_READ_IMPORT_ITEM, the
  // m/z scale minus 1; the peak-search commands write one int32 per condition starting four
  // bytes in (PerConditionCounts).
  union {
    int32_t intValue;
    double realValue;
  } position;
  union {
    intptr_t handle;         // progress window, names edit, ... handed to the status procedure
    int32_t intValue;        // answer of ENGINE_READ_STRUCTURE_PAIR
    double realValue;        // m/z offset of ENGINE_READ_IMPORT_ITEM
  } userValue;
  double relThreshold;
  double absThreshold;
  uint8_t reserved1595[16];
  int32_t option;
  int32_t maxHits;           // -1 when the connection closes
  uint8_t reserved1619[4];
  EngineStatusProc statusProc;
  uint8_t progressFrom;
  uint8_t progressTo;
  EngineAnalysisResult* analysis;
  void* aux;
  int16_t* hitValues16;
  uint8_t reserved1641[4];
};

#pragma pack(pop)

// Every data field sits where the fixed 32-bit layout puts it, moved on only by the growth
// of the pointers before it (none on a 32-bit build).
inline constexpr size_t kPointerGrowth = sizeof(void*) - 4;
static_assert(offsetof(LibrarySelection, positions) == 4 + 1 * kPointerGrowth);
static_assert(offsetof(LibrarySelection, kinds) == 516 + 1 * kPointerGrowth);
static_assert(offsetof(LibrarySelection, extra) == 648 + 1 * kPointerGrowth);
static_assert(offsetof(LibrarySelection, count) == 652 + 2 * kPointerGrowth);
static_assert(sizeof(LibrarySelection) == 656 + 2 * kPointerGrowth);

static_assert(offsetof(EngineStatus, text) == 4);
static_assert(offsetof(EngineStatus, percent) == 127);
static_assert(offsetof(EngineStatus, userValue) == 128);
static_assert(offsetof(EngineStatus, reply) == 132 + kPointerGrowth);
static_assert(sizeof(EngineStatus) == 136 + kPointerGrowth);

static_assert(offsetof(EngineRequest, text) == 4);
static_assert(offsetof(EngineRequest, constraints) == 516);
static_assert(offsetof(EngineRequest, rangeLow) == 520 + 1 * kPointerGrowth);
static_assert(offsetof(EngineRequest, peakKind) == 536 + 1 * kPointerGrowth);
static_assert(offsetof(EngineRequest, record) == 548 + 1 * kPointerGrowth);
static_assert(offsetof(EngineRequest, searchType) == 552 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, mwEstimated) == 584 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, riWindow) == 588 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, precursorTol) == 596 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, precursorMz) == 608 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, mwPresearchKind) == 621 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, ionMode) == 627 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, inchiKey) == 630 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, result) == 662 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, spectrumId) == 666 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, spectrumLibrary) == 671 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, structureId) == 672 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, structureIndex) == 677 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, hits) == 678 + 2 * kPointerGrowth);
static_assert(offsetof(EngineRequest, searchInfo) == 686 + 4 * kPointerGrowth);
static_assert(offsetof(EngineRequest, extraColumns) == 698 + 6 * kPointerGrowth);
static_assert(offsetof(EngineRequest, extraColumnNames) == 734 + 15 * kPointerGrowth);
static_assert(offsetof(EngineRequest, extraColumnKinds) == 842 + 15 * kPointerGrowth);
static_assert(offsetof(EngineRequest, selection) == 851 + 15 * kPointerGrowth);
static_assert(offsetof(EngineRequest, textBuffer) == 1507 + 17 * kPointerGrowth);
static_assert(offsetof(EngineRequest, hitCapacity) == 1519 + 18 * kPointerGrowth);
static_assert(offsetof(EngineRequest, hitCount) == 1531 + 20 * kPointerGrowth);
static_assert(offsetof(EngineRequest, itemCount) == 1547 + 23 * kPointerGrowth);
static_assert(offsetof(EngineRequest, combinedCount) == 1559 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, position) == 1563 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, userValue) == 1571 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, relThreshold) == 1579 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, absThreshold) == 1587 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, option) == 1611 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, maxHits) == 1615 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, statusProc) == 1623 + 25 * kPointerGrowth);
static_assert(offsetof(EngineRequest, progressFrom) == 1627 + 26 * kPointerGrowth);
static_assert(offsetof(EngineRequest, progressTo) == 1628 + 26 * kPointerGrowth);
static_assert(offsetof(EngineRequest, analysis) == 1629 + 26 * kPointerGrowth);
static_assert(offsetof(EngineRequest, hitValues16) == 1637 + 28 * kPointerGrowth);
static_assert(sizeof(EngineRequest) == 1645 + 29 * kPointerGrowth);

// An int32 inside a packed block at an address that need not be aligned, read and written
// byte-wise (a plain int32_t* or reference there would be a misaligned access).
class PackedInt32 {
 public:
  explicit PackedInt32(void* at) : at_(static_cast<char*>(at)) {}
  operator int32_t() const {
    int32_t v;
    std::memcpy(&v, at_, sizeof v);
    return v;
  }
  PackedInt32& operator=(int32_t v) {
    std::memcpy(at_, &v, sizeof v);
    return *this;
  }
  PackedInt32& operator=(const PackedInt32& other) { return *this = static_cast<int32_t>(other); }
  PackedInt32(const PackedInt32&) = default;

 private:
  char* at_;
};

class PackedInt32Array {
 public:
  explicit PackedInt32Array(void* at) : at_(static_cast<char*>(at)) {}
  PackedInt32 operator[](int i) const { return PackedInt32(at_ + 4 * i); }

 private:
  char* at_;
};

// int32 answers of the peak-search commands: one per condition, from four bytes into
// `position`; room for kMaxPerConditionCounts conditions.
inline constexpr int kMaxPerConditionCounts = 11;
static_assert(offsetof(EngineRequest, option) - (offsetof(EngineRequest, position) + 4) ==
              kMaxPerConditionCounts * sizeof(int32_t));
inline PackedInt32Array PerConditionCounts(EngineRequest& r) {
  return PackedInt32Array(reinterpret_cast<char*>(&r) + offsetof(EngineRequest, position) + 4);
}
// The int32 answer that several commands leave four bytes into `position` (offset 1567 of the
// fixed layout).
inline PackedInt32 PositionAnswer(EngineRequest& r) { return PerConditionCounts(r)[0]; }

// The result block of the analysis commands (zero-filled by the caller).
#pragma pack(push, 1)
struct EngineAnalysisResult {
  int32_t chlorineCount;
  int32_t bromineCount;
  int32_t lineCount;
  char lines[9][70];               // explanation lines
  uint8_t reserved642[2];
  int32_t probability;             // percent
  int32_t reserved648;
  int32_t chlorineProbability;     // negative: not given
  int32_t bromineProbability;
  int32_t mwCandidates[5];
  int32_t mwScores[5];
  uint8_t reserved700[24];
  int32_t substructureValues[541];
  uint8_t reserved2888[5052 - 724 - 541 * 4];
};
#pragma pack(pop)
static_assert(offsetof(EngineAnalysisResult, probability) == 644);
static_assert(offsetof(EngineAnalysisResult, chlorineProbability) == 652);
static_assert(offsetof(EngineAnalysisResult, mwCandidates) == 660);
static_assert(offsetof(EngineAnalysisResult, mwScores) == 680);
static_assert(offsetof(EngineAnalysisResult, substructureValues) == 724);
static_assert(sizeof(EngineAnalysisResult) == 5052);

#define TOLVAN32_API __attribute__((visibility("default")))

extern "C" {
// Runs one command. `request->code` must equal `code`. Returns 0 or an engine error code.
TOLVAN32_API int32_t EngineCall(EngineRequest* request, int32_t code);
// The value of a packed mass (same rules as the client's UnpackMass).
TOLVAN32_API double UnpackEngineMass(int32_t packed);
}

// A command whose request holds nothing but its code (open, close).
inline int32_t EngineCallCodeOnly(int32_t code) {
  EngineRequest request;
  std::memset(&request, 0, sizeof request);
  request.code = code;
  return EngineCall(&request, code);
}
