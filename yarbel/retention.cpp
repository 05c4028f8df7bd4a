// Retention indices: measured values by CAS number, estimates by group increments and the
// reference texts. Every call opens what it reads and closes it again.

#include "yarbel/retention.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "yarbel/sorted_file.h"
#include "yarbel/uvector.h"
#include "yarbel/yarbel.h"

namespace yarbel {

// The position is the phase number stored in "RtnBase.rtn", the slot the place in the caller's
// array: "carbowax" is phase 2 but fills entry 10. Each slot from 0 to 13 occurs once, so no two
// phases share an entry.
const Phase kPhases[kPhaseCount] = {
    {"apiezon", 0}, {"apolan", 1}, {"carbowax", 10}, {"CW1", 13},  {"dorvelcw", 12}, {"dorvelse", 5},  {"ov1", 7},
    {"ov101", 2},   {"ov17", 9},   {"se30", 3},      {"squlan", 6}, {"sdtlOV1", 8},  {"sdtlCW", 11}, {"sdtlSE54", 4}};

const char* const kPhaseNames[kPhaseCount] = {
    "apiezon", "apolan",  "OV-101", "SE-30",    "SE-54(Sadtler)",     "SE-54 (Dorvelan)",    "squalane",
    "OV-1",    "OV-1 (Sadtler)", "OV-17", "Carbowax", "Carbowax (Sadtler)", "Carbowax (Dorvelan)", "CW-1"};

const StandardGroup kRetentionGroups[kRetentionGroupCount] = {
#include "yarbel/retention_groups.inc"
};

namespace {

// Row numbers in kRetentionGroups; they must follow if rows of that table move.
constexpr int kRingMethylene = 30, kRingMethine = 32, kRingQuaternary = 34;
constexpr int kLongestRun = 99;         // measured values of one compound
constexpr int kMostEntries = 50;        // reference entries of one compound
// An increment record holds its row at byte 0, the increment at 28 and the deviation at 36. A name
// index record holds the CAS number at 0 and a text offset at 8; a base index record holds a
// 32-byte key, a block offset at 32 and a line count at 36.
constexpr int kPhaseHeaderBytes = 16, kIncrementBytes = 44, kNameIndexBytes = 12, kBaseIndexBytes = 40;

// Binary mode keeps the stored offsets equal to byte positions, which also means that a carriage
// return stays in the lines read.
File Open(const std::string& path) { return File(std::fopen(path.c_str(), "rbe")); }

bool SizeOf(std::FILE* f, int64_t& size) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  size = std::ftell(f);
  return size >= 0;
}

bool ReadAt(std::FILE* f, int64_t offset, void* data, size_t size) {
  return offset >= 0 && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(data, 1, size, f) == size;
}

// One line from the current position, without its line end; false at the end of the file.
bool ReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // A last line without a line end still counts; only an end of file with nothing read gives
  // false.
  return c != EOF || !line.empty();
}

void DropLineEnds(std::string& line) {
  line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
}

// Cuts the fraction and limits the range before the cast, which is undefined for values that do
// not fit: 1234.9 gives 1234 and 40000 gives 32767.
int16_t ToInt16(double v) {
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

// The reference keys of a compound entry line: "...C<digits><text1>...<text2>...<text3> n
// key1 key2 ...".
std::vector<std::string> EntryKeys(const std::string& line) {
  char first[200], second[32], third[200];
  int count = 0, used = 0;
  std::vector<std::string> keys;
  // The widths leave room for the terminators of the buffers. %n is not counted in the result, so
  // 4 means three texts and the count; `used` then marks where the keys begin.
  if (std::sscanf(line.c_str(), "%*[^C]C%*[^<]<%199[^>]>%*[^<]<%31[^>]>%*[^<]<%199[^>]>%d%n", first, second, third,
                  &count, &used) != 4)
    return keys;
  const char* rest = line.c_str() + used;
  for (int i = 0; i < count; ++i) {
    char key[32];
    int length = 0;
    if (std::sscanf(rest, "%31s%n", key, &length) != 1) break;
    keys.emplace_back(key);
    rest += length;
  }
  return keys;
}

// Lines of a reference block that belong to the compound: "$" lines, lines without a "C",
// and lines whose first "C" is followed by its CAS digits.
bool TakesLine(const std::string& line, int32_t cas) {
  if (!line.empty() && line[0] == '$') return true;
  const size_t c = line.find('C');
  if (c == std::string::npos) return true;
  int64_t number = 0;
  // The bound stops the loop before the next digit could overflow. All digits are read, so
  // "C641751" does not pass for CAS number 64175.
  for (size_t i = c + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && number < INT64_MAX / 20; ++i)
    number = number * 10 + (line[i] - '0');
  return number == cas;
}

// Record count of an index file, bounded by what its size holds.
bool IndexCount(std::FILE* f, int recordBytes, int64_t& count) {
  int64_t size = 0;
  int32_t n = 0;
  if (!SizeOf(f, size) || !ReadAt(f, 0, &n, 4) || n < 0) return false;
  // With 12-byte records a 100-byte file holds (100 - 4) / 12 = 8, so a header that says 10 is cut
  // to 8.
  count = std::min<int64_t>(n, (size - 4) / recordBytes);
  return true;
}

}  // namespace

// An empty folder gives the bare file name, not a path from the root. The folder must not be null.
std::string JoinRetentionPath(const char* folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

// Tests opening only, not contents; each file is closed again before the next is tried.
int CheckRetentionFiles(const char* folder) {
  if (folder == nullptr) return 0;
  std::vector<std::string> names = {"RtnBase.rtn", "PelunBaseF.txt", "PelunBaseF.bdx", "PelunNameF.txt",
                                    "PelunNameF.bdx"};
  for (const Phase& p : kPhases) names.push_back(std::string(p.fileName) + ".rtn");
  for (const std::string& name : names) {
    if (!Open(JoinRetentionPath(folder, name.c_str()))) return 0;
  }
  return 1;
}

void ClearRetentionResult(RetentionResult* result) {
  for (int slot = 0; slot < kPhaseCount; ++slot) result[slot] = RetentionResult{0, 0, kPhaseNames[slot]};
}

// Finds the run of records with the CAS number, sums them by phase and writes the means to the
// phases' slots. Results are cleared first and filled only after the whole run was read, so a
// failure leaves zeros with names.
int RetentionByCas(const char* folder, int32_t cas, RetentionResult* result) {
  ClearRetentionResult(result);
  if (folder == nullptr) return 0;
  File f = Open(JoinRetentionPath(folder, "RtnBase.rtn"));
  int64_t size = 0, first = 0, last = -1;
  if (!f || !SizeOf(f.get(), size)) return 0;
  const auto compare = [cas](const uint8_t* record) { return CompareInt32Key(record, cas); };
  if (FindRecordRun(f.get(), 0, 12, size / 12, compare, first, last) != 1 || last - first + 1 > kLongestRun) return 0;
  int64_t sums[kMeasuredPhases] = {}, counts[kMeasuredPhases] = {};
  for (int64_t i = first; i <= last; ++i) {
    uint8_t record[12];
    if (!ReadAt(f.get(), i * 12, record, 12)) return 0;
    int16_t index, phase;
    std::memcpy(&index, record + 4, 2);
    std::memcpy(&phase, record + 6, 2);
    if (phase < 0 || phase >= kMeasuredPhases) continue;  // outside the format
    sums[phase] += index;
    ++counts[phase];
  }
  int phases = 0;
  for (int p = 0; p < kMeasuredPhases; ++p) {
    if (counts[p] == 0) continue;
    // Integer division drops the fraction: 700 and 703 give 1403 / 2 = 701.
    result[kPhases[p].slot].retentionIndex = static_cast<int16_t>(sums[p] / counts[p]);
    ++phases;
  }
  return phases;
}

// The ring size is the smallest ring through the atom, so ring perception must have run. An atom
// on one of the three ring rows with size 0, in no ring, is turned down too.
bool CountRetentionGroups(const PerceivedMolecule& m, int counts[kRetentionGroupCount]) {
  std::fill(counts, counts + kRetentionGroupCount, 0);
  return MatchGroups(m, kRetentionGroups, kRetentionGroupCount, GroupRingValue::kInAnyRing, [&](int row, int centre) {
    ++counts[row];
    const int size = m.atoms[centre].ringSize;
    if (row == kRingMethylene) return size >= 3 && size <= 26;
    if (row == kRingMethine || row == kRingQuaternary) return size >= 3 && size <= 15;
    return true;
  });
}

// Adds count times increment over the records and combines the deviations as a root of squares.
// Counts 2 and 1 with increments 100 and 50 and deviations 3 and 8 give 250 and sqrt(36 + 64) =
// 10.
int EstimateOnPhase(const int counts[kRetentionGroupCount], const std::string& folderPrefix, const char* phaseFile,
                    double& index, double& uncertainty) {
  File f = Open(folderPrefix + phaseFile + ".rtn");
  int64_t size = 0;
  int32_t n = 0;
  if (!f || !SizeOf(f.get(), size) || !ReadAt(f.get(), 4, &n, 4) || n < 0) return -69;
  // Limits the count to the whole records in the file before it sizes the buffer.
  n = static_cast<int32_t>(std::min<int64_t>(n, (size - kPhaseHeaderBytes) / kIncrementBytes));
  std::vector<uint8_t> records(static_cast<size_t>(n) * kIncrementBytes);
  if (n > 0 && !ReadAt(f.get(), kPhaseHeaderBytes, records.data(), records.size())) return -69;
  double sum = 0, squares = 0;
  for (int32_t r = 0; r < n; ++r) {
    const uint8_t* record = records.data() + static_cast<size_t>(r) * kIncrementBytes;
    int32_t row;
    double increment, deviation;
    std::memcpy(&row, record, 4);
    std::memcpy(&increment, record + 28, 8);
    std::memcpy(&deviation, record + 36, 8);
    if (row < 0 || row >= kRetentionGroupCount) continue;  // outside the format
    sum += counts[row] * increment;
    squares += (counts[row] * deviation) * (counts[row] * deviation);
  }
  index = sum;
  uncertainty = std::sqrt(squares);
  return 1;
}

// Perceives the structure before clearing the result, which keeps the caller's entries on -1. A
// phase whose file fails is skipped and keeps its zeros.
int RetentionByStructure(const char* folder, const StructureRecord* structure, RetentionResult* result) {
  auto m = std::unique_ptr<PerceivedMolecule>(new (std::nothrow) PerceivedMolecule);
  if (!m || structure == nullptr || PerceiveRecord(structure, kWithTypes, m.get()) != 1) return -1;
  ClearRetentionResult(result);
  int counts[kRetentionGroupCount];
  if (folder == nullptr || !CountRetentionGroups(*m, counts)) return 0;
  int phases = 0;
  for (const Phase& p : kPhases) {
    double index = 0, uncertainty = 0;
    if (EstimateOnPhase(counts, folder, p.fileName, index, uncertainty) != 1) continue;
    result[p.slot].retentionIndex = ToInt16(index);
    // At least 1, so an estimate never shows the 0 that stands beside measured values and empty
    // entries.
    result[p.slot].uncertainty = std::max<int16_t>(ToInt16(uncertainty), 1);
    ++phases;
  }
  return phases;
}

// Goes from the CAS number through the name index to entry lines, from their keys through the base
// index to text blocks, and keeps the lines that belong to the compound. After a late read failure
// `text` may still hold lines already gathered.
bool ReferenceText(const char* folder, int32_t cas, std::string& text) {
  text.clear();
  if (folder == nullptr) return false;
  File nameText = Open(JoinRetentionPath(folder, "PelunNameF.txt"));
  File nameIndex = Open(JoinRetentionPath(folder, "PelunNameF.bdx"));
  File baseText = Open(JoinRetentionPath(folder, "PelunBaseF.txt"));
  File baseIndex = Open(JoinRetentionPath(folder, "PelunBaseF.bdx"));
  int64_t names = 0, bases = 0, first = 0, last = -1;
  if (!nameText || !nameIndex || !baseText || !baseIndex || !IndexCount(nameIndex.get(), kNameIndexBytes, names) ||
      !IndexCount(baseIndex.get(), kBaseIndexBytes, bases))
    return false;
  const auto byCas = [cas](const uint8_t* record) { return CompareInt32Key(record, cas); };
  if (FindRecordRun(nameIndex.get(), 4, kNameIndexBytes, names, byCas, first, last) != 1 ||
      last - first + 1 > kMostEntries)
    return false;
  std::vector<int32_t> offsets;
  for (int64_t i = first; i <= last; ++i) {
    uint8_t record[kNameIndexBytes];
    if (!ReadAt(nameIndex.get(), 4 + i * kNameIndexBytes, record, sizeof record)) return false;
    int32_t offset;
    std::memcpy(&offset, record + 8, 4);
    offsets.push_back(offset);
  }
  std::string line;
  for (int32_t offset : offsets) {
    if (offset < 0 || std::fseek(nameText.get(), offset, SEEK_SET) != 0) return false;
    ReadLine(nameText.get(), line);
    DropLineEnds(line);
    for (const std::string& key : EntryKeys(line)) {
      // A key may fill all 32 bytes, so the extra zero byte ends the string. The index must be
      // sorted in strcmp order.
      const auto byKey = [&key](const uint8_t* record) {
        char stored[33] = {};
        std::memcpy(stored, record, 32);
        return std::strcmp(stored, key.c_str());  // bytes compared as unsigned char
      };
      int64_t at = 0, atLast = -1;
      const int found = FindRecordRun(baseIndex.get(), 4, kBaseIndexBytes, bases, byKey, at, atLast);
      if (found < 0) return false;
      // A key without a block is passed over; if several records share a key, the first one is
      // used.
      if (found == 0) continue;
      uint8_t record[kBaseIndexBytes];
      if (!ReadAt(baseIndex.get(), 4 + at * kBaseIndexBytes, record, sizeof record)) return false;
      int32_t blockOffset, lines;
      std::memcpy(&blockOffset, record + 32, 4);
      std::memcpy(&lines, record + 36, 4);
      if (blockOffset < 0 || std::fseek(baseText.get(), blockOffset, SEEK_SET) != 0) return false;
      // Stops at the stored line count or the end of the file, whichever comes first.
      for (int32_t l = 0; l < lines && ReadLine(baseText.get(), line); ++l) {
        DropLineEnds(line);
        if (TakesLine(line, cas)) text += line + "\n";
      }
    }
  }
  return true;
}

}  // namespace yarbel
