#include "corvash/compound_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/automation/automation_ids.h"
#include "common/packed_mass.h"
#include "platform/codepage.h"

namespace corvash {
namespace {

using automation::Value;

// A fixed field's text (Windows-1252, up to its NUL and at most `limit` bytes) as UTF-8.
std::string FieldText(const char* field, size_t size, size_t limit) {
  return platform::Cp1252ToUtf8(std::string_view(field, strnlen(field, std::min(size, limit))));
}

std::optional<std::string> NullWhenEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The value of the last field tagged `tag` in the record's string list: from after the
// tag to a tab or the entry's end.
std::string TaggedField(const EngineSpectrumRecord& r, std::string_view tag) {
  std::string found;
  if (r.stringList == nullptr || r.stringListSize <= 0) return found;
  const std::string_view list(r.stringList, static_cast<size_t>(r.stringListSize));
  size_t at = 0;
  for (int32_t i = 0; i < r.stringListCount && at < list.size(); ++i) {
    const size_t end = std::min(list.find('\0', at), list.size());
    const std::string_view entry = list.substr(at, end - at);
    if (const size_t t = entry.find(tag); t != std::string_view::npos) {
      const std::string_view value = entry.substr(t + tag.size());
      found = platform::Cp1252ToUtf8(value.substr(0, std::min(value.find('\t'), value.size())));
    }
    at = end + 1;
  }
  return found;
}

std::optional<std::string> PackedText(uint32_t packed) {
  if (packed < (1u << 30) || packed == 0xFFFFFFFFu) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", PackedMassDecimals(packed), UnpackMass(packed));
  return std::string(text);
}

Value NumbersOf(const EngineSpectrumRecord& r) {
  const uint32_t w = static_cast<uint32_t>(r.idLow) & 0xFFFF;
  const auto wide = static_cast<int32_t>(w * 65537u);  // w x 65536 + w, as the 32 bits it fills
  return Value::Numbers(automation::kVtI4, {static_cast<double>(r.casNumber), static_cast<double>(r.registryNumber),
                                            static_cast<double>(wide), static_cast<double>(r.nominalMW), 0});
}

Value TextsOf(const EngineSpectrumRecord& r, std::string_view name) {
  const std::string nameText = platform::Cp1252ToUtf8(name.substr(0, std::min<size_t>(name.size(), 511)));
  return Value::Texts({NullWhenEmpty(nameText), NullWhenEmpty(FieldText(r.formula, sizeof r.formula, 23)),
                       FieldText(r.text, sizeof r.text, 199)});
}

Value PeaksOf(const EngineSpectrumRecord& r) {
  const int32_t n = std::clamp(int32_t{r.peakCount}, 0, kEngineMaxPeaks);
  if (n == 0) return Value::Empty();
  std::vector<double> pairs;
  pairs.reserve(2 * static_cast<size_t>(n));
  // Whole 32-bit values: the receiver accepts them and drops what is out of its range.
  for (int32_t i = 0; i < n; ++i) {
    pairs.push_back(r.peakMz[i]);
    pairs.push_back(r.peakAbundance[i]);
  }
  return Value::Numbers(automation::kVtI4, std::move(pairs));
}

Value StructureOf(const StructureRecord& s) {
  const StructureRecordCounts c = CheckedStructureCounts(s);
  if (c.points == 0) return Value::Empty();
  std::vector<double> v = {static_cast<double>(c.points), static_cast<double>(2 * c.bonds), static_cast<double>(c.rings),
                           static_cast<double>(c.labels), static_cast<double>(s.mode & 0xFFFF)};
  for (int i = 0; i < c.points; ++i) {
    v.push_back(s.pointX[i]);
    v.push_back(s.pointY[i]);
  }
  for (int i = 0; i < c.bonds; ++i) v.push_back(static_cast<int8_t>(s.bondType[i]));
  for (int i = 0; i < c.rings; ++i) {
    v.push_back(s.ringX[i]);
    v.push_back(s.ringY[i]);
  }
  for (int i = 0; i < c.labels; ++i) {
    v.push_back(s.labelX[i]);
    v.push_back(s.labelY[i]);
  }
  for (int i = 0; i < c.labels; ++i) v.push_back(s.labelPoint[i]);
  // 16-bit values as the interpreter expects them, unless a coordinate would not fit.
  const bool fits16 = std::all_of(v.begin(), v.end(), [](double x) { return x >= INT16_MIN && x <= INT16_MAX; });
  return Value::Numbers(fits16 ? automation::kVtI2 : automation::kVtI4, std::move(v));
}

Value LabelsOf(const StructureRecord& s) {
  const StructureRecordCounts c = CheckedStructureCounts(s);
  if (c.labels == 0 || c.points == 0) return Value::Empty();
  std::string bytes;
  for (int i = 0; i < c.labels; ++i) {
    const char* slot = s.labelText + static_cast<ptrdiff_t>(i) * c.labelSlotWidth;
    bytes.append(slot, strnlen(slot, 5));
    bytes += '\r';
  }
  return Value::Text(platform::Cp1252ToUtf8(bytes));
}

Value AnnotationsOf(const EngineSpectrumRecord& r) {
  if (r.annotationLines == nullptr || r.annotationLineCount <= 0) return Value::Null();
  const int32_t n = std::min(int32_t{r.annotationLineCount}, std::max(int32_t{r.annotationLineCapacity}, 0));
  std::vector<std::optional<std::string>> texts;
  for (int32_t i = 0; i < n; ++i) {
    const char* line = r.annotationLines[i];
    const std::string_view text = line != nullptr ? std::string_view(line, strnlen(line, 1023)) : std::string_view();
    const size_t tab1 = std::min(text.find('\t'), text.size());
    const std::string_view rest = tab1 < text.size() ? text.substr(tab1 + 1) : std::string_view();
    texts.push_back(platform::Cp1252ToUtf8(text.substr(0, tab1)));
    texts.push_back(platform::Cp1252ToUtf8(rest.substr(0, std::min(rest.find('\t'), rest.size()))));
  }
  if (texts.empty()) return Value::Null();
  return Value::Texts(std::move(texts));
}

// The precursor texts: its type and m/z as the record's tagged fields give them, the exact
// mass, the charge and the packed precursor m/z. A record read without its string list (a
// hit) still holds the precursor m/z, the ion mode and the charge in fixed fields, so those
// go whatever the list holds; a charge the record leaves at 0 is the ion mode's sign. Null
// when the record names no part of a precursor.
Value PrecursorOf(const EngineSpectrumRecord& r) {
  const std::optional<std::string> precursorMz = PackedText(r.precursorMz);
  std::optional<std::string> charge;
  if (r.charge != 0) charge = std::to_string(static_cast<int>(r.charge));
  else if (precursorMz && (r.ionMode == 'P' || r.ionMode == 'N')) charge = r.ionMode == 'N' ? "-1" : "1";
  std::vector<std::optional<std::string>> texts = {TaggedField(r, "$:03"), TaggedField(r, "$:04"),
                                                   PackedText(r.exactMass), charge, precursorMz};
  const bool none = std::all_of(texts.begin(), texts.end(), [](const auto& t) { return !t || t->empty(); });
  if (none) return Value::Null();
  return Value::Texts(std::move(texts));
}

}  // namespace

Value BuildCompoundTransferArray(const EngineSpectrumRecord& r, std::string_view name) {
  std::vector<Value> items(automation::kTransferPositions);
  items[automation::kPosNumbers] = NumbersOf(r);
  items[automation::kPosTexts] = TextsOf(r, name);
  items[automation::kPosPeaks] = PeaksOf(r);
  items[automation::kPosStructure] = StructureOf(r.structure);
  items[automation::kPosLabels] = LabelsOf(r.structure);
  items[automation::kPosAccuratePeaks] = AnnotationsOf(r);
  items[automation::kPosPrecursor] = PrecursorOf(r);
  return Value::Variants(std::move(items));
}

}  // namespace corvash
