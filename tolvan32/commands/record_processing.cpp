// Commands that rework a record the client edited before it is stored or searched: its peaks
// put in order (98), its peak texts made into peaks (97), what follows from its precursor (89),
// and the caption text of its string list (100). Each checks the whole record first and
// changes nothing when it refuses it.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/formats/imported_spectrum.h"
#include "common/packed_mass.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

constexpr int32_t kTopAbundance = 999;
constexpr double kMaxMz = 1.0e6;

// One peak text: "m/z<TAB>abundance[<TAB>annotation]".
struct PeakText {
  std::string mzText;
  double mz = 0;
  double abundance = 0;
  std::string annotation;
};

std::optional<double> NumberOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text == "Tr" || text == "tr") return 0.0;  // a trace peak
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<PeakText> ParsePeakText(std::string_view line) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  const size_t tab2 = line.find('\t', tab + 1);
  PeakText p;
  p.mzText = std::string(line.substr(0, tab));
  while (!p.mzText.empty() && p.mzText.front() == ' ') p.mzText.erase(0, 1);
  while (!p.mzText.empty() && p.mzText.back() == ' ') p.mzText.pop_back();
  const auto mz = NumberOf(p.mzText);
  const auto ab = NumberOf(line.substr(tab + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab - 1));
  if (!mz || !ab || !(*mz >= 0.5 && *mz < kMaxMz) || *ab < 0) return std::nullopt;
  p.mz = *mz;
  p.abundance = *ab;
  if (tab2 != std::string_view::npos) p.annotation = std::string(line.substr(tab2 + 1));
  return p;
}

// The peak texts of the record's annotation lines. A count beyond the line array, a line
// outside the buffer or without its end, or a line that is no peak text is refused.
std::optional<std::vector<PeakText>> ReadPeakTexts(const EngineSpectrumRecord& r) {
  std::vector<PeakText> texts;
  const int32_t count = r.annotationLineCount;
  if (count == 0) return texts;
  const int32_t capacity = r.annotationLineCapacity, size = r.annotationBufferSize;
  if (count < 0 || r.annotationBuffer == nullptr || r.annotationLines == nullptr || count > capacity || size <= 0)
    return std::nullopt;
  const char* begin = r.annotationBuffer;
  const char* end = begin + size;
  for (int32_t i = 0; i < count; ++i) {
    const char* line = r.annotationLines[i];
    if (line == nullptr || line < begin || line >= end) return std::nullopt;
    const size_t length = strnlen(line, static_cast<size_t>(end - line));
    if (line + length == end) return std::nullopt;
    auto p = ParsePeakText(std::string_view(line, length));
    if (!p) return std::nullopt;
    texts.push_back(std::move(*p));
  }
  return texts;
}

struct Peak {
  int32_t mz;
  int32_t abundance;
};

// The integer peaks; a count outside 0..800, an m/z below 1 or a negative abundance is refused.
std::optional<std::vector<Peak>> ReadPeaks(const EngineSpectrumRecord& r) {
  const int32_t count = r.peakCount;
  if (count < 0 || count > kEngineMaxPeaks) return std::nullopt;
  std::vector<Peak> peaks;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t mz = r.peakMz[i], ab = r.peakAbundance[i];
    if (mz < 1 || ab < 0) return std::nullopt;
    peaks.push_back({mz, ab});
  }
  return peaks;
}

// The largest abundance becomes 999; a peak that was not zero stays at least 1.
int32_t Scaled(double abundance, double top) {
  if (top <= 0 || abundance <= 0) return 0;
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(abundance * kTopAbundance / top)));
}

// Ascending m/z; equal m/z merge into the larger abundance.
std::vector<Peak> OrderedPeaks(std::vector<Peak> peaks) {
  std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
  std::vector<Peak> out;
  for (const Peak& p : peaks) {
    if (!out.empty() && out.back().mz == p.mz) {
      out.back().abundance = std::max(out.back().abundance, p.abundance);
    } else {
      out.push_back(p);
    }
  }
  int32_t top = 0;
  for (const Peak& p : out) top = std::max(top, p.abundance);
  for (Peak& p : out) p.abundance = Scaled(p.abundance, top);
  return out;
}

// Ascending m/z; texts of the same m/z merge (the larger abundance, the annotations joined).
std::vector<PeakText> OrderedTexts(std::vector<PeakText> texts) {
  std::stable_sort(texts.begin(), texts.end(), [](const PeakText& a, const PeakText& b) { return a.mz < b.mz; });
  std::vector<PeakText> out;
  for (PeakText& p : texts) {
    if (!out.empty() && out.back().mzText == p.mzText) {
      PeakText& m = out.back();
      m.abundance = std::max(m.abundance, p.abundance);
      if (!p.annotation.empty()) m.annotation += (m.annotation.empty() ? "" : "; ") + p.annotation;
    } else {
      out.push_back(std::move(p));
    }
  }
  double top = 0;
  for (const PeakText& p : out) top = std::max(top, p.abundance);
  for (PeakText& p : out) p.abundance = Scaled(p.abundance, top);
  return out;
}

std::string LineOf(const PeakText& p) {
  std::string line = p.mzText + '\t' + std::to_string(static_cast<int32_t>(p.abundance));
  if (!p.annotation.empty()) line += '\t' + p.annotation;
  return line;
}

// Whether the lines fit the record's buffers as they are given.
bool LinesFit(const EngineSpectrumRecord& r, const std::vector<std::string>& lines) {
  if (lines.empty()) return true;
  if (r.annotationBuffer == nullptr || r.annotationLines == nullptr) return false;
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 1;
  const int32_t capacity = r.annotationLineCapacity, size = r.annotationBufferSize;
  return lines.size() <= static_cast<size_t>(std::max(capacity, 0)) && total <= static_cast<size_t>(std::max(size, 0));
}

void WriteLines(EngineSpectrumRecord& r, const std::vector<std::string>& lines) {
  r.annotationLineCount = 0;
  if (r.annotationBuffer == nullptr || r.annotationLines == nullptr || r.annotationBufferSize <= 0) return;
  std::memset(r.annotationBuffer, 0, static_cast<size_t>(r.annotationBufferSize));
  size_t used = 0;
  for (const auto& l : lines) {
    std::memcpy(r.annotationBuffer + used, l.data(), l.size());
    r.annotationLines[r.annotationLineCount++] = r.annotationBuffer + used;
    used += l.size() + 1;
  }
}

void WritePeaks(EngineSpectrumRecord& r, const std::vector<Peak>& peaks) {
  std::memset(r.peakMz, 0, sizeof r.peakMz);
  std::memset(r.peakAbundance, 0, sizeof r.peakAbundance);
  r.peakCount = static_cast<int32_t>(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    r.peakMz[i] = peaks[i].mz;
    r.peakAbundance[i] = peaks[i].abundance;
  }
}

std::vector<std::string> PeakTextLines(const std::vector<PeakText>& texts) {
  std::vector<std::string> lines;
  for (const PeakText& p : texts) lines.push_back(LineOf(p));
  return lines;
}

// The string list's items; nullopt when the count names more items than the buffer holds.
std::optional<std::vector<std::string_view>> ReadStrings(const EngineSpectrumRecord& r) {
  std::vector<std::string_view> items;
  const int32_t count = r.stringListCount;
  if (count == 0) return items;
  const int32_t size = r.stringListSize;
  if (count < 0 || r.stringList == nullptr || size <= 0) return std::nullopt;
  const char* p = r.stringList;
  const char* end = p + size;
  for (int32_t i = 0; i < count; ++i) {
    if (p >= end) return std::nullopt;
    const size_t length = strnlen(p, static_cast<size_t>(end - p));
    if (p + length == end) return std::nullopt;
    items.emplace_back(p, length);
    p += length + 1;
  }
  return items;
}

// The value of the first "$:NN" extra field of that number, empty when there is none.
std::string_view ExtraField(const std::vector<std::string_view>& items, int number) {
  char tag[8];
  std::snprintf(tag, sizeof tag, "$:%02d", number);
  for (std::string_view item : items) {
    if (item.size() > 4 && item.starts_with(tag)) return item.substr(4);
  }
  return {};
}

constexpr int kFieldCollisionEnergy = 5, kFieldInstrumentType = 6;

// Polarity and charge from a precursor type such as "[M+H]+", "[M-2H]2-" or "M+".
bool ChargeOfPrecursorType(std::string_view type, int8_t& mode, int8_t& charge) {
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  if (type.empty() || (type.back() != '+' && type.back() != '-')) return false;
  const bool positive = type.back() == '+';
  type.remove_suffix(1);
  int n = 1;
  size_t digits = 0;
  while (digits < type.size() && std::isdigit(static_cast<unsigned char>(type[type.size() - 1 - digits]))) ++digits;
  if (digits > 0 && digits < type.size() && type[type.size() - 1 - digits] == ']') {
    std::from_chars(type.data() + type.size() - digits, type.data() + type.size(), n);
  }
  if (n < 1 || n > 100) return false;
  mode = positive ? 'P' : 'N';
  charge = static_cast<int8_t>(positive ? n : -n);
  return true;
}

}  // namespace

int32_t CmdNormalizeRecord(EngineRequest& r) {
  if (r.record == nullptr) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record;
  const auto peaks = ReadPeaks(rec);
  const auto texts = ReadPeakTexts(rec);
  if (!peaks || !texts) return kEngineBadArgument;
  if (peaks->empty() && texts->empty()) return kEngineNotFound;  // nothing to put in order
  const std::vector<std::string> lines = PeakTextLines(OrderedTexts(*texts));
  if (!LinesFit(rec, lines)) return kEngineBadArgument;
  WritePeaks(rec, OrderedPeaks(*peaks));
  WriteLines(rec, lines);
  return kEngineOk;
}

int32_t CmdProcessRecordA(EngineRequest& r) {
  if (r.record == nullptr || (r.option != 0 && r.option != 1)) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record;
  const bool accurate = r.option == 1;
  const auto peaks = ReadPeaks(rec);
  const auto texts = ReadPeakTexts(rec);
  const auto strings = ReadStrings(rec);
  if (!peaks || !texts || !strings) return kEngineBadArgument;

  std::vector<Peak> nominal = *peaks;
  std::vector<PeakText> kept = OrderedTexts(*texts);
  if (!texts->empty()) {
    // The peak texts are the spectrum: one integer peak per nominal m/z, the largest there.
    std::map<int64_t, double> bins;
    for (const PeakText& p : kept) {
      double& b = bins[std::llround(p.mz)];
      b = std::max(b, p.abundance);
    }
    if (bins.size() > static_cast<size_t>(kEngineMaxPeaks)) return kEngineBadArgument;
    nominal.clear();
    for (const auto& [mz, ab] : bins) nominal.push_back({static_cast<int32_t>(mz), static_cast<int32_t>(ab)});
    if (!accurate) {
      // Nominal m/z say nothing the integer peaks do not; only annotated peaks keep a text.
      std::vector<PeakText> annotated;
      for (PeakText& p : kept) {
        if (p.annotation.empty()) continue;
        p.mzText = std::to_string(std::llround(p.mz));
        annotated.push_back(std::move(p));
      }
      kept = OrderedTexts(std::move(annotated));
    }
  }
  const std::vector<std::string> lines = PeakTextLines(kept);
  if (!LinesFit(rec, lines)) return kEngineBadArgument;

  uint32_t precursor = rec.precursorMz;
  if (accurate && !IsPrecursorMzSet(precursor)) {
    const std::string_view field = ExtraField(*strings, formats::kFieldPrecursorMz);
    if (const auto v = NumberOf(field); v && *v > 1) precursor = PackMass(*v);
  }
  WritePeaks(rec, OrderedPeaks(std::move(nominal)));
  WriteLines(rec, lines);
  rec.precursorMz = precursor;
  return kEngineOk;
}

int32_t CmdProcessRecordB(EngineRequest& r) {
  if (r.record == nullptr || (r.option != 0 && r.option != 1)) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record;
  const auto strings = ReadStrings(rec);
  if (!strings) return kEngineBadArgument;
  if (r.option == 0) {
    // No precursor: the older "unset" forms of the field become 0.
    if (!IsPrecursorMzSet(rec.precursorMz)) rec.precursorMz = 0;
    return kEngineOk;
  }
  if (!IsPrecursorMzSet(rec.precursorMz)) return kEngineBadArgument;
  int8_t mode = rec.ionMode, charge = rec.charge;
  if (mode != 'P' && mode != 'N') {
    if (!ChargeOfPrecursorType(ExtraField(*strings, formats::kFieldPrecursorType), mode, charge)) {
      const std::string_view m = ExtraField(*strings, formats::kFieldIonMode);
      if (m.starts_with("P") || m.starts_with("p")) mode = 'P';
      else if (m.starts_with("N") || m.starts_with("n")) mode = 'N';
      else if (charge != 0) mode = charge > 0 ? 'P' : 'N';
      else return kEngineNotFound;  // nothing tells the polarity of the precursor
    }
  }
  if (charge == 0) charge = mode == 'P' ? 1 : -1;
  if ((mode == 'P') != (charge > 0)) return kEngineBadArgument;  // polarity and charge contradict
  rec.ionMode = mode;
  rec.charge = charge;
  return kEngineOk;
}

int32_t CmdGetRecordText2(EngineRequest& r) {
  std::memset(r.text, 0, sizeof r.text);
  if (r.record2 == nullptr) return kEngineBadArgument;
  const auto strings = ReadStrings(*r.record2);
  if (!strings) return kEngineBadArgument;
  // How the spectrum was taken, in one line: type, precursor, energy, instrument.
  std::string caption;
  auto add = [&](std::string_view prefix, std::string_view value) {
    if (value.empty()) return;
    if (!caption.empty()) caption += "; ";
    caption += prefix;
    caption += value;
  };
  add("", ExtraField(*strings, formats::kFieldSpectrumType));
  add("", ExtraField(*strings, formats::kFieldPrecursorType));
  add("P ", ExtraField(*strings, formats::kFieldPrecursorMz));
  add("CE ", ExtraField(*strings, kFieldCollisionEnergy));
  add("", ExtraField(*strings, kFieldInstrumentType));
  if (caption.empty()) return kEngineNotFound;
  const size_t n = std::min(caption.size(), sizeof r.text - 1);
  std::memcpy(r.text, caption.data(), n);
  return kEngineOk;
}

}  // namespace tolvan32
