#pragma once
// The spectrum record that the client and the search engine exchange: the engine fills it
// when it reads a library spectrum, a hit or an import item, and reads it when a spectrum
// is searched, compared, stored, exported or analysed. The caller zero-fills it and attaches
// the buffers it points to (string list, annotation lines); a record without a buffer simply
// carries none of those texts. Texts are Windows-1252, NUL-terminated within their field.
// Pointer fields are native pointers; every data field keeps its width and order.

#include <cstddef>
#include <cstdint>

#include "common/structure_record.h"

inline constexpr int kEngineMaxPeaks = 800;
inline constexpr int kEngineNameSize = 512;
inline constexpr int kEngineFormulaSize = 24;
inline constexpr int kEngineTextSize = 2048;
inline constexpr int kEngineMaxRelated = 10;
inline constexpr int kEngineMaxRiValues = 3;
inline constexpr int kStringListBufferSize = 4600;     // what callers attach for synonyms
inline constexpr int kAnnotationBufferSize = 140000;
inline constexpr int kAnnotationLineCapacity = 10000;

// Bits of the ID-extension byte (byte 3 of idExtension) that mean the low half of
// idExtension holds the high 16 bits of the ID number.
inline constexpr uint8_t kIdExtensionWideIdBits = 0x01 | 0x04 | 0x10;

#pragma pack(push, 1)

struct EngineRelatedSpectrum {
  int32_t id;
  uint8_t extra;
  int8_t library;
};

struct EngineSpectrumRecord {
  int32_t idLow;               // low 16 bits of the ID number, zero-extended
  int32_t casNumber;
  int32_t registryNumber;
  int32_t nominalMW;
  int32_t extraNumber;
  int32_t idExtension;         // top byte: library-kind bits; low half: high half of the ID
  char name[kEngineNameSize];
  char formula[kEngineFormulaSize];
  int32_t peakCount;
  int32_t peakMz[kEngineMaxPeaks];
  int32_t peakAbundance[kEngineMaxPeaks];
  uint32_t otherDbFlags;
  int32_t locatorId;
  uint8_t locatorExtra;
  int8_t locatorLibrary;
  int32_t structureId;
  int8_t structureSource;
  int8_t structureIndex;
  char* stringList;            // synonyms and "$:" extra fields, NUL-separated
  int32_t stringListSize;
  int32_t stringListCount;
  EngineRelatedSpectrum related[kEngineMaxRelated];
  int32_t relatedCount;        // capacity on the way in, number found on the way out
  int8_t readOption;
  uint8_t reserved7057[3];
  char text[kEngineTextSize];  // contributor or comment
  int32_t textIsContributor;
  StructureRecord structure;
  int8_t ionMode;
  int8_t spareByte1;
  int8_t spareByte2;
  int8_t charge;
  int32_t recordStamp;
  char* annotationBuffer;
  int32_t annotationBufferSize;
  char** annotationLines;
  int32_t annotationLineCapacity;
  int32_t annotationLineCount;
  int32_t reserved17288;
  uint32_t precursorMz;        // packed mass
  char* splitText;
  int32_t splitTextSize;
  int32_t splitTextCount;
  uint32_t exactMass;          // packed mass
  uint8_t riCountByte;         // high nibble: number of RI values
  uint8_t riColumns[kEngineMaxRiValues];
  uint32_t riValues[kEngineMaxRiValues];  // bits 0-13 index, 14-21 deviation, 22-31 count
  uint8_t trailingByte;
};

#pragma pack(pop)

// Every data field sits where the fixed 32-bit layout puts it, moved on only by the growth
// of the pointers before it (none on a 32-bit build).
inline constexpr size_t kRecordPointerGrowth = sizeof(void*) - 4;
static_assert(sizeof(EngineRelatedSpectrum) == 6);
static_assert(offsetof(EngineSpectrumRecord, name) == 24);
static_assert(offsetof(EngineSpectrumRecord, formula) == 536);
static_assert(offsetof(EngineSpectrumRecord, peakCount) == 560);
static_assert(offsetof(EngineSpectrumRecord, peakMz) == 564);
static_assert(offsetof(EngineSpectrumRecord, peakAbundance) == 3764);
static_assert(offsetof(EngineSpectrumRecord, otherDbFlags) == 6964);
static_assert(offsetof(EngineSpectrumRecord, locatorId) == 6968);
static_assert(offsetof(EngineSpectrumRecord, structureId) == 6974);
static_assert(offsetof(EngineSpectrumRecord, stringList) == 6980);
static_assert(offsetof(EngineSpectrumRecord, stringListSize) == 6984 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, stringListCount) == 6988 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, related) == 6992 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, relatedCount) == 7052 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, readOption) == 7056 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, text) == 7060 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, textIsContributor) == 9108 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, structure) == 9112 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, ionMode) == 17260 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, recordStamp) == 17264 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, annotationBuffer) == 17268 + 1 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, annotationBufferSize) == 17272 + 2 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, annotationLines) == 17276 + 2 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, annotationLineCapacity) == 17280 + 3 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, annotationLineCount) == 17284 + 3 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, precursorMz) == 17292 + 3 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, splitText) == 17296 + 3 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, splitTextSize) == 17300 + 4 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, exactMass) == 17308 + 4 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, riCountByte) == 17312 + 4 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, riColumns) == 17313 + 4 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, riValues) == 17316 + 4 * kRecordPointerGrowth);
static_assert(offsetof(EngineSpectrumRecord, trailingByte) == 17328 + 4 * kRecordPointerGrowth);
static_assert(sizeof(EngineSpectrumRecord) == 17329 + 4 * kRecordPointerGrowth);
