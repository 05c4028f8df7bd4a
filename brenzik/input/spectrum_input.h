#pragma once
// Brenzik's spectrum and structure input: the records the file and clipboard readers fill,
// the line source they read from and the dispatch that tries the formats in turn. The
// formats themselves are read by the shared readers of common/formats; this module turns
// their items into Brenzik's records. Plain functions over caller-owned records, integer
// results, no exceptions and no messages to the user (why a read failed is kept in the
// source for logs and tests).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/structure_record.h"

namespace brenzik {

inline constexpr int kTextRecordMaxPeaks = 800;
inline constexpr int kReadRecordMaxPeaks = 2000;

// The record handed to the document and written to the MSP archive. It never leaves the
// program as bytes (the archive is text), so its fields keep their natural alignment.
struct SpectrumTextRecord {
  int32_t casNumber;         // digits of the CAS number as one integer, 0 = none
  int32_t registryNumber;    // 0 = none
  double molecularWeight;    // 0 when not given
  char name[512];
  char formula[24];
  int32_t peakCount;         // at most 800
  double mz[kTextRecordMaxPeaks];
  double abundance[kTextRecordMaxPeaks];
  char contributor[256];
  char comment[256];
  int32_t databaseId;
  // A tandem spectrum's precursor ion: its m/z (0 = none), its type ("[M+H]+", empty when
  // not given) and its polarity ('P', 'N' or 0).
  double precursorMz;
  char precursorType[24];
  char ionMode;
};

// The readers' working record, large enough that no reader drops data while it parses.
struct SpectrumReadRecord {
  int32_t identifier;
  int32_t casNumber;
  int32_t registryNumber;
  double molecularWeight;
  char nameList[10000];      // entries separated by " $$ ": the name, then the synonyms
  char formula[40];
  uint32_t peakCount;        // at most 2000
  int32_t declaredPeakCount;
  double mz[kReadRecordMaxPeaks];
  double abundance[kReadRecordMaxPeaks];
  int32_t synonymCount;
  int32_t nameCount;
  int32_t entryCount;
  char contributor[512];
  char comment[512];
  int32_t databaseId;        // a DB# field's number; 0 when none
  double precursorMz;
  char precursorType[24];
  char ionMode;
};

struct LineSourceReaders;

// Where a reader takes its lines from: a text file, or a list of strings (clipboard lines,
// one string per line, not owned). Both are read through the shared line source, so
// encodings, NUL bytes and overlong lines are handled the same way for either.
struct LineSource {
  std::filesystem::path file;                   // the file, when reading one
  const std::vector<std::string>* lines = nullptr;  // the list, when reading one
  uint64_t offset = 0;                          // byte offset of the next record (a read moves it on)
  int64_t lineNumber = 1;                       // its 1-based line number
  std::string problem;                          // why the last read failed ("line 12: ...")
  // The format readers opened on the source, kept so that reading its records in turn
  // does not reopen the file for each one.
  std::shared_ptr<LineSourceReaders> readers;
};
struct SourcePosition {
  uint64_t offset = 0;
  int64_t lineNumber = 1;
};
SourcePosition SaveSourcePosition(const LineSource* source);
void RestoreSourcePosition(LineSource* source, SourcePosition position);

// Spectrum text kinds of ReadSpectrumText.
enum SpectrumTextKind { kTextAny = 0, kTextMsp = 1, kTextScan = 2, kTextCardImage = 3, kTextJcamp = 4 };
// Record kinds of ReadRecordSequence.
enum RecordKind { kRecordNone = 0, kRecordSdWithStructure = 1, kRecordSpectrumText = 2, kRecordMolOnly = 3 };

// Reads a file by its extension into either output (each may be null); 0 when a record was
// read. Both given outputs are overwritten, with empty records after a failure.
int ReadSpectrumOrStructureFile(SpectrumTextRecord* text, StructureRecord* structure,
                                const std::filesystem::path& path);
int ReadFileByExtension(SpectrumReadRecord* record, StructureRecord* structure, const std::filesystem::path& path);
// Tries the three kinds in order from the source's position; 0 after the first success,
// -1 when the source is neither a file nor a list, else the status of the last attempt.
int ReadRecordSequence(SpectrumReadRecord* record, StructureRecord* structure, const int kinds[3], LineSource* source);
// Reads one spectrum text record; the kind read, or 0. Kind 0 tries MSP, card image,
// JCAMP-DX and "Scan" text in this order, each from the same start.
int ReadSpectrumText(LineSource* source, SpectrumReadRecord* record, int kind);

int ReadMspRecord(LineSource* source, SpectrumReadRecord* record);
int ReadJcampDx(LineSource* source, SpectrumReadRecord* record);
int ReadScanText(LineSource* source, SpectrumReadRecord* record);
int ReadCardImageSpectrum(LineSource* source, SpectrumReadRecord* record);
// Statuses of the SD and MOL readers besides those of the MOL grammar (11..63, 19 for a
// record that begins with its "<MASS SPECTRUM>" item; common/formats/molfile_grammar.h):
// 70 + the structure building's code (mol_structure.h), 92 + the data items' status
// (93 a line too long, 95 an unexpected line or an item that cannot be read, 97 only empty
// lines; common/formats/sdf_reader.h), and nothing read.
inline constexpr int kStructureStatusBase = 70;
inline constexpr int kItemStatusBase = 92;
inline constexpr int kNothingRead = -9999;

// An SD record (MOL block, data items, "$$$$"): 0 when read, else its status. A record
// without a MOL block (status 19 of the grammar) or with a molecule too large for the
// structure record (72..74) is read with an empty structure. The data items fill `record`;
// a "<MASS SPECTRUM>" item that holds a readable spectrum text replaces them all.
int ReadSdRecordWithStructure(LineSource* source, StructureRecord* structure, SpectrumReadRecord* record);
// A MOL block alone (the rest of its SD record skipped, lines of at most 80 characters): 0
// when read, else its status.
int ReadMolThenSkipRecord(LineSource* source, StructureRecord* structure);

void ToSpectrumTextRecord(SpectrumTextRecord* out, const SpectrumReadRecord* in);
void ResetReadRecord(SpectrumReadRecord* record);

// An abundance on the scale whose largest is 999, given the largest of its spectrum: the
// largest itself becomes exactly 999, and a spectrum already on that scale keeps every
// value bit for bit, so that reading a written spectrum again moves nothing. The largest
// must be above 0.
double ScaleAbundanceTo999(double abundance, double largest);

// Peaks as (m/z, abundance) pairs: drops pairs without positive m/z or abundance, scales to
// a largest abundance of 999, sorts by m/z, merges equal m/z values (the larger abundance
// stays) and keeps the 2000 most abundant. The new count.
int NormalizePeakList(double (*peaks)[2], int count);

// Copies `src` (up to its NUL or `size` bytes) into the field `dest` of `size` bytes, cut as
// platform::CutUtf8Field cuts it to size - 1 bytes, the rest NUL. 0 for a null pointer or
// size.
int CopyBoundedText(char* dest, const char* src, size_t size);
size_t AppendBoundedText(char* buffer, const char* text, size_t size, size_t textLength);
// Copies a structure and perceives its rings (centres and ring bonds written into `dest`).
void CopyStructureRecord(StructureRecord* dest, const StructureRecord* src);
long DigitsToNumber(char* text);

}  // namespace brenzik
