/*
 * Turns the fields of a spectrum into display text and takes named fields out of its comment. The
 * formatters read the spectrum and return new strings. For the comment, SplitFieldNames cuts each
 * list entry into names, TakeCommentField removes one name at a time from a working copy, and
 * ExtractCommentFields gathers the results in groups that CommentFieldsText joins into one line.
 */
#include "tolvan/engine_client/spectrum_info_texts.h"

#include <cstdio>

#include "common/msms_summary.h"
#include "common/packed_mass.h"
#include "common/ri_column_label.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"

namespace tolvan {

std::string FormatPackedMass(uint32_t packed) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", PackedMassDecimals(packed), UnpackMass(packed));
  return text;
}

std::string FormatExactMass(const SpectrumRef& spectrum) {
  return IsExactMassSet(spectrum->ExactMass) ? FormatPackedMass(spectrum->ExactMass) : std::string();
}

std::string FormatPrecursorMz(const SpectrumRef& spectrum) {
  const uint32_t packed = spectrum->PrecursorMz;
  if (!IsPrecursorMzSet(packed)) return {};
  // Only values from 0x3C000000 up, all ones excepted, are asked for their own number of decimals;
  // the others print with two.
  const int decimals = packed >= 0x3C000000u && packed != 0xFFFFFFFFu ? PackedMassDecimals(packed) : 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, UnpackMass(packed));
  return text;
}

std::string FormatPeakPairs(const SpectrumRef& spectrum) {
  std::string pairs;
  for (const PeakAnnotation& p : GetPeakTexts(spectrum)) {
    if (!pairs.empty()) pairs += ',';
    // GetPeakTexts writes "Tr" for a zero abundance, and it is turned back into a number here:
    // peaks 51 (Tr) and 78 (999) give "51:0,78:999".
    pairs += p.mz + ':' + (p.abundance == "Tr" ? std::string("0") : p.abundance);
  }
  return pairs;
}

std::string GetMsmsSummary(const SpectrumRef& spectrum) { return MsmsSummaryOfFields(spectrum->ExtraFields); }

std::string GetInChIKey(const SpectrumRef& spectrum) {
  for (const std::string& item : spectrum->ExtraFields) {
    if (IsExtraField(item) && ExtraFieldNumber(item) == kExtraFieldInChIKey) return std::string(ExtraFieldValue(item));
  }
  return {};
}

std::string FormatRiValueText(const SpectrumRiValue& value) {
  std::string text = RiColumnLabel(value.column) + std::to_string(value.index);
  if (value.column == kRiDefined) return text;
  // A deviation needs two values at least: index 1200 with deviation 5 and count 3 ends as "1200±5
  // (3)", with count 1 as "1200±N/A (1)".
  text += value.count < 2 ? std::string("\u00b1N/A") : "\u00b1" + std::to_string(value.deviation);
  return text + " (" + std::to_string(value.count) + ")";
}

void GetRiTextLines(const SpectrumRef& spectrum, std::vector<std::string>& lines) {
  // Lines already in the vector stay, as it is not cleared first.
  for (const SpectrumRiValue& v : spectrum->RiValues) lines.push_back(FormatRiValueText(v));
}

int GetExtraFieldLabelsAndValues(const SpectrumRef& spectrum, std::vector<std::string>& labels,
                                 std::vector<std::string>& values) {
  labels.clear();
  values.clear();
  for (const std::string& item : spectrum->ExtraFields) {
    if (!IsExtraField(item)) continue;
    const int number = ExtraFieldNumber(item);
    // Drops items whose number is not two digits (-1) and numbers beyond the label table, such as
    // the name suffix, 99.
    if (number < 0 || number >= kExtraFieldLabelCount) continue;
    const std::string_view label = ExtraFieldLabel(number);
    if (label.empty()) continue;
    labels.emplace_back(label);
    std::string value(ExtraFieldValue(item));
    if (number == kExtraFieldInChIKey) value += "   Non-stereo";
    // Label and value are pushed in the same pass, so equal indexes belong together.
    values.push_back(std::move(value));
  }
  return static_cast<int>(labels.size());
}

bool SplitFieldNames(std::string_view entry, std::vector<std::string>& names) {
  names.clear();
  size_t at = 0;
  while (at < entry.size()) {
    while (at < entry.size() && entry[at] == ' ') ++at;
    // find gives npos for the last name; min turns that into the end of the entry, which also ends
    // the loop.
    const size_t end = std::min(entry.find(' ', at), entry.size());
    if (end > at) names.emplace_back(entry.substr(at, end - at));
    at = end;
  }
  return !names.empty();
}

bool TakeCommentField(std::string& text, std::string_view name, std::string& value) {
  const std::string key = std::string(name) + "=";
  const size_t start = text.find(key);
  // The name must stand alone: looking for "Name=" inside "FullName=x" fails here, because the
  // character before it is not a blank.
  if (start == std::string::npos || (start > 0 && text[start - 1] != ' ')) return false;
  size_t at = start + key.size();
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size()) return false;
  std::string found;
  if (text[at] == '"') {
    const size_t close = text.find('"', at + 1);
    // An unclosed quote fails before anything is erased, which keeps `text` and `value` as they
    // were.
    if (close == std::string::npos) return false;
    found = text.substr(at + 1, close - at - 1);
    at = close + 1;
  } else {
    const size_t end = std::min(text.find(' ', at), text.size());
    found = text.substr(at, end - at);
    at = end;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  // The blanks after the value go too, so the neighbours stay one blank apart: taking B from `A=1
  // B="x y" C=2` gives "x y" and leaves "A=1 C=2".
  text.erase(start, at - start);
  value = std::move(found);
  return true;
}

bool ExtractCommentFields(const SpectrumRef& spectrum, const std::vector<std::string>& fieldList,
                          std::vector<std::string>& names, std::vector<std::string>& values, std::string& rest) {
  // The fields are cut from this copy; the spectrum's own comment stays whole.
  rest = spectrum->Comment;
  names.clear();
  values.clear();
  std::vector<std::string> entryNames;
  for (const std::string& entry : fieldList) {
    SplitFieldNames(entry, entryNames);
    bool any = false;
    for (const std::string& name : entryNames) {
      std::string value;
      if (!TakeCommentField(rest, name, value)) continue;
      names.push_back(name);
      values.push_back(std::move(value));
      any = true;
    }
    if (any) {
      // The empty pair closes the entry's group: A and B found for one entry and C for the next
      // give A, B, "", C, "". The size therefore exceeds the number of fields.
      names.emplace_back();
      values.emplace_back();
    }
  }
  return !names.empty();
}

std::string CommentFieldsText(const SpectrumRef& spectrum, const std::vector<std::string>& fieldList) {
  std::vector<std::string> names, values;
  std::string rest;
  ExtractCommentFields(spectrum, fieldList, names, values, rest);
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // Skips the group separators as well as fields with an empty quoted value.
    if (!names[i].empty() && !values[i].empty()) text += names[i] + ":" + values[i] + " ";
  }
  return text;
}

}  // namespace tolvan
