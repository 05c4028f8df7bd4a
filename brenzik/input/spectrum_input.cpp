#include "brenzik/input/spectrum_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "brenzik/chem/structure_rings.h"
#include "brenzik/input/mol_structure.h"
#include "brenzik/input/sd_formula.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "common/formats/molfile_grammar.h"
#include "common/formats/jcamp_reader.h"
#include "common/formats/msp_reader.h"
#include "common/formats/sdf_reader.h"
#include "common/formats/text_source.h"

namespace brenzik {
namespace {

using formats::ImportedSpectrum;
using formats::SpectrumFileReader;
using formats::TextLine;
using formats::TextSource;

enum ReaderKey { kKeyMsp = 1, kKeyJcamp = 4, kKeySd = 5 };

// The shared line source over the LineSource's file or list, from the start.
std::unique_ptr<TextSource> OpenText(const LineSource& source, std::string* error) {
  if (source.lines) {
    std::string bytes;
    for (const std::string& l : *source.lines) {
      bytes += l;
      bytes += '\n';
    }
    return TextSource::FromMemory(std::move(bytes));
  }
  return TextSource::Open(source.file, error);
}

}  // namespace

// Open readers of one source, by kind, each with the position it would read next without
// seeking. They belong to the file or list the source named when they were opened.
struct LineSourceReaders {
  std::filesystem::path file;
  const std::vector<std::string>* lines = nullptr;
  std::map<int, std::pair<std::unique_ptr<SpectrumFileReader>, SourcePosition>> byKind;
};

namespace {

template <class Reader>
SpectrumFileReader* ReaderAt(LineSource& source, int key) {
  if (!source.readers || source.readers->file != source.file || source.readers->lines != source.lines) {
    source.readers = std::make_shared<LineSourceReaders>();
    source.readers->file = source.file;
    source.readers->lines = source.lines;
  }
  auto& [reader, at] = source.readers->byKind[key];
  const bool moved = at.offset != source.offset || at.lineNumber != source.lineNumber;
  // Back to the start means a fresh reader: the start is where the encoding was detected.
  if (reader && moved && source.offset == 0) reader.reset();
  if (!reader) {
    std::string error;
    auto text = OpenText(source, &error);
    if (!text) {
      source.problem = error;
      source.readers->byKind.erase(key);
      return nullptr;
    }
    reader = std::make_unique<Reader>(std::move(text));
    at = {};
  }
  if (at.offset != source.offset || at.lineNumber != source.lineNumber) {
    reader->SeekToItem(source.offset, source.lineNumber, 1);
  }
  return reader.get();
}

// After a read with the cached reader: where it stands now, and the source moved past the
// record that was read.
void AdvanceSource(LineSource& source, SpectrumFileReader* reader, int key) {
  SourcePosition next{source.offset, source.lineNumber};
  uint64_t offset = 0;
  int64_t line = 0;
  if (reader->NextLinePosition(offset, line)) {
    next = {offset, line};
  } else {
    next = {reader->position(), source.lineNumber};
  }
  source.readers->byKind[key].second = next;
  source.offset = next.offset;
  source.lineNumber = next.lineNumber;
}

// Reads the next item of `Reader` at the source's position; false with the reason kept in
// the source when there is none or it is damaged.
template <class Reader>
bool ReadItem(LineSource& source, int key, ImportedSpectrum& item) {
  SpectrumFileReader* reader = ReaderAt<Reader>(source, key);
  if (!reader) return false;
  const bool read = reader->Next(item);
  // The reader now stands somewhere else: remember where, so that the next read seeks.
  source.readers->byKind[key].second = {~0ull, -1};
  if (!read) {
    if (source.problem.empty()) source.problem = "no record";
    return false;
  }
  // An SD record that the end of the source cuts off before its "$$$$" line is complete.
  if (!item.problem.empty() && !(key == kKeySd && item.unterminated)) {
    source.problem = "line " + std::to_string(item.line) + ": " + item.problem;
    return false;
  }
  AdvanceSource(source, reader, key);
  return true;
}

void CopyField(char* dest, size_t size, const std::string& text) { CopyBoundedText(dest, text.c_str(), size); }

// Names, numbers and texts of an item into the working record.
void FillFields(SpectrumReadRecord& r, const ImportedSpectrum& item) {
  r.casNumber = item.casNumber;
  r.registryNumber = item.registryNumber;
  r.molecularWeight = item.nominalMW;
  CopyField(r.formula, sizeof r.formula, item.formula);
  CopyField(r.comment, sizeof r.comment, item.comment);
  CopyField(r.contributor, sizeof r.contributor, item.contributor);
  r.databaseId = item.dbNumber;
  r.precursorMz = item.precursorMz > 0 ? item.precursorMz : 0;
  if (const std::string* type = item.ExtraField(formats::kFieldPrecursorType))
    CopyField(r.precursorType, sizeof r.precursorType, *type);
  r.ionMode = item.ionMode;
  size_t length = 0;
  if (!item.name.empty()) {
    CopyField(r.nameList, sizeof r.nameList, item.name);
    length = std::strlen(r.nameList);
    r.nameCount = 1;
    r.entryCount = 1;
  }
  for (const std::string& synonym : item.synonyms) {
    if (synonym.empty()) continue;
    std::string entry = length ? " $$ " + synonym : synonym;
    const size_t grown = AppendBoundedText(r.nameList, entry.c_str(), sizeof r.nameList, 0);
    if (grown == 0) continue;
    if (length) ++r.synonymCount;
    ++r.entryCount;
    length = grown;
  }
}

// Peaks sorted and merged (MSP and SD).
void StoreNormalizedPeaks(SpectrumReadRecord& r, const ImportedSpectrum& item) {
  std::vector<double[2]> pairs(item.peaks.size());
  for (size_t i = 0; i < item.peaks.size(); ++i) {
    pairs[i][0] = item.peaks[i].mz;
    pairs[i][1] = item.peaks[i].abundance;
  }
  const int n = NormalizePeakList(pairs.data(), static_cast<int>(pairs.size()));
  for (int i = 0; i < n; ++i) {
    r.mz[i] = pairs[i][0];
    r.abundance[i] = pairs[i][1];
  }
  r.peakCount = static_cast<uint32_t>(n);
}

// Peaks of a list (JCAMP-DX, card image, "Scan"), which a file may give in any order: sorted
// by m/z (the order of the file kept among equal m/z), scaled to 999, equal m/z merged into
// the larger abundance, zero abundances dropped, at most 2000. False when no abundance is
// above zero.
bool StoreSortedPeaks(SpectrumReadRecord& r, std::vector<std::pair<double, double>> peaks) {
  double largest = 0;
  for (const auto& p : peaks) largest = std::max(largest, p.second);
  if (!(largest > 0)) return false;
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  uint32_t n = 0;
  for (const auto& [mz, abundance] : peaks) {
    const double scaled = ScaleAbundanceTo999(std::max(0.0, abundance), largest);
    if (n > 0 && mz == r.mz[n - 1]) {
      r.abundance[n - 1] = std::max(r.abundance[n - 1], scaled);
    } else if (scaled > 0 && mz > 0 && n < kReadRecordMaxPeaks) {
      r.mz[n] = mz;
      r.abundance[n] = scaled;
      ++n;
    }
  }
  r.peakCount = n;
  return n > 0;
}

}  // namespace

SourcePosition SaveSourcePosition(const LineSource* source) { return {source->offset, source->lineNumber}; }

void RestoreSourcePosition(LineSource* source, SourcePosition position) {
  source->offset = position.offset;
  source->lineNumber = position.lineNumber;
}

void ResetReadRecord(SpectrumReadRecord* record) { std::memset(record, 0, sizeof *record); }

int ReadMspRecord(LineSource* source, SpectrumReadRecord* record) {
  ImportedSpectrum item;
  if (!ReadItem<formats::MspReader>(*source, kKeyMsp, item)) return 0;
  FillFields(*record, item);
  StoreNormalizedPeaks(*record, item);
  if (record->peakCount == 0) source->problem = "line " + std::to_string(item.line) + ": no peak above zero";
  return static_cast<int>(record->peakCount);
}

int ReadJcampDx(LineSource* source, SpectrumReadRecord* record) {
  ImportedSpectrum item;
  if (!ReadItem<formats::JcampReader>(*source, kKeyJcamp, item)) return 0;
  FillFields(*record, item);
  std::vector<std::pair<double, double>> peaks;
  peaks.reserve(item.peaks.size());
  for (const auto& p : item.peaks) peaks.emplace_back(p.mz, p.abundance);
  if (!StoreSortedPeaks(*record, peaks)) {
    source->problem = "line " + std::to_string(item.line) + ": no peak above zero";
    return 0;
  }
  return static_cast<int>(record->peakCount);
}

namespace {

// The engine's SD reader with the status rules of the fixed-column grammar.
class SdStatusReader : public formats::SdfReader {
 public:
  explicit SdStatusReader(std::unique_ptr<TextSource> text) : SdfReader(std::move(text), {.statusRules = true}) {}
};

constexpr size_t kMolLineLength = 80;

// One SD record: its MOL block built into `structure` and, when `record` is given, its data
// items (or the spectrum text of its "<MASS SPECTRUM>" item) into `record`. `wholeRecord`
// is kind 1, which reads a record without a MOL block and keeps going when the structure
// does not fit the record; kind 3 needs the structure and allows only 80-column lines.
int ReadSdUnderRules(LineSource* source, StructureRecord* structure, SpectrumReadRecord* record, bool wholeRecord) {
  if (structure) std::memset(structure, 0, sizeof *structure);
  ImportedSpectrum item;
  const bool read = ReadItem<SdStatusReader>(*source, kKeySd, item);
  const formats::SdRecordDetail* detail = item.sdDetail.get();
  if (!detail || detail->molStatus == formats::kMolNoFirstLine || detail->molStatus == formats::kMolNoSecondLine)
    return kNothingRead;
  const int mol = detail->molStatus;
  if (mol != 0 && !(wholeRecord && mol == formats::kMolSpectrumItemFirst)) return mol;
  auto built = std::make_unique<StructureRecord>();
  std::memset(built.get(), 0, sizeof *built);
  int buildCode = 0;
  if (detail->molecule) {
    formats::ParsedMolecule parsed = *detail->molecule;
    ApplyIsotopeMasses(parsed);
    buildCode = BuildStructureRecordFromMol(built.get(), std::move(parsed));
  }
  // A molecule too large for the record leaves the structure empty; kind 1 reads on.
  if (buildCode != 0 && (!wholeRecord || buildCode == 1)) return kStructureStatusBase + buildCode;
  const int items = detail->itemStatus;
  if (items != formats::kSdItemsRead && items != formats::kSdUnterminated) return kItemStatusBase + items;
  if (!wholeRecord && detail->longestItemLine > kMolLineLength) {
    source->problem = "line longer than 80 characters after the MOL block";
    return kItemStatusBase + formats::kSdLineTooLong;
  }
  if (!read) return kItemStatusBase + formats::kSdUnexpectedLine;  // a data item that cannot be read
  if (record) {
    FillFields(*record, item);
    // SD writers give formulas in many forms: Hill order with a charge suffix, or nothing.
    if (record->formula[0] && NormalizeSdFormula(record->formula, sizeof record->formula, item.formula.c_str()) <= 0)
      std::memset(record->formula, 0, sizeof record->formula);
    StoreNormalizedPeaks(*record, item);
    if (!detail->spectrumItem.empty()) {
      // The spectrum inside the record, when it reads, stands for the whole record.
      auto inner = std::make_unique<SpectrumReadRecord>();
      LineSource lines;
      lines.lines = &detail->spectrumItem;
      if (ReadSpectrumText(&lines, inner.get(), kTextAny) != 0) std::memcpy(record, inner.get(), sizeof *record);
    }
  }
  if (structure && buildCode == 0) CopyStructureRecord(structure, built.get());
  return 0;
}

}  // namespace

int ReadSdRecordWithStructure(LineSource* source, StructureRecord* structure, SpectrumReadRecord* record) {
  return ReadSdUnderRules(source, structure, record, true);
}

int ReadMolThenSkipRecord(LineSource* source, StructureRecord* structure) {
  return ReadSdUnderRules(source, structure, nullptr, false);
}

int ReadSpectrumText(LineSource* source, SpectrumReadRecord* record, int kind) {
  static constexpr int kOrder[] = {kTextMsp, kTextCardImage, kTextJcamp, kTextScan};
  const SourcePosition start = SaveSourcePosition(source);
  std::string problems;
  for (int k : kOrder) {
    if (kind != kTextAny && k != kind) continue;
    RestoreSourcePosition(source, start);
    ResetReadRecord(record);
    source->problem.clear();
    int peaks = 0;
    switch (k) {
      case kTextMsp: peaks = ReadMspRecord(source, record); break;
      case kTextCardImage: peaks = ReadCardImageSpectrum(source, record); break;
      case kTextJcamp: peaks = ReadJcampDx(source, record); break;
      case kTextScan: peaks = ReadScanText(source, record); break;
    }
    if (peaks > 0) return k;
    if (!source->problem.empty() && source->problem != "no record") {
      if (!problems.empty()) problems += "; ";
      problems += source->problem;
    }
  }
  RestoreSourcePosition(source, start);
  ResetReadRecord(record);
  source->problem = problems.empty() ? "no spectrum" : problems;
  return 0;
}

int ReadRecordSequence(SpectrumReadRecord* record, StructureRecord* structure, const int kinds[3], LineSource* source) {
  if (!source || (source->file.empty() && !source->lines)) return -1;
  const SourcePosition start = SaveSourcePosition(source);
  int status = -1;
  for (int i = 0; i < 3; ++i) {
    RestoreSourcePosition(source, start);
    if (record) ResetReadRecord(record);
    if (structure) std::memset(structure, 0, sizeof *structure);
    switch (kinds[i]) {
      case kRecordSdWithStructure: status = ReadSdRecordWithStructure(source, structure, record); break;
      case kRecordSpectrumText: status = record && ReadSpectrumText(source, record, kTextAny) ? 0 : 2; break;
      case kRecordMolOnly: status = ReadMolThenSkipRecord(source, structure); break;
      default: status = -1; break;
    }
    if (status == 0) return 0;
  }
  RestoreSourcePosition(source, start);
  if (record) ResetReadRecord(record);
  if (structure) std::memset(structure, 0, sizeof *structure);
  return status;
}

int ReadFileByExtension(SpectrumReadRecord* record, StructureRecord* structure, const std::filesystem::path& path) {
  std::string extension;
  const std::string text = path.string();
  if (const size_t dot = text.rfind('.'); dot != std::string::npos) extension = text.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int kinds[3] = {kRecordNone, kRecordNone, kRecordNone};
  if (extension == "mol" || extension == "sdf") {
    if (record && structure) kinds[0] = kRecordSdWithStructure;
    else if (structure) kinds[0] = kRecordMolOnly;
  } else if (record) {
    kinds[0] = kRecordSpectrumText;
  }
  if (kinds[0] == kRecordNone) return 1;
  LineSource source;
  source.file = path;
  std::string error;
  if (!OpenText(source, &error)) return 1;
  return ReadRecordSequence(record, structure, kinds, &source) == 0 ? 0 : 1;
}

int ReadSpectrumOrStructureFile(SpectrumTextRecord* text, StructureRecord* structure,
                                const std::filesystem::path& path) {
  auto record = text ? std::make_unique<SpectrumReadRecord>() : nullptr;
  auto buffer = structure ? std::make_unique<StructureRecord>() : nullptr;
  if (record) ResetReadRecord(record.get());
  if (buffer) std::memset(buffer.get(), 0, sizeof *buffer);
  const int status = ReadFileByExtension(record.get(), buffer.get(), path);
  if (status != 0) {
    if (record) ResetReadRecord(record.get());
    if (buffer) std::memset(buffer.get(), 0, sizeof *buffer);
  }
  if (text) ToSpectrumTextRecord(text, record.get());
  if (structure) CopyStructureRecord(structure, buffer.get());
  return status;
}

void ToSpectrumTextRecord(SpectrumTextRecord* out, const SpectrumReadRecord* in) {
  std::memset(out, 0, sizeof *out);
  out->casNumber = in->casNumber;
  out->registryNumber = in->registryNumber;
  out->molecularWeight = in->molecularWeight;
  // The name is the list's first entry, cut to the field on its own.
  const std::string_view names(in->nameList, strnlen(in->nameList, sizeof in->nameList));
  CopyBoundedText(out->name, std::string(names.substr(0, names.find(" $$ "))).c_str(), sizeof out->name);
  CopyBoundedText(out->formula, in->formula, sizeof out->formula);
  const int n = static_cast<int>(std::min<uint32_t>(in->peakCount, kTextRecordMaxPeaks));
  std::copy_n(in->mz, n, out->mz);
  std::copy_n(in->abundance, n, out->abundance);
  out->peakCount = n;
  CopyBoundedText(out->comment, in->comment, sizeof out->comment);
  CopyBoundedText(out->contributor, in->contributor, sizeof out->contributor);
  out->databaseId = in->databaseId;
  out->precursorMz = in->precursorMz;
  CopyBoundedText(out->precursorType, in->precursorType, sizeof out->precursorType);
  out->ionMode = in->ionMode;
}

double ScaleAbundanceTo999(double abundance, double largest) {
  constexpr double kLargest = 999;
  if (largest == kLargest) return abundance;
  if (abundance >= largest) return kLargest;
  // Rounding could lift a value just below the largest over 999.
  return std::min(kLargest, abundance * kLargest / largest);
}

int NormalizePeakList(double (*peaks)[2], int count) {
  double largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, peaks[i][1]);
  if (!(largest > 0)) return 0;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const double mz = peaks[i][0];
    if (!(mz > 0)) continue;
    const double scaled = ScaleAbundanceTo999(std::max(0.0, peaks[i][1]), largest);
    if (!(scaled > 0)) continue;
    if (kept > 0 && peaks[kept - 1][0] == mz) {
      peaks[kept - 1][1] = std::max(peaks[kept - 1][1], scaled);
    } else {
      peaks[kept][0] = mz;
      peaks[kept][1] = scaled;
      ++kept;
    }
  }
  std::vector<std::pair<double, double>> list(kept);
  for (int i = 0; i < kept; ++i) list[i] = {peaks[i][0], peaks[i][1]};
  std::sort(list.begin(), list.end());
  std::vector<std::pair<double, double>> merged;
  merged.reserve(list.size());
  for (const auto& p : list) {
    if (!merged.empty() && merged.back().first == p.first) merged.back().second = std::max(merged.back().second, p.second);
    else merged.push_back(p);
  }
  if (merged.size() > static_cast<size_t>(kReadRecordMaxPeaks)) {
    std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    merged.erase(merged.begin(), merged.end() - kReadRecordMaxPeaks);
    std::sort(merged.begin(), merged.end());
  }
  for (size_t i = 0; i < merged.size(); ++i) {
    peaks[i][0] = merged[i].first;
    peaks[i][1] = merged[i].second;
  }
  return static_cast<int>(merged.size());
}

int CopyBoundedText(char* dest, const char* src, size_t size) {
  if (!dest || !src || size == 0) return 0;
  const void* nul = std::memchr(src, 0, size);
  const std::string_view text(src, nul ? static_cast<const char*>(nul) - src : size);
  const size_t length = platform::CutUtf8Field(text, size - 1).size();
  std::memmove(dest, src, length);
  std::memset(dest + length, 0, size - length);
  return 1;
}

size_t AppendBoundedText(char* buffer, const char* text, size_t size, size_t textLength) {
  if (!buffer || !text) return 0;
  size_t length = std::strlen(text);
  if (textLength != 0) length = std::min(length, textLength);
  const void* nul = std::memchr(buffer, 0, size);
  if (length == 0 || !nul) return 0;
  const size_t current = static_cast<const char*>(nul) - buffer;
  if (size < current + length + 1) return 0;
  std::memcpy(buffer + current, text, length);
  std::memset(buffer + current + length, 0, size - current - length);
  return current + length;
}

void CopyStructureRecord(StructureRecord* dest, const StructureRecord* src) {
  if (!dest) return;
  if (!src) {
    std::memset(dest, 0, sizeof *dest);
    return;
  }
  std::memmove(dest, src, sizeof *dest);
  // Ring centres and ring bonds; a drawing whose rings cannot be perceived keeps its bonds.
  if (dest->pointCount > 0) {
    std::string formula;
    PrepareStructureRecord(dest, 1, 0, formula, 64);
  }
}

long DigitsToNumber(char* text) {
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (*p >= '0' && *p <= '9') *out++ = *p;
  *out = 0;
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

}  // namespace brenzik

// The "Scan" text of instrument data systems and the 80-column card image have no reader
// elsewhere; they read their few lines here, through the shared line source.
namespace brenzik {
namespace {

struct LineReader {
  std::unique_ptr<TextSource> text;
  explicit LineReader(LineSource& source) {
    std::string error;
    text = OpenText(source, &error);
    if (!text) source.problem = error;
    else if (source.offset != 0) text->Seek(source.offset, source.lineNumber);
  }
  bool Next(TextLine& line) { return text && text->Next(line); }
};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The name in the first `limit` bytes of `line`, without the blanks around it: the MSP reader
// takes a field so, and a saved name then reads back as it was.
void SetName(SpectrumReadRecord& r, std::string_view line, size_t limit) {
  std::string_view name = platform::CutUtf8Field(line, limit);
  while (!name.empty() && platform::IsAsciiSpace(name.front())) name.remove_prefix(1);
  CopyBoundedText(r.nameList, std::string(name).c_str(), sizeof r.nameList);
  r.nameCount = r.entryCount = r.nameList[0] ? 1 : 0;
}

}  // namespace

int ReadScanText(LineSource* source, SpectrumReadRecord* record) {
  LineReader in(*source);
  TextLine first, line;
  if (!in.Next(first) || !StartsWithNoCase(first.text, "scan")) return 0;
  in.Next(line);  // the column headings
  std::vector<std::pair<double, double>> pairs;
  while (pairs.size() < kReadRecordMaxPeaks && in.Next(line)) {
    const char* p = line.text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    const long lead = std::strtol(p, &end, 10);
    if (end == p || lead == 0) continue;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < line.text.size();) {
      const size_t start = line.text.find_first_not_of(" \t", i);
      if (start == std::string::npos) break;
      const size_t stop = line.text.find_first_of(" \t", start);
      tokens.push_back(line.text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
      i = stop == std::string::npos ? line.text.size() : stop;
    }
    for (size_t i = 0; i + 1 < tokens.size() && pairs.size() < kReadRecordMaxPeaks; i += 2)
      pairs.emplace_back(std::strtod(tokens[i].c_str(), nullptr), std::trunc(std::strtod(tokens[i + 1].c_str(), nullptr)));
  }
  double largest = 0;
  for (const auto& p : pairs) largest = std::max(largest, p.second);
  if (!(largest > 0)) {  // no abundance to scale by
    source->problem = "line " + std::to_string(first.number) + ": a \"Scan\" text without abundances";
    return 0;
  }
  std::vector<std::pair<double, double>> kept;
  for (const auto& [mz, abundance] : pairs) {
    const double scaled = ScaleAbundanceTo999(abundance, largest);
    if (scaled > 0) kept.emplace_back(mz, scaled);
  }
  if (!StoreSortedPeaks(*record, std::move(kept))) return 0;
  SetName(*record, first.text, 69);
  return static_cast<int>(record->peakCount);
}

int ReadCardImageSpectrum(LineSource* source, SpectrumReadRecord* record) {
  LineReader in(*source);
  const auto isCard = [](const std::string& t) {
    if (t.size() < 80) return false;
    for (size_t i = 0; i < 80; ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  };
  TextLine line;
  std::string name;
  bool found = false;
  for (int i = 0; i < 5 && in.Next(line); ++i) {
    if (isCard(line.text) && line.text.compare(78, 2, "01") == 0) {
      found = true;
      break;
    }
    name = line.text;
  }
  if (!found) return 0;
  std::vector<std::pair<double, double>> groups;
  for (int card = 1;; ++card) {
    if (!isCard(line.text) || std::stoi(line.text.substr(78, 2)) != card) {
      source->problem = "line " + std::to_string(line.number) + ": card " + std::to_string(card) + " expected";
      return 0;
    }
    bool ended = false;
    for (int g = 0; g < 13 && !ended; ++g) {
      const int mz = std::stoi(line.text.substr(g * 6, 3));
      if (mz == 0 || groups.size() >= kReadRecordMaxPeaks) ended = true;
      else groups.emplace_back(mz, std::stoi(line.text.substr(g * 6 + 3, 3)));
    }
    if (ended || !in.Next(line)) break;
  }
  if (groups.empty() || !StoreSortedPeaks(*record, groups)) {
    source->problem = "line " + std::to_string(line.number) + ": a card image without peaks";
    return 0;
  }
  SetName(*record, name, 19);
  return static_cast<int>(record->peakCount);
}

}  // namespace brenzik
