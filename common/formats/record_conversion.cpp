#include "common/formats/record_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <string_view>

#include "common/name_codec.h"
#include "common/packed_mass.h"
#include "platform/codepage.h"
#include "common/formats/decimal_text.h"
#include "common/formats/mass_text.h"

namespace formats {
namespace {

constexpr int kMaxDecimals = 10;
constexpr double kAbundanceScale = 999.0;

int DecimalsOfOptionByte(int byte) {
  if (byte <= 0) return -1;
  return std::min(byte - 1, kMaxDecimals);
}

// Copies UTF-8 text into a fixed Windows-1252 field, cut to fit with its terminator.
// False when the text had to be cut.
bool CopyField(char* field, size_t size, std::string_view utf8) {
  std::string converted;  // only for text that is not ASCII, which is its own Windows-1252
  const std::string_view bytes = platform::IsAscii(utf8) ? utf8 : (converted = platform::Utf8ToCp1252Lossy(utf8));
  const size_t n = std::min(bytes.size(), size - 1);
  std::memcpy(field, bytes.data(), n);
  std::replace_if(field, field + n, [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  field[n] = '\0';
  return n == bytes.size();
}

// A name or synonym in the library form: Greek letters become the library's codes, so
// that only what Windows-1252 cannot hold even then is lost.
std::string LibraryName(std::string name) {
  EncodeNameCodes(name);
  return name;
}

// Decimals written after the point of a number's text ("133.0648" -> 4).
int DecimalsOfText(std::string_view t) {
  const size_t dot = t.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = dot + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++n;
  return std::min(n, kMaxDecimals);
}

// The nominal mass of a plain formula ("C11H16O2", elements with counts): the sum of the
// integer masses of each element's most abundant isotope. 0 for anything else (brackets,
// charges, hydrates, an unknown element), which leaves the weight unknown.
int32_t NominalMassOfFormula(std::string_view formula) {
  static const std::map<std::string, int, std::less<>> kMass = {
      {"H", 1},    {"D", 2},    {"He", 4},   {"Li", 7},   {"Be", 9},   {"B", 11},   {"C", 12},   {"N", 14},
      {"O", 16},   {"F", 19},   {"Ne", 20},  {"Na", 23},  {"Mg", 24},  {"Al", 27},  {"Si", 28},  {"P", 31},
      {"S", 32},   {"Cl", 35},  {"Ar", 40},  {"K", 39},   {"Ca", 40},  {"Sc", 45},  {"Ti", 48},  {"V", 51},
      {"Cr", 52},  {"Mn", 55},  {"Fe", 56},  {"Co", 59},  {"Ni", 58},  {"Cu", 63},  {"Zn", 64},  {"Ga", 69},
      {"Ge", 74},  {"As", 75},  {"Se", 80},  {"Br", 79},  {"Kr", 84},  {"Rb", 85},  {"Sr", 88},  {"Y", 89},
      {"Zr", 90},  {"Nb", 93},  {"Mo", 98},  {"Ru", 102}, {"Rh", 103}, {"Pd", 106}, {"Ag", 107}, {"Cd", 114},
      {"In", 115}, {"Sn", 120}, {"Sb", 121}, {"Te", 130}, {"I", 127},  {"Xe", 132}, {"Cs", 133}, {"Ba", 138},
      {"La", 139}, {"Ce", 140}, {"Gd", 158}, {"Hf", 180}, {"Ta", 181}, {"W", 184},  {"Re", 187}, {"Os", 192},
      {"Ir", 193}, {"Pt", 195}, {"Au", 197}, {"Hg", 202}, {"Tl", 205}, {"Pb", 208}, {"Bi", 209}, {"U", 238}};
  int64_t mass = 0;
  size_t i = 0;
  while (i < formula.size()) {
    if (formula[i] < 'A' || formula[i] > 'Z') return 0;
    size_t end = i + 1;
    if (end < formula.size() && formula[end] >= 'a' && formula[end] <= 'z') ++end;
    const auto element = kMass.find(formula.substr(i, end - i));
    if (element == kMass.end()) return 0;
    int64_t count = 0;
    size_t digits = end;
    while (digits < formula.size() && formula[digits] >= '0' && formula[digits] <= '9' && count < 100000) {
      count = count * 10 + (formula[digits++] - '0');
    }
    if (digits == end) count = 1;
    mass += count * element->second;
    if (mass > 1000000) return 0;
    i = digits;
  }
  return static_cast<int32_t>(mass);
}

// std::lround for the values a spectrum's peaks give (well inside the range of long),
// without a call into the maths library for every peak: halves round away from zero.
long RoundHalfAway(double x) {
  long whole = static_cast<long>(x);  // toward zero
  const double fraction = x - static_cast<double>(whole);  // exact
  if (fraction >= 0.5) ++whole;
  else if (fraction <= -0.5) --whole;
  return whole;
}

bool HasFraction(std::string_view t) {
  const size_t dot = t.find('.');
  if (dot == std::string_view::npos) return false;
  for (size_t i = dot + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    if (t[i] != '0') return true;
  return false;
}

// A peak on its way into the record. Its texts are views: into the imported spectrum, or
// into the conversion's own texts (`OwnTexts`) for what it writes anew.
struct WorkPeak {
  double mz;
  double abundance;
  std::string_view mzText;
  std::string_view annotation;
};

// Texts made during one conversion, each at a fixed address until the conversion ends.
using OwnTexts = std::list<std::string>;  // nothing allocated while empty

// The lists one conversion works in, kept from conversion to conversion on each thread:
// a library build converts a million spectra, and allocating them anew for each took a
// tenth of the conversion's time. Lists that grew for an unusually large spectrum are let
// go after it.
struct ConversionLists {
  std::vector<WorkPeak> peaks;
  std::vector<WorkPeak> merged;
  std::vector<std::pair<long, long>> bins;
  std::string lines;

  void Trim() {
    constexpr size_t kKeptPeaks = 4096;
    if (peaks.capacity() > kKeptPeaks) peaks = {};
    if (merged.capacity() > kKeptPeaks) merged = {};
    if (bins.capacity() > kKeptPeaks) bins = {};
    if (lines.capacity() > kKeptPeaks * 32) lines = {};
  }
};

constexpr std::string_view kUtf8TextMark = "\xEF\xBB\xBF";
constexpr size_t kListStringBytes = 1023;

// Appends the bytes of one string to the record's string list.
void AppendBytes(EngineSpectrumRecord& r, size_t& used, std::string_view bytes, bool& full) {
  if (used + bytes.size() + 1 >= static_cast<size_t>(r.stringListSize)) {
    full = true;
    return;
  }
  std::memcpy(r.stringList + used, bytes.data(), bytes.size());
  r.stringList[used + bytes.size()] = '\0';
  used += bytes.size() + 1;
  ++r.stringListCount;
}

void AppendString(EngineSpectrumRecord& r, size_t& used, std::string_view utf8, bool& full) {
  if (full) return;
  std::string converted;  // as in CopyField
  const std::string_view bytes = platform::IsAscii(utf8) ? utf8 : (converted = platform::Utf8ToCp1252Lossy(utf8));
  AppendBytes(r, used, bytes.substr(0, kListStringBytes), full);
}

// A text as written: Windows-1252 when it holds the text (and the bytes do not read as
// marked), else the text mark and UTF-8.
void AppendAsWritten(EngineSpectrumRecord& r, size_t& used, std::string_view utf8, bool& full) {
  if (full) return;
  if (const std::optional<std::string> narrow = platform::Utf8ToCp1252(utf8);
      narrow && !std::string_view(*narrow).starts_with(kUtf8TextMark)) {
    AppendBytes(r, used, std::string_view(*narrow).substr(0, kListStringBytes), full);
    return;
  }
  const std::string marked =
      std::string(kUtf8TextMark) + std::string(platform::CutUtf8(utf8, kListStringBytes - kUtf8TextMark.size()));
  AppendBytes(r, used, marked, full);
}

void Note(std::vector<std::string>* notes, std::string text) {
  if (notes) notes->push_back(std::move(text));
}

// A note for a name or synonym that reads back from the library with other letters.
void NoteChangedLetters(std::vector<std::string>* notes, std::string_view what, std::string_view text) {
  if (notes == nullptr) return;
  const std::vector<NameLetterChange> changes = LettersChangedInLibraryForm(text);
  if (changes.empty()) return;
  notes->push_back(std::string(kLettersChangedNote) + std::string(what) + " \"" + std::string(text) + "\" reads \"" +
                   NameReadBackFromLibrary(text) + "\" (" + LetterChangesText(changes) + ")");
}

// Texts and numbers. Names are stored in the library form, Greek letters as their codes.
void CopyTextsAndNumbers(const ImportedSpectrum& s, EngineSpectrumRecord& r, std::vector<std::string>* notes) {
  if (!CopyField(r.name, sizeof r.name, LibraryName(s.name))) Note(notes, "name cut to 511 bytes");
  NoteChangedLetters(notes, "name", s.name);
  if (s.formula.size() < sizeof r.formula) CopyField(r.formula, sizeof r.formula, s.formula);
  else Note(notes, "formula " + s.formula + " longer than 23 characters left out");
  r.casNumber = s.casNumber;
  r.registryNumber = s.registryNumber;
  // Files often give the formula without the weight; the searches by weight need it.
  r.nominalMW = s.nominalMW > 0 ? s.nominalMW : NominalMassOfFormula(s.formula);
  r.exactMass = PackMass(s.exactMass);
  std::string_view text = s.comment;
  std::string joined;
  r.textIsContributor = 0;
  if (text.empty()) {
    text = s.contributor;
    r.textIsContributor = text.empty() ? 0 : 1;
  } else if (!s.contributor.empty()) {
    joined = s.comment + " Contributor=\"" + s.contributor + "\"";
    text = joined;
  }
  if (!CopyField(r.text, sizeof r.text, text)) Note(notes, "comment cut to 2047 bytes");
  r.ionMode = static_cast<int8_t>(s.ionMode ? s.ionMode : 'P');
  r.charge = static_cast<int8_t>(s.charge != 0 ? std::clamp(s.charge, -127, 127) : (r.ionMode == 'N' ? -1 : 1));
  if (s.structure) r.structure = *s.structure;
  r.locatorId = static_cast<int32_t>(s.itemNumber);
  r.locatorLibrary = -2;  // held in memory, imported from a file
}

// The precursor m/z of a tandem spectrum, rounded to the options' decimals.
double RoundedPrecursor(const ImportedSpectrum& s, const ImportOptions& o) {
  if (!(s.precursorMz > 0) || o.precursorDecimals < 0) return s.precursorMz;
  return std::strtod(FixedText(s.precursorMz, o.precursorDecimals).c_str(), nullptr);
}

// String list: extra fields first, then synonyms.
void CopyStringList(const ImportedSpectrum& s, const ImportOptions& o, bool tandem, double precursor,
                    EngineSpectrumRecord& r, std::vector<std::string>* notes) {
  if (r.stringList == nullptr || r.stringListSize <= 0) return;
  std::memset(r.stringList, 0, static_cast<size_t>(r.stringListSize));
  r.stringListCount = 0;
  size_t used = 0;
  bool full = false;
  std::string item;
  for (const auto& [field, value] : s.extraFields) {
    const int number = field % 100;  // "$:NN": at least two digits
    item.assign("$:");
    if (number >= 0 && number < 10) item.push_back('0');
    item += std::to_string(number);
    if (field == kFieldPrecursorMz && tandem && o.precursorDecimals >= 0)
      item += FixedText(precursor, o.precursorDecimals);
    else
      item += value;
    AppendString(r, used, item, full);
  }
  if (o.includeSynonyms && o.synonymsAsWritten) {
    for (const auto& synonym : s.synonyms) AppendAsWritten(r, used, synonym, full);
  } else if (o.includeSynonyms) {
    int unrepresentable = 0;
    for (const auto& synonym : s.synonyms) {
      // A synonym in a script Windows-1252 cannot hold would be only question marks.
      const std::string syn = LibraryName(synonym);
      if (platform::IsRepresentableInCp1252(syn)) {
        AppendString(r, used, syn, full);
        NoteChangedLetters(notes, "synonym", synonym);
      } else {
        ++unrepresentable;
      }
    }
    if (unrepresentable) Note(notes, std::to_string(unrepresentable) + " synonyms outside Windows-1252 left out");
  }
  if (full) Note(notes, "synonyms and fields beyond 4600 bytes left out");
}

void CopyRiValues(const ImportedSpectrum& s, const ImportOptions& o, EngineSpectrumRecord& r,
                  std::vector<std::string>* notes) {
  int riCount = 0;
  for (const auto& v : s.riValues) {
    if (riCount == kEngineMaxRiValues) {
      Note(notes, "more than three retention indexes; the first three kept");
      break;
    }
    const char column = v.column == 'U' ? o.unspecifiedRiColumn : v.column;
    r.riColumns[riCount] = static_cast<uint8_t>(column);
    r.riValues[riCount] = static_cast<uint32_t>(v.index & 0x3FFF) | (static_cast<uint32_t>(v.deviation & 0xFF) << 14) |
                          (static_cast<uint32_t>(v.count & 0x3FF) << 22);
    ++riCount;
  }
  r.riCountByte = static_cast<uint8_t>((riCount << 4) | (r.riCountByte & 0x0F));
}

// Whether the peaks keep their m/z as text (accurate m/z), and with how many decimals
// (-1: as written). A tandem spectrum always does; otherwise the options' type decides, or,
// when they leave it open, whether any peak is written with a fraction.
struct PeakTextRule {
  bool accurate;
  int decimals;
};

PeakTextRule PeakTextRuleOf(const ImportedSpectrum& s, const ImportOptions& o) {
  if (s.precursorMz > 0) return {true, o.productDecimals};
  int type = o.accurateType;
  if (type < 0) {
    type = 0;
    for (const auto& p : s.peaks)
      if (HasFraction(p.mzText)) type = 2;
  }
  return {type != 0, type == 1 ? o.inSourceDecimals : o.productDecimals};
}

// The peaks calibrated and past the thresholds, in the file's order.
void CalibratedPeaks(const ImportedSpectrum& s, const ImportOptions& o, PeakTextRule rule, OwnTexts& own,
                     std::vector<WorkPeak>& peaks) {
  const bool identity = o.mzMultiplier == 1.0 && o.mzOffset == 0.0;
  double maxRaw = 0;
  for (const auto& p : s.peaks) maxRaw = std::max(maxRaw, p.abundance);
  peaks.clear();
  peaks.reserve(s.peaks.size());
  for (const auto& p : s.peaks) {
    if (p.abundance <= 0) continue;
    if (o.absThreshold > 0 && p.abundance < o.absThreshold) continue;
    if (o.relThreshold > 0 && p.abundance < o.relThreshold * maxRaw) continue;
    const double mz = identity ? p.mz : p.mz * o.mzMultiplier + o.mzOffset;
    if (!(mz >= 0.5) || mz > 2.0e9) continue;
    WorkPeak w{mz, p.abundance, {}, p.annotation};
    if (rule.accurate) {
      // The m/z becomes what its text reads as; a text kept as written was read into it already.
      const bool asWritten = rule.decimals < 0 && identity && !p.mzText.empty();
      if (rule.decimals >= 0) w.mzText = own.emplace_back(FixedText(mz, rule.decimals));
      else if (asWritten) w.mzText = p.mzText;
      else w.mzText = own.emplace_back(FixedText(mz, DecimalsOfText(p.mzText)));
      if (!asWritten || !p.mzReadFromText) ReadDecimal(w.mzText.data(), w.mzText.data() + w.mzText.size(), w.mz);
    }
    peaks.push_back(w);
  }
}

// The peaks in m/z order, equal m/z (as written) merged into the larger abundance.
void MergeEqualMz(std::vector<WorkPeak>& peaks, bool accurate, OwnTexts& own, std::vector<WorkPeak>& merged) {
  const auto byMz = [](const WorkPeak& a, const WorkPeak& b) { return a.mz < b.mz; };
  if (!std::is_sorted(peaks.begin(), peaks.end(), byMz)) std::stable_sort(peaks.begin(), peaks.end(), byMz);
  merged.clear();
  merged.reserve(peaks.size());
  for (auto& p : peaks) {
    const bool same = !merged.empty() && (accurate ? merged.back().mzText == p.mzText
                                                   : RoundHalfAway(merged.back().mz) == RoundHalfAway(p.mz));
    if (!same) {
      merged.push_back(p);
      continue;
    }
    auto& m = merged.back();
    m.abundance = std::max(m.abundance, p.abundance);
    if (!p.annotation.empty())
      m.annotation = m.annotation.empty() ? p.annotation
                                          : std::string_view(own.emplace_back(std::string(m.annotation) + "; " +
                                                                              std::string(p.annotation)));
  }
}

// Abundances scaled so that the largest is 999, none below 1.
class AbundanceScale {
 public:
  explicit AbundanceScale(const std::vector<WorkPeak>& peaks) {
    double maxAb = 0;
    for (const auto& p : peaks) maxAb = std::max(maxAb, p.abundance);
    factor_ = maxAb > 0 ? kAbundanceScale / maxAb : 0;
  }
  long operator()(double a) const { return std::max<long>(1, RoundHalfAway(a * factor_)); }

 private:
  double factor_;
};

// Integer peaks: one per nominal m/z, the largest abundance of the peaks there. The
// peaks are in m/z order, so the nominal m/z come in order too: (m/z, abundance) pairs.
void IntegerPeaks(const std::vector<WorkPeak>& merged, const AbundanceScale& scaled, std::vector<std::string>* notes,
                  std::vector<std::pair<long, long>>& bins) {
  bins.clear();
  bins.reserve(merged.size());
  for (const auto& p : merged) {
    const long mz = RoundHalfAway(p.mz);
    if (bins.empty() || bins.back().first != mz) bins.emplace_back(mz, scaled(p.abundance));
    else bins.back().second = std::max(bins.back().second, scaled(p.abundance));
  }
  if (bins.size() > static_cast<size_t>(kEngineMaxPeaks)) {
    Note(notes, "the 800 most abundant of " + std::to_string(bins.size()) + " peaks kept");
    std::stable_sort(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    bins.resize(kEngineMaxPeaks);
    std::sort(bins.begin(), bins.end());
  }
}

// Annotation lines: every accurate peak, or every peak when the file annotated some.
void WriteAnnotationLines(const std::vector<WorkPeak>& merged, const std::vector<std::pair<long, long>>& bins,
                          bool accurate, const AbundanceScale& scaled, EngineSpectrumRecord& r,
                          std::vector<std::string>* notes, std::vector<LinePeak>* linePeaks, std::string& block) {
  bool anyAnnotation = false, anyDecimals = false;
  for (const auto& p : merged) {
    anyAnnotation = anyAnnotation || !p.annotation.empty();
    anyDecimals = anyDecimals || p.mzText.find('.') != std::string::npos;
  }
  // Whole-number m/z values say nothing the integer peaks do not.
  if (accurate && !anyDecimals) accurate = false;
  if (!(accurate || anyAnnotation) || r.annotationBuffer == nullptr || r.annotationLines == nullptr) return;
  // The lines one after another, each with its zero byte, for the peaks that kept a bin
  // (both run in m/z order).
  // Each line is written in place at the end of the block, then made Windows-1252 when it
  // is not ASCII and cut to 1023 bytes.
  block.clear();
  size_t lineCount = 0;
  // The lines' peaks, as their m/z texts read (each m/z was read from its text) and as
  // their abundances are written (whole numbers), while every line is kept as written.
  bool linesAsPeaks = accurate && linePeaks != nullptr, pointInLines = false;
  auto bin = bins.begin();
  for (const auto& p : merged) {
    const long mz = RoundHalfAway(p.mz);
    while (bin != bins.end() && bin->first < mz) ++bin;
    if (bin == bins.end() || bin->first != mz) continue;
    const size_t start = block.size();
    char number[24];
    if (accurate) block += p.mzText;
    else block.append(number, std::to_chars(number, number + sizeof number, mz).ptr);
    block += '\t';
    block.append(number, std::to_chars(number, number + sizeof number, scaled(p.abundance)).ptr);
    if (!p.annotation.empty()) {
      const size_t at = block.size() + 1;
      block += '\t';
      block += p.annotation;
      std::replace_if(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(),
                      [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    }
    const std::string_view line = std::string_view(block).substr(start);
    if (!platform::IsAscii(line)) {
      const std::string bytes = platform::Utf8ToCp1252Lossy(line);
      block.resize(start);
      block += bytes;
      linesAsPeaks = false;
    }
    if (block.size() - start > 1023) {
      block.resize(start + 1023);
      linesAsPeaks = false;
    }
    block.push_back('\0');
    ++lineCount;
    if (linesAsPeaks) {
      linePeaks->push_back({p.mz, static_cast<double>(scaled(p.abundance))});
      pointInLines = pointInLines || p.mzText.find('.') != std::string_view::npos;
    }
  }
  const int32_t lineCapacity = r.annotationLineCapacity, bufferSize = r.annotationBufferSize;  // packed fields
  if (lineCount > static_cast<size_t>(std::max(lineCapacity, 0)) ||
      block.size() >= static_cast<size_t>(std::max(bufferSize, 0))) {
    Note(notes, "the " + std::to_string(lineCount) + " accurate m/z lines do not fit the record");
  } else {
    // Each line ends with its zero byte; the rest of the buffer is left as it was.
    std::memcpy(r.annotationBuffer, block.data(), block.size());
    for (size_t used = 0; used < block.size(); used += std::strlen(r.annotationBuffer + used) + 1)
      r.annotationLines[r.annotationLineCount++] = r.annotationBuffer + used;
    if (linesAsPeaks && pointInLines) return;
  }
  if (linePeaks != nullptr) linePeaks->clear();
}

}  // namespace

char RiColumnOfFlags(uint8_t riFlags) {
  if (riFlags & 0x02) return 'N';
  if (riFlags & 0x01) return 'M';
  if (riFlags & 0x04) return 'P';
  return 'U';
}

bool ImportOptions::FromRequest(const EngineRequest& request, ImportOptions& out) {
  out = ImportOptions{};
  const auto option = static_cast<uint32_t>(request.option);
  out.productDecimals = DecimalsOfOptionByte(static_cast<int>(option & 0xFF));
  out.precursorDecimals = DecimalsOfOptionByte(static_cast<int>((option >> 8) & 0xFF));
  out.inSourceDecimals = DecimalsOfOptionByte(static_cast<int>((option >> 16) & 0xFF));
  out.includeSynonyms = (option & (1u << 24)) != 0;
  out.accurateType = (option & (1u << 25)) ? 1 : (option & (1u << 26)) ? 2 : 0;
  out.mzMultiplier = 1.0 + request.position.realValue;
  out.mzOffset = request.userValue.realValue;
  out.relThreshold = request.relThreshold;
  out.absThreshold = request.absThreshold;
  out.unspecifiedRiColumn = RiColumnOfFlags(request.riFlags);
  if (!std::isfinite(out.mzMultiplier) || out.mzMultiplier <= 0 || !std::isfinite(out.mzOffset) ||
      !std::isfinite(out.relThreshold) || !std::isfinite(out.absThreshold))
    return false;
  out.relThreshold = std::clamp(out.relThreshold, 0.0, 1.0);
  out.absThreshold = std::max(out.absThreshold, 0.0);
  return true;
}

OwnedEngineRecord::OwnedEngineRecord()
    : stringList(kStringListBufferSize), annotationText(kAnnotationBufferSize), annotationLines(kAnnotationLineCapacity) {
  Clear();
}

void OwnedEngineRecord::AttachBuffers() {
  record.stringList = stringList.data();
  record.stringListSize = static_cast<int32_t>(stringList.size());
  record.annotationBuffer = annotationText.data();
  record.annotationBufferSize = static_cast<int32_t>(annotationText.size());
  record.annotationLines = annotationLines.data();
  record.annotationLineCapacity = static_cast<int32_t>(annotationLines.size());
}

void OwnedEngineRecord::Clear() {
  std::memset(&record, 0, sizeof record);
  std::fill(stringList.begin(), stringList.end(), '\0');
  AttachBuffers();
}

void OwnedEngineRecord::ClearForImport() {
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  const size_t peaksFrom = offsetof(EngineSpectrumRecord, peakMz);
  const size_t peaksTo = offsetof(EngineSpectrumRecord, otherDbFlags);
  const size_t structureFrom = offsetof(EngineSpectrumRecord, structure);
  const size_t structureTo = structureFrom + sizeof(StructureRecord);
  const StructureRecord& st = record.structure;
  const bool structureUsed = st.pointCount != 0 || st.bondEndCount != 0 || st.ringCount != 0 || st.labelCount != 0 || st.mode != 0;
  std::memset(bytes, 0, peaksFrom);
  std::memset(bytes + peaksTo, 0, structureFrom - peaksTo);
  if (structureUsed) std::memset(bytes + structureFrom, 0, sizeof(StructureRecord));
  std::memset(bytes + structureTo, 0, sizeof record - structureTo);
  AttachBuffers();
}

void ImportedToEngineRecord(const ImportedSpectrum& s, const ImportOptions& o, EngineSpectrumRecord& r,
                            std::vector<std::string>* notes, std::vector<LinePeak>* linePeaks) {
  if (linePeaks != nullptr) linePeaks->clear();
  CopyTextsAndNumbers(s, r, notes);
  const bool tandem = s.precursorMz > 0;
  const double precursor = RoundedPrecursor(s, o);
  r.precursorMz = tandem ? PackMass(precursor) : 0;
  CopyStringList(s, o, tandem, precursor, r, notes);
  CopyRiValues(s, o, r, notes);

  // Peaks: calibrate, threshold, then integer peaks and, for accurate m/z, the lines.
  const PeakTextRule rule = PeakTextRuleOf(s, o);
  OwnTexts own;
  thread_local ConversionLists lists;
  CalibratedPeaks(s, o, rule, own, lists.peaks);
  MergeEqualMz(lists.peaks, rule.accurate, own, lists.merged);
  const std::vector<WorkPeak>& merged = lists.merged;
  const AbundanceScale scaled(merged);
  IntegerPeaks(merged, scaled, notes, lists.bins);
  const std::vector<std::pair<long, long>>& bins = lists.bins;
  r.peakCount = 0;
  for (const auto& [mz, ab] : bins) {
    r.peakMz[r.peakCount] = static_cast<int32_t>(mz);
    r.peakAbundance[r.peakCount] = static_cast<int32_t>(ab);
    ++r.peakCount;
  }
  r.annotationLineCount = 0;
  WriteAnnotationLines(merged, bins, rule.accurate, scaled, r, notes, linePeaks, lists.lines);
  lists.Trim();
  r.trailingByte = 0x20;
}

std::vector<std::string> RecordStrings(const EngineSpectrumRecord& r) {
  std::vector<std::string> out;
  if (r.stringList == nullptr || r.stringListSize <= 0) return out;
  const char* p = r.stringList;
  const char* end = r.stringList + r.stringListSize;
  for (int i = 0; i < r.stringListCount && p < end; ++i) {
    const char* z = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
    if (!z) break;
    out.emplace_back(p, z);
    p = z + 1;
  }
  return out;
}

std::vector<std::string> RecordAnnotationLines(const EngineSpectrumRecord& r) {
  std::vector<std::string> out;
  if (r.annotationBuffer == nullptr || r.annotationLines == nullptr || r.annotationLineCount <= 0) return out;
  const int32_t count = r.annotationLineCount, capacity = r.annotationLineCapacity, size = r.annotationBufferSize;
  const int n = capacity > 0 ? std::min(count, capacity) : count;
  const char* bufEnd = r.annotationBuffer + std::max(size, 0);
  for (int i = 0; i < n; ++i) {
    const char* p = r.annotationLines[i];
    if (p == nullptr) continue;
    const char* limit = (p >= r.annotationBuffer && p < bufEnd) ? bufEnd : p + 1024;
    const char* z = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(limit - p)));
    out.emplace_back(p, z ? z : limit);
  }
  return out;
}

}  // namespace formats
