/*
 * Turns the values of a compound hand-over array into document records, and builds a peak spectrum
 * from single numbers. DecodeCompoundTransfer walks the array by position and gives each filled
 * position to its decoder, all of them writing into one draft. The order matters: numbers supply
 * the molecular weight that later positions use, and the structure must be in place before its
 * labels. Decoders write as they go, so a refusal can leave a record partly filled and the caller
 * has to drop it. ObjValProtocol::Put is the separate route, a small state machine that keeps its
 * place between calls.
 */
#include "brenzik/automation/transfer_decoders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <functional>

#include "common/automation/automation_ids.h"
#include "platform/codepage.h"

namespace brenzik {
namespace {

using automation::Array;
using automation::Value;
using automation::kInvalidArg;
using automation::kOk;

// Upper limit on the characters taken from one text by FieldText and DecodeTransferLabels. The
// number texts of the accurate peaks and the precursor are read without it.
constexpr size_t kMaxConvertedChars = 2500;

bool IsNumeric(uint16_t t) {
  return t == automation::kVtI2 || t == automation::kVtI4 || t == automation::kVtR4 || t == automation::kVtR8;
}

// The array of a one-dimensional value whose element type is one of `allowed`.
const Array* OneDimensional(const Value& v, std::initializer_list<uint16_t> allowed) {
  if (!v.IsArray() || v.array->dims.size() != 1) return nullptr;
  if (std::find(allowed.begin(), allowed.end(), v.array->elementType) == allowed.end()) return nullptr;
  // The declared size must match what is stored, so callers can walk `numbers` or `texts` by their
  // own length.
  if (v.array->StoredCount() != static_cast<size_t>(v.array->ElementCount())) return nullptr;
  return v.array.get();
}

// An element as a 32-bit integer: reals rounded to the nearest (halves to even).
bool ToInt32(double value, int32_t* out) {
  if (!std::isfinite(value)) return false;
  const double r = std::nearbyint(value);
  // The range is tested on the rounded real before the cast, because converting an out-of-range
  // double to an integer is undefined in C++.
  if (r < INT32_MIN || r > INT32_MAX) return false;
  *out = static_cast<int32_t>(r);
  return true;
}

// A text from outside as the fixed fields hold it: Windows-1252 characters only (others
// become "?"), at most `fieldChars` of them, kept as UTF-8 inside the program.
std::string FieldText(const std::string& utf8, size_t fieldChars) {
  std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  // The cut is made while each character is one byte. Cutting the UTF-8 form instead could split a
  // character in two. The smallest of the three lengths wins, so resize never lengthens the text.
  bytes.resize(std::min({bytes.size(), kMaxConvertedChars, fieldChars}));
  return platform::Cp1252ToUtf8(bytes);
}

// Reads a decimal number at the start of `text` (after blanks); the rest is ignored.
bool ReadNumber(const std::string& text, double* out, std::string* message) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  // Only plain decimal numbers: no hexadecimal, infinity or "nan" texts.
  const char* p = start;
  if (*p == '+' || *p == '-') ++p;
  // A digit, or a point followed by a digit, must come after the optional sign: "-.5" passes, "."
  // and "+" fail. Past this test strtod has at least one digit to read.
  if (!(std::isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1]))))) {
    *message = "no number in \"" + text + "\"";
    return false;
  }
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    *out = 0;  // "0x..." reads as the 0 before the x
    return true;
  }
  // strtod sets errno on a range error but does not reset it on success, so a value left from an
  // earlier call would look like a failure.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (errno == ERANGE || !std::isfinite(value)) {
    *message = "number out of range in \"" + text + "\"";
    return false;
  }
  *out = value;
  return true;
}

void ReportInvalid(const std::string& message) { std::fprintf(stderr, "Invalid argument: %s\n", message.c_str()); }

// Resets the totals, the m/z range and both peak sets. The plotted points and the precursor fields
// are left alone, which is why Put clears the points itself.
void EmptyPeakSpectrum(DocSpectrum& s) {
  s.mzSpan = 0;
  s.totalAbundance = 0;
  s.maxAbundance = 0;
  s.abundanceFloor = 0;
  s.lowMz = 0;
  s.mzStep = 0;
  s.firstPeaks = {};
  s.secondPeaks = {};
}

// Builds a peak at a whole m/z with no decimals; its text is the integer as written, so 43 becomes
// "43".
DocPeak UnitPeak(int32_t mz, int32_t abundance) {
  return DocPeak{std::to_string(mz), static_cast<double>(mz), static_cast<double>(abundance), 0};
}

}  // namespace

int32_t DecodeTransferNumbers(const Value& v, CompoundHeader& header) {
  const Array* a = OneDimensional(v, {automation::kVtI4, automation::kVtR4, automation::kVtR8});
  if (a == nullptr) return kInvalidArg;
  // Walks the whole array, so an element after the sixth is ignored as data but still has to
  // convert. A shorter array leaves the remaining fields as they were.
  for (size_t i = 0; i < a->numbers.size(); ++i) {
    int32_t n = 0;
    if (!ToInt32(a->numbers[i], &n)) return kInvalidArg;
    switch (i) {
      case 0: header.casNumber = n; break;
      case 1: header.epaNumber = n; break;
      case 2: header.dbNumber = n; break;
      case 3: header.molecularWeight = static_cast<uint32_t>(n); break;
      // Keeps the low 16 bits and reads them as signed: 40000 becomes -25536.
      case 4: header.handoverCode = static_cast<int16_t>(n & 0xFFFF); break;
      case 5: header.handoverId = n; break;
      default: break;
    }
  }
  return kOk;
}

int32_t DecodeTransferTexts(const Value& v, CompoundHeader& header) {
  const Array* a = OneDimensional(v, {automation::kVtBstr});
  if (a == nullptr) return kInvalidArg;
  std::string* fields[] = {&header.name, &header.formula, &header.comment};
  // Each limit passed on below is one less than the field size, so a text never fills its field
  // completely.
  const size_t sizes[] = {CompoundHeader::kNameSize, CompoundHeader::kFormulaSize, CompoundHeader::kCommentSize};
  for (size_t i = 0; i < 3; ++i) {
    const bool given = i < a->texts.size() && a->texts[i].has_value();
    *fields[i] = given ? FieldText(*a->texts[i], sizes[i] - 1) : std::string();
  }
  return kOk;
}

int32_t DecodeTransferPeaks(const Value& v, DocSpectrum& s, double molecularWeight) {
  if (!v.IsArray() || !IsNumeric(v.array->elementType)) return kInvalidArg;
  const Array& a = *v.array;
  // The element count is checked here because the code below indexes `numbers` by computed
  // positions and relies on the dimensions being true.
  if (a.dims.empty() || a.dims.size() > 2 || a.numbers.size() != static_cast<size_t>(a.ElementCount()))
    return kInvalidArg;
  EmptyPeakSpectrum(s);
  const bool oneDim = a.dims.size() == 1;
  // Where the i-th pair's m/z and abundance sit.
  size_t pairs = 0;
  // Hides the three layouts behind one lookup. In a flat array pair 3 sits at indexes 6 and 7; in
  // the two-dimensional forms At2 finds the place from the row and column.
  std::function<std::pair<size_t, size_t>(size_t)> at;
  if (oneDim) {
    // An odd length would leave an m/z without its abundance. The spectrum has already been
    // emptied at this point, so the caller's copy is spent.
    if (a.numbers.size() % 2 != 0) return kInvalidArg;
    pairs = a.numbers.size() / 2;
    at = [](size_t i) { return std::pair{2 * i, 2 * i + 1}; };
  } else if (a.dims[1].count == 2) {  // peaks along the first dimension (also for 2 x 2)
    pairs = static_cast<size_t>(a.dims[0].count);
    at = [&a](size_t i) { return std::pair{a.At2(static_cast<int32_t>(i), 0), a.At2(static_cast<int32_t>(i), 1)}; };
  } else if (a.dims[0].count == 2) {
    pairs = static_cast<size_t>(a.dims[1].count);
    at = [&a](size_t i) { return std::pair{a.At2(0, static_cast<int32_t>(i)), a.At2(1, static_cast<int32_t>(i))}; };
  } else {
    return kInvalidArg;
  }
  const bool unsigned16 = a.elementType == automation::kVtI2;
  const bool needPositiveMz = !oneDim || a.elementType == automation::kVtI2 || a.elementType == automation::kVtI4;
  s.secondPeaks.peaks.reserve(pairs);
  for (size_t i = 0; i < pairs; ++i) {
    const auto [mzAt, abundanceAt] = at(i);
    int32_t mz = 0, abundance = 0;
    if (unsigned16) {
      // Masking reads the stored 16-bit value as unsigned: -1 becomes 65535 and -25536 becomes
      // 40000.
      mz = static_cast<int32_t>(a.numbers[mzAt]) & 0xFFFF;
      abundance = static_cast<int32_t>(a.numbers[abundanceAt]) & 0xFFFF;
    } else if (!ToInt32(a.numbers[mzAt], &mz) || !ToInt32(a.numbers[abundanceAt], &abundance)) {
      return kInvalidArg;
    }
    s.totalAbundance += abundance;
    if (abundance <= 0 || (needPositiveMz && mz <= 0)) continue;
    s.secondPeaks.peaks.push_back(UnitPeak(mz, abundance));
  }
  // Peaks beyond the m/z range are dropped; order and duplicates are not left to the sender.
  NormalisePeakSet(s.secondPeaks);
  // Read after NormalisePeakSet because the set is then sorted and its last peak has the highest
  // m/z.
  if (!s.secondPeaks.peaks.empty()) s.mzSpan = s.secondPeaks.peaks.back().mz;
  // A flat array fills both peak sets with the same peaks; a two-dimensional one leaves the first
  // set empty.
  if (oneDim) s.firstPeaks.peaks = s.secondPeaks.peaks;
  FinalizeDocSpectrum(s, 0, molecularWeight);
  s.firstPeaks.decimals = 0;
  s.secondPeaks.decimals = 0;
  return kOk;
}

// Reads the array as one stream: five counts, then the sections in a fixed order. `next` is the
// only cursor, so each section starts where the one before it stopped.
int32_t DecodeTransferStructure(const Value& v, StructureRecord& r) {
  const Array* a = OneDimensional(v, {automation::kVtI2, automation::kVtI4, automation::kVtR4, automation::kVtR8});
  if (a == nullptr) return kInvalidArg;
  size_t next = 0;
  bool failed = false;
  // The next value, or 0 past the end of the array.
  auto take = [&]() -> int32_t {
    if (next >= a->numbers.size()) return 0;
    int32_t n = 0;
    // A failed conversion is only noted here, and the loops run on with 0. `failed` is tested
    // after the counts and again before the counts are stored.
    if (!ToInt32(a->numbers[next++], &n)) failed = true;
    return n;
  };
  // The declarators are evaluated from left to right, which fixes the order in which the five
  // counts are read. The x and y pairs below depend on the same rule.
  const int32_t points = take(), bondEnds = take(), rings = take(), labels = take(), radius = take();
  if (failed) return kInvalidArg;
  if (points < 0 || bondEnds < 0 || rings < 0 || labels < 0 || radius < 0 || radius > 0xFFFF) return kInvalidArg;
  // A count cannot ask for more values than the array holds; past its end everything is 0.
  const auto bounded = [&a](int32_t count) { return std::min<int64_t>(count, static_cast<int64_t>(a->numbers.size())); };
  for (int64_t i = 0; i < bounded(points); ++i) {
    const int32_t x = take(), y = take();
    // The values are taken before this test. Skipping the reads for points beyond the record's
    // room would shift all later sections.
    if (i < kStructureMaxPoints) {
      r.pointX[i] = x;
      r.pointY[i] = y;
    }
  }
  // Two bond ends share one type, so a count of 6 reads 3 types.
  for (int64_t i = 0; i < bounded(bondEnds / 2); ++i) {
    const int32_t type = take();
    if (i < kStructureMaxBonds) r.bondType[i] = static_cast<uint8_t>(type & 0xFF);
  }
  for (int64_t i = 0; i < bounded(rings); ++i) {
    const int32_t x = take(), y = take();
    if (i < kStructureMaxRings) {
      r.ringX[i] = x;
      r.ringY[i] = y;
    }
  }
  for (int64_t i = 0; i < bounded(labels); ++i) {
    const int32_t x = take(), y = take();
    if (i < kStructureMaxLabels) {
      r.labelX[i] = x;
      r.labelY[i] = y;
    }
  }
  // Label points form their own run after all label positions, not a third value beside each x and
  // y.
  for (int64_t i = 0; i < bounded(labels); ++i) {
    const int32_t point = take();
    if (i < kStructureMaxLabels) r.labelPoint[i] = static_cast<uint8_t>(point & 0xFF);
  }
  if (failed) return kInvalidArg;
  // The stored counts are cut to the record's room, in line with the entries skipped above. This
  // must come before validation, which sees the finished record.
  r.pointCount = std::min(points, kStructureMaxPoints);
  r.bondEndCount = std::min(bondEnds, 2 * kStructureMaxBonds);
  r.ringCount = std::min(rings, kStructureMaxRings);
  r.labelCount = std::min(labels, kStructureMaxLabels);
  r.mode = radius;
  return ValidateStructureRecord(r) ? kOk : kInvalidArg;
}

int32_t DecodeTransferLabels(const Value& v, StructureRecord& r) {
  if (v.type != automation::kVtBstr || v.IsArray()) return kInvalidArg;
  if (!v.text || v.text->empty()) return r.labelCount == 0 ? kOk : kInvalidArg;
  std::string bytes = platform::Utf8ToCp1252Lossy(*v.text);
  bytes.resize(std::min(bytes.size(), kMaxConvertedChars));
  // The slot width depends on the mode and the count on labelCount, both set by
  // DecodeTransferStructure, so that decoder has to run first.
  const int slot = StructureLabelSlotWidth(r.mode);
  const int labelCount = r.labelCount;  // copied: the record is packed
  const int count = std::min(labelCount, StructureLabelCapacity(slot));
  size_t from = 0;
  for (int i = 0; i < count; ++i) {
    const size_t cr = bytes.find('\r', from);
    if (cr == std::string::npos) break;  // text after the last "\r" is no label
    // Only the stored piece is cut; `from` still moves past the whole label. "C\rOH\rN" gives the
    // labels "C" and "OH".
    const std::string piece = bytes.substr(from, std::min<size_t>(cr - from, kStructureLabelSlot - 1));
    char* field = r.labelText + static_cast<ptrdiff_t>(i) * slot;
    // Zeroing the slot first removes what an earlier, longer label would leave behind the new
    // text.
    std::memset(field, 0, static_cast<size_t>(slot));
    std::memcpy(field, piece.data(), piece.size());
    from = cr + 1;
  }
  return kOk;
}

int32_t DecodeTransferAccuratePeaks(const Value& v, DocSpectrum& s, int displayDecimals) {
  const Array* a = OneDimensional(v, {automation::kVtBstr});
  if (a == nullptr) return kInvalidArg;
  s.firstPeaks.peaks.clear();
  int largest = 0;
  std::string ignored;
  // Steps by pairs; a last text without a partner is not read.
  for (size_t i = 0; i + 1 < a->texts.size(); i += 2) {
    const std::string mzText = a->texts[i] ? platform::Cp1252ToUtf8(platform::Utf8ToCp1252Lossy(*a->texts[i])) : "";
    if (mzText.empty()) continue;
    const size_t dot = mzText.find('.');
    // Counts the characters after the point: "123.4567" has 8 characters with the point at index
    // 3, so 8 - 3 - 1 = 4 decimals.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mzText.size() - dot - 1);
    largest = std::max(largest, decimals);
    double mz = 0, abundance = 0;
    // Written as a negated range. A text that is no number drops its pair without refusing the
    // transfer, and the message is thrown away.
    if (!ReadNumber(mzText, &mz, &ignored) || !(mz >= 1 && mz < 4000)) continue;
    const std::string abundanceText = a->texts[i + 1] ? platform::Utf8ToCp1252Lossy(*a->texts[i + 1]) : "";
    if (!ReadNumber(abundanceText, &abundance, &ignored) || !(abundance > 0)) continue;
    s.firstPeaks.peaks.push_back(DocPeak{mzText, mz, abundance, decimals});
  }
  const int display = displayDecimals != 0 ? displayDecimals : 4;
  // The texts' precision is capped by the display setting: 6 decimals with a setting of 4 gives 4,
  // while 2 stays 2.
  s.firstPeaks.decimals = std::min(largest, display);
  NormalisePeakSet(s.firstPeaks);
  // With no peak left, the span, the points and the maximum keep their earlier values, but the
  // sets are still swapped below.
  if (!s.firstPeaks.peaks.empty()) {
    s.mzSpan = s.firstPeaks.peaks.back().mz;
    s.firstPoints.clear();
    for (const DocPeak& p : s.firstPeaks.peaks) {
      s.firstPoints.push_back({p.mz, p.abundance});
      s.maxAbundance = std::max(s.maxAbundance, p.abundance);
    }
  }
  SwapPeakSets(s);
  return kOk;
}

int32_t DecodeTransferPrecursor(const Value& v, DocSpectrum& s, CompoundHeader& h) {
  const Array* a = OneDimensional(v, {automation::kVtBstr});
  if (a == nullptr) return kInvalidArg;
  bool validPrecursor = false;
  for (size_t i = 0; i < std::min<size_t>(a->texts.size(), 5); ++i) {
    // A null or empty text leaves its field unchanged; it neither clears the field nor reports an
    // error.
    if (!a->texts[i] || a->texts[i]->empty()) continue;
    const std::string text = platform::Cp1252ToUtf8(platform::Utf8ToCp1252Lossy(*a->texts[i]));
    std::string message;
    double value = 0;
    switch (i) {
      case 0: {
        // "[M+H]+" passes, having both brackets and an H.
        const bool accepted = text.find('[') != std::string::npos && text.find(']') != std::string::npos &&
                              text.find_first_of("HaK") != std::string::npos;
        if (accepted) {
          h.precursorType = FieldText(text, CompoundHeader::kPrecursorTypeSize - 1);
        } else {
          s.precursorTypeText.clear();
          h.precursorType.clear();
        }
        break;
      }
      case 1:
        if (!ReadNumber(text, &value, &message)) {
          ReportInvalid(message);
          value = 0;
        }
        s.precursorMz = h.precursorMz = value;
        // Remembered for the fifth text, which takes over as the main precursor m/z when this one
        // is missing, unreadable, not above 0 or above 10000.
        validPrecursor = value > 0 && value <= 10000;
        break;
      case 2:
        if (!ReadNumber(text, &value, &message)) {
          ReportInvalid(message);
          // The molecular weight comes from the header as it stands now, so the numbers position
          // must be decoded before this one.
          value = h.molecularWeight;
        }
        s.parentMass = h.parentMass = value;
        break;
      case 3: {
        errno = 0;
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        int16_t kept = 0;
        // An unmoved `end` means no digits were found. Text after the digits is ignored, so "2+"
        // gives 2.
        if (end == text.c_str() || errno == ERANGE) ReportInvalid("no whole number in \"" + text + "\"");
        else kept = static_cast<int16_t>(n & 0xFFFF);
        s.precursorValue = h.precursorValue = kept;
        break;
      }
      case 4:
        if (!ReadNumber(text, &value, &message)) {
          ReportInvalid(message);
          value = 0;
        }
        s.altPrecursorMz = h.altPrecursorMz = value;
        // With "0" as the second text and "445.1" as the fifth, both precursor fields end at
        // 445.1.
        if (!validPrecursor) s.precursorMz = h.precursorMz = value;
        break;
      default: break;
    }
  }
  // The charge's sign is the polarity of a precursor ion; a spectrum without a precursor
  // (electron ionisation) has none to tell.
  h.ionMode = h.precursorMz > 0 && h.precursorValue != 0 ? (h.precursorValue > 0 ? 'P' : 'N') : 0;
  return kOk;
}

int32_t DecodeCompoundTransfer(const Value& v, int displayDecimals, CompoundDraft& d) {
  if (v.type != (automation::kVtArray | automation::kVtVariant) || !v.IsArray() || v.array->dims.size() != 1)
    return kInvalidArg;
  // The header, peaks and precursor values of the copied records are dropped even if the array
  // fills none of their positions.
  d.header = CompoundHeader{};
  d.spectrum.firstPeaks.peaks.clear();
  d.spectrum.secondPeaks.peaks.clear();
  d.spectrum.precursorMz = d.spectrum.parentMass = d.spectrum.altPrecursorMz = 0;
  d.spectrum.precursorValue = 0;
  bool headerGiven = false, structureGiven = false, dataGiven = false;
  const std::vector<Value>& items = v.array->variants;
  for (size_t p = 0; p < std::min<size_t>(items.size(), automation::kTransferPositions); ++p) {
    const Value& item = items[p];
    if (item.IsEmptyOrNull()) continue;
    if ((p == automation::kPosNumbers || p == automation::kPosTexts) && !headerGiven) {
      d.header = CompoundHeader{};
      headerGiven = true;
    }
    // Runs once, at whichever of the two positions comes first. Labels without a structure are
    // therefore decoded against an empty record, not the document's old drawing.
    if ((p == automation::kPosStructure || p == automation::kPosLabels) && !structureGiven) {
      d.structure = StructureRecord{};
      d.structureCleared = true;
      structureGiven = true;
    }
    if (p <= automation::kPosPeaks) dataGiven = true;
    int32_t hr = kOk;
    switch (p) {
      case automation::kPosNumbers: hr = DecodeTransferNumbers(item, d.header); break;
      case automation::kPosTexts: hr = DecodeTransferTexts(item, d.header); break;
      case automation::kPosPeaks:
        // Without a numbers or texts position there is no header from this transfer, so 0 is
        // passed as the molecular weight.
        hr = DecodeTransferPeaks(item, d.spectrum, headerGiven ? d.header.molecularWeight : 0);
        d.peaksGiven = true;
        break;
      case automation::kPosStructure: hr = DecodeTransferStructure(item, d.structure); break;
      case automation::kPosLabels: hr = DecodeTransferLabels(item, d.structure); break;
      case automation::kPosAccuratePeaks: hr = DecodeTransferAccuratePeaks(item, d.spectrum, displayDecimals); break;
      case automation::kPosPrecursor: hr = DecodeTransferPrecursor(item, d.spectrum, d.header); break;
      default: break;
    }
    if (hr != kOk) return hr;
  }
  // New compound data without a drawing clears the old one, which would belong to another
  // compound. Accurate peaks or precursor data alone leave the structure untouched.
  if (!structureGiven && dataGiven) {
    d.structure = StructureRecord{};
    d.structureCleared = true;
  }
  d.processLater = dataGiven;
  return kOk;
}

// State 0 is a fresh object, 1 a finished spectrum, 2 waits for an m/z and 3 for its abundance.
// The values -1, 43, 100, 58, 20, -2 give two peaks and a total of 120.
int32_t ObjValProtocol::Put(int32_t v, DocSpectrum& s, int displayDecimals, bool* finished) {
  *finished = false;
  lastValue_ = v;
  // In state 0 the value serves only as a start mark, so a first 43 is not taken as an m/z. Once a
  // spectrum is open, -1 is refused until -2 has ended it.
  if ((v == -1 && state_ == 1) || state_ == 0) {
    EmptyPeakSpectrum(s);
    s.firstPoints.clear();
    s.secondPoints.clear();
    s.firstPeaks.decimals = displayDecimals != 0 ? displayDecimals : 4;
    state_ = 2;
    return kOk;
  }
  if (state_ == 2 && v >= 0 && v < 4000) {
    pendingMz_ = v;
    state_ = 3;
    return kOk;
  }
  if (state_ == 3 && v > 0 && pendingMz_ >= 0) {
    DocPeak peak = UnitPeak(pendingMz_, v);
    std::vector<DocPeak>& peaks = s.secondPeaks.peaks;
    // Compares with the last peak only; a repeat further back stays until NormalisePeakSet runs at
    // the end. Sending 100, 50, 100, 80 leaves one peak, and the total goes 50, 0, 80.
    if (!peaks.empty() && std::fabs(peaks.back().mz - peak.mz) < 0.00005) {
      s.totalAbundance -= std::trunc(peaks.back().abundance);
      peaks.back() = peak;
    } else {
      peaks.push_back(peak);
    }
    s.totalAbundance += v;
    s.mzSpan = std::max(s.mzSpan, static_cast<double>(pendingMz_));
    state_ = 2;
    pendingMz_ = -1;
    return kOk;
  }
  // Accepted only between pairs: after an m/z the protocol is in state 3 and still needs an
  // abundance.
  if (state_ == 2 && v == -2 && pendingMz_ == -1) {
    // Values came one at a time in any order: sorted and merged like every other filler.
    NormalisePeakSet(s.secondPeaks);
    FinalizeDocSpectrum(s, 0, 0);
    state_ = 1;
    pendingMz_ = -1;
    *finished = true;
    return kOk;
  }
  // The state and the pending m/z are unchanged, so the client can send a usable value next.
  // lastValue_ already holds the refused one.
  return automation::kFail;
}

}  // namespace brenzik
