/*
 * Copies a Spectrum into the engine's flat record and back again. Going out, texts are converted
 * to code page 1252 and cut to their fields, while the string list and the annotation lines are
 * laid into buffers that the caller attached to the record. Coming back, each count is clamped
 * before it drives a loop, and the spectrum is built from defaults. Retention values travel as
 * packed 32-bit words, which PackRiValues writes and SpectrumFromEngineRecord takes apart, so the
 * two bit layouts must change together. The writers lean on a zero-filled record, since they store
 * only what the spectrum has.
 */
#include "tolvan/engine_client/spectrum_record_conversion.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

constexpr size_t kMaxListString = 1023;     // one string of the string list, in bytes
constexpr size_t kMaxAnnotationLine = 1023; // one annotation line with its line end
constexpr uint8_t kTrailingByte = 0x20;

// Converts to the engine's code page and cuts to `maxBytes` (one byte is one character).
std::string ToEngineText(const std::string& utf8, size_t maxBytes) {
  // The cut comes after the conversion, when one byte is one character; cutting the UTF-8 text
  // first could split a character in the middle.
  std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  if (bytes.size() > maxBytes) bytes.resize(maxBytes);
  return bytes;
}

// N is deduced from the array, so the limit follows the field's declared size. One byte is kept
// for the terminator: a 10-byte field takes at most 9 characters. Bytes after the terminator are
// left as they were.
template <size_t N>
void WriteField(char (&field)[N], const std::string& utf8) {
  const std::string bytes = ToEngineText(utf8, N - 1);
  std::memcpy(field, bytes.data(), bytes.size());
  field[bytes.size()] = '\0';
}

// The array size is passed as the bound, so it follows the record's declaration without a separate
// constant.
template <size_t N>
std::string ReadField(const char (&field)[N]) {
  return AppCodePageToUnicode(field, N);
}

// The synonyms and "$:" extra fields of the string list, never read past the buffer.
void ReadStringList(const EngineSpectrumRecord& r, Spectrum& s) {
  if (r.stringList == nullptr || r.stringListSize <= 0 || r.stringListCount <= 0) return;
  std::vector<std::string> strings;
  SplitNulSeparatedStrings(r.stringList, static_cast<size_t>(r.stringListSize), strings, r.stringListCount);
  // Each group keeps its order from the list. The "$:" prefix stays in the stored text, so
  // WriteStringList can write an extra field back as it is and it is recognised again on the next
  // read.
  for (std::string& item : strings) {
    (item.starts_with("$:") ? s.ExtraFields : s.Synonyms).push_back(std::move(item));
  }
}

// Extra fields go first and synonyms after them, so a limit or a full buffer costs synonyms before
// extra fields. With 2 extra fields, 5 synonyms and a limit of 3, both extra fields and the first
// synonym are written.
void WriteStringList(const Spectrum& s, EngineSpectrumRecord& r, int stringLimit) {
  if (r.stringList == nullptr || r.stringListSize <= 0) return;
  const size_t bufferSize = static_cast<size_t>(r.stringListSize);
  // The zeros also serve as the terminators: the loop below copies only the text bytes and steps
  // one byte further.
  std::memset(r.stringList, 0, bufferSize);
  r.stringListCount = 0;

  const size_t available = s.ExtraFields.size() + s.Synonyms.size();
  const size_t take = stringLimit < 0 ? available : std::min(available, static_cast<size_t>(stringLimit));
  // The list stays below 4600 bytes, and below the buffer when the caller gave a smaller one.
  const size_t limit = std::min(bufferSize, static_cast<size_t>(kStringListBufferSize));
  size_t used = 0;
  for (size_t i = 0; i < take; ++i) {
    const std::string& item = i < s.ExtraFields.size() ? s.ExtraFields[i] : s.Synonyms[i - s.ExtraFields.size()];
    const std::string bytes = ToEngineText(item, kMaxListString);
    // The comparison with >= leaves at least one zero byte after the last string's terminator.
    // With a limit of 10, a first string of 8 bytes uses 9 and fits, while one of 9 bytes would
    // use all 10 and is dropped.
    if (used + bytes.size() + 1 >= limit) break;  // this one and every later one are dropped
    std::memcpy(r.stringList + used, bytes.data(), bytes.size());
    used += bytes.size() + 1;
    ++r.stringListCount;
  }
}

// One line "m/z<TAB>abundance[<TAB>annotation]" into its three texts; false without a TAB.
bool SplitAnnotationLine(std::string_view line, PeakAnnotation& entry) {
  const size_t tab1 = line.find('\t');
  if (tab1 == std::string_view::npos) return false;
  entry.mz = platform::Cp1252ToUtf8(line.substr(0, tab1));
  const std::string_view rest = line.substr(tab1 + 1);
  const size_t tab2 = rest.find('\t');
  // With a single TAB the annotation is empty. Only the first two TABs separate, so later ones
  // stay inside the annotation text.
  if (tab2 == std::string_view::npos) {
    entry.abundance = platform::Cp1252ToUtf8(rest);
    entry.text.clear();
  } else {
    entry.abundance = platform::Cp1252ToUtf8(rest.substr(0, tab2));
    entry.text = platform::Cp1252ToUtf8(rest.substr(tab2 + 1));
  }
  return true;
}

// Annotation lines: the count is clamped to the line array, and each line must start inside
// the buffer and is read no further than its end.
void ReadAnnotations(const EngineSpectrumRecord& r, Spectrum& s) {
  if (r.annotationLineCount <= 0 || r.annotationBuffer == nullptr || r.annotationLines == nullptr) return;
  if (r.annotationBufferSize <= 0 || r.annotationLineCapacity <= 0) return;
  const char* begin = r.annotationBuffer;
  const char* end = begin + r.annotationBufferSize;
  const int32_t count = std::min(int32_t{r.annotationLineCount}, int32_t{r.annotationLineCapacity});
  for (int32_t i = 0; i < count; ++i) {
    const char* line = r.annotationLines[i];
    if (line == nullptr || line < begin || line >= end) break;  // a damaged array ends the list
    const void* nul = std::memchr(line, 0, static_cast<size_t>(end - line));
    // A line without a terminator ends where the buffer ends.
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - line) : static_cast<size_t>(end - line);
    PeakAnnotation entry;
    if (!SplitAnnotationLine(std::string_view(line, length), entry)) {
      // A line without a TAB discards the whole list, including the lines already read, whereas a
      // bad line pointer above keeps what came before it.
      s.Annotations.clear();
      return;
    }
    s.Annotations.push_back(std::move(entry));
  }
}

void WriteAnnotations(const Spectrum& s, EngineSpectrumRecord& r) {
  // The count is cleared before the checks, so every early return passes a record without
  // annotations.
  r.annotationLineCount = 0;
  if (r.annotationBuffer == nullptr || r.annotationLines == nullptr || r.annotationBufferSize <= 0) return;
  if (r.annotationLineCapacity < 0 || s.Annotations.size() > static_cast<size_t>(r.annotationLineCapacity)) return;
  const size_t bufferSize = static_cast<size_t>(r.annotationBufferSize);
  std::memset(r.annotationBuffer, 0, bufferSize);
  size_t used = 0;
  for (const PeakAnnotation& a : s.Annotations) {
    std::string utf8 = a.mz + '\t' + a.abundance;
    // The second TAB is written only with a text after it; SplitAnnotationLine reads the shorter
    // form back as an empty annotation.
    if (!a.text.empty()) utf8 += '\t' + a.text;
    // A line cut to its limit keeps its line end, so that it stays a line of its own.
    std::string line = ToEngineText(utf8, kMaxAnnotationLine - 1) + '\n';
    // Using >= keeps at least one zero byte behind the last line.
    if (used + line.size() >= bufferSize) {
      r.annotationLineCount = 0;  // the list does not fit: it is not passed at all
      break;
    }
    // The line array points into the annotation buffer itself, so the buffer must stay in place as
    // long as the record's lines are used.
    r.annotationLines[r.annotationLineCount++] = r.annotationBuffer + used;
    std::memcpy(r.annotationBuffer + used, line.data(), line.size());
    used += line.size();
  }
  // Past the lines written the buffer is all zeros: only the lines' ends need turning.
  std::replace(r.annotationBuffer, r.annotationBuffer + used, '\n', '\0');
}

}  // namespace

void SpectrumFromEngineRecord(Spectrum& s, const EngineSpectrumRecord& r) {
  // Starting from a default spectrum keeps nothing of the old content, including members that the
  // record is not read for.
  s = Spectrum{};
  s.IdNumber = r.idLow;
  s.CasNumber = r.casNumber;
  s.RegistryNumber = r.registryNumber;
  s.NominalMW = r.nominalMW;
  s.ExtraNumber = r.extraNumber;
  s.IdExtension = r.idExtension;
  const uint32_t extension = static_cast<uint32_t>(r.idExtension);
  // When one of the wide-number bits is set in the top byte of the extension, its low 16 bits are
  // the upper half of the ID number. An idLow of 0x2345 with an extension ending in 0x0001 gives
  // 0x00012345, which is 74565.
  if ((extension >> 24) & kIdExtensionWideIdBits) {
    s.IdNumber = static_cast<int32_t>(static_cast<uint32_t>(s.IdNumber) | (extension & 0xFFFFu) << 16);
  }

  s.Name = ReadField(r.name);
  s.Formula = ReadField(r.formula);
  (r.textIsContributor != 0 ? s.Contributor : s.Comment) = ReadField(r.text);

  // A negative count becomes 0 and one above the array size is cut to it, so the loop stays within
  // both peak arrays.
  const int32_t peakCount = std::clamp(int32_t{r.peakCount}, 0, kEngineMaxPeaks);
  s.Peaks.resize(static_cast<size_t>(peakCount));
  for (int32_t i = 0; i < peakCount; ++i) {
    s.Peaks[static_cast<size_t>(i)] = SpectrumPeak{r.peakMz[i], r.peakAbundance[i]};
  }

  s.OtherDbFlags = r.otherDbFlags;
  s.Locator.id = r.locatorId;
  s.Locator.extra = r.locatorExtra;
  s.Locator.library = r.locatorLibrary;
  s.StructureLocator.id = r.structureId;
  s.StructureLocator.source = static_cast<uint8_t>(r.structureSource);
  s.StructureLocator.index = r.structureIndex;
  s.RecordStamp = r.recordStamp;

  ReadStringList(r, s);

  // The count sits in the upper four bits of the byte: 0x35 means 3 values. The lower four bits
  // are not used here.
  const int riCount = std::min(r.riCountByte >> 4, kEngineMaxRiValues);
  for (int i = 0; i < riCount; ++i) {
    // Bits 0 to 13 hold the index, bits 14 to 21 the deviation and bits 22 to 31 the count. The
    // word 50414768 comes apart into index 1200, deviation 5 and count 12.
    const uint32_t w = r.riValues[i];
    s.RiValues.push_back(SpectrumRiValue{static_cast<int8_t>(r.riColumns[i]), static_cast<int32_t>(w & 0x3FFFu),
                                         static_cast<int32_t>((w >> 14) & 0xFFu), static_cast<int32_t>(w >> 22)});
  }

  s.PrecursorMz = r.precursorMz;
  s.ExactMass = r.exactMass;
  s.IonMode = r.ionMode;
  s.SpareByte1 = r.spareByte1;
  s.SpareByte2 = r.spareByte2;
  s.Charge = r.charge;

  ReadAnnotations(r, s);
}

SpectrumRecordResult SpectrumToEngineRecord(const Spectrum& s, EngineSpectrumRecord& r, int stringLimit) {
  if (s.Peaks.size() > static_cast<size_t>(kEngineMaxPeaks)) return kSpectrumRecordTooManyPeaks;

  // Only the low 16 bits go here. The upper half reaches the engine through IdExtension, which is
  // passed on as stored and not rebuilt from IdNumber, so the two have to agree.
  r.idLow = s.IdNumber & 0xFFFF;
  r.casNumber = s.CasNumber;
  r.registryNumber = s.RegistryNumber;
  r.nominalMW = s.NominalMW;
  r.extraNumber = s.ExtraNumber;
  r.idExtension = s.IdExtension;

  WriteField(r.name, s.Name);
  WriteField(r.formula, s.Formula);
  // The record has one text field for both members: a contributor takes precedence, and a comment
  // held beside it is not passed.
  WriteField(r.text, s.Contributor.empty() ? s.Comment : s.Contributor);
  r.textIsContributor = s.Contributor.empty() ? 0 : 1;  // the text keeps its label in a copy

  r.peakCount = static_cast<int32_t>(s.Peaks.size());
  for (size_t i = 0; i < s.Peaks.size(); ++i) {
    r.peakMz[i] = s.Peaks[i].mz;
    r.peakAbundance[i] = s.Peaks[i].abundance;
  }

  r.otherDbFlags = s.OtherDbFlags;
  r.locatorId = s.Locator.id;
  r.locatorExtra = s.Locator.extra;
  r.locatorLibrary = s.Locator.library;
  r.structureId = s.StructureLocator.id;
  r.structureSource = static_cast<int8_t>(s.StructureLocator.source);
  r.structureIndex = s.StructureLocator.index;
  r.ionMode = s.IonMode;
  r.spareByte1 = s.SpareByte1;
  r.spareByte2 = s.SpareByte2;
  r.charge = s.Charge;
  r.recordStamp = s.RecordStamp;

  WriteStringList(s, r, stringLimit);

  r.precursorMz = s.PrecursorMz;
  r.exactMass = s.ExactMass;

  WriteAnnotations(s, r);

  r.trailingByte = kTrailingByte;
  PackRiValues(s, r);
  return kSpectrumRecordOk;
}

std::string SpectrumRecordErrorText(SpectrumRecordResult result, const Spectrum& s) {
  switch (result) {
    case kSpectrumRecordOk:
      return {};
    case kSpectrumRecordTooManyPeaks:
      return "The spectrum \"" + s.Name + "\" has " + std::to_string(s.Peaks.size()) +
             " peaks; the search engine takes at most " + std::to_string(kEngineMaxPeaks) + ".";
  }
  // The switch has no default, so a result outside the enumeration ends up here.
  return "Unknown conversion error " + std::to_string(static_cast<int>(result)) + ".";
}

void PackRiValues(const Spectrum& s, EngineSpectrumRecord& r) {
  const size_t count = std::min(s.RiValues.size(), static_cast<size_t>(kEngineMaxRiValues));
  // Only the upper half of the byte is replaced: with 2 values, 0x35 becomes 0x25.
  r.riCountByte = static_cast<uint8_t>((count << 4) | (r.riCountByte & 0x0Fu));
  for (size_t i = 0; i < count; ++i) {
    const SpectrumRiValue& v = s.RiValues[i];
    // A negative column survives the round trip: -1 is stored as 255 and read back through int8_t
    // as -1.
    r.riColumns[i] = static_cast<uint8_t>(v.column & 0xFF);
    // The fields have room for an index up to 16383, a deviation up to 255 and a count up to 1023;
    // higher bits are masked or shifted away.
    r.riValues[i] = (static_cast<uint32_t>(v.index) & 0x3FFFu) | (static_cast<uint32_t>(v.deviation) & 0xFFu) << 14 |
                    static_cast<uint32_t>(v.count) << 22;
  }
}

std::vector<SpectrumLocator> RelatedSpectraOfRecord(const EngineSpectrumRecord& r) {
  const int32_t count = std::clamp(int32_t{r.relatedCount}, 0, kEngineMaxRelated);
  std::vector<SpectrumLocator> related(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    related[static_cast<size_t>(i)].id = r.related[i].id;
    related[static_cast<size_t>(i)].extra = r.related[i].extra;
    related[static_cast<size_t>(i)].library = r.related[i].library;
  }
  return related;
}

}  // namespace tolvan
