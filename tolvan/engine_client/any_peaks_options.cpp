#include "tolvan/engine_client/any_peaks_options.h"

#include <algorithm>

#include "common/mass_query.h"
#include "tolvan/engine_client/mass_tolerance.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/profile_values.h"
#include "tolvan/engine_client/record_stream.h"

namespace tolvan {

namespace {

constexpr const char* kSection = kAnyPeaksOptionsSection;
constexpr size_t kConditionMinBytes = 3 * 4 + 2 + 2 * 4 + 2 * 4 + 4;  // with two empty strings

// The text between the next pair of double quotes after `pos`.
bool ScanQuoted(std::string_view text, size_t& pos, std::string& value) {
  const size_t open = text.find('"', pos);
  if (open == std::string_view::npos) return false;
  const size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  value = text.substr(open + 1, close - open - 1);
  pos = close + 1;
  return true;
}

void AddTolerance(MassQueryWriter& query, const PeakCondition& c) {
  if (c.tolerance.empty()) return;
  query.Add(c.toleranceUnits == kUnitsPpm ? MassQueryKey::kTolerancePpm : MassQueryKey::kToleranceMmu, c.tolerance);
}

}  // namespace

void InitPeakCondition(PeakCondition& condition) { condition = PeakCondition{}; }

void LoadAnyPeaksOptions(AnyPeaksOptions& o, const platform::Profile& p) {
  o.minMatched = p.GetInt(kSection, "Other", 0);
  o.hitListSize = ReadProfileIntChecked(p, kSection, "Hitlist size", 100, 1, 1000, 100);
  const int32_t count = ReadProfileIntChecked(p, kSection, "Peaks", 0, 0, kMaxPeakConditions, 0);
  o.conditions.clear();
  for (int32_t i = 0; i < count; ++i) {
    PeakCondition condition;
    if (ParsePeakCondition(p.GetString(kSection, "Peak" + std::to_string(i), ""), condition)) {
      o.conditions.push_back(std::move(condition));
    }
  }
  if (o.minMatched < 0 || o.minMatched > static_cast<int32_t>(o.conditions.size())) o.minMatched = 0;
}

bool SaveAnyPeaksOptions(const AnyPeaksOptions& o, platform::Profile& p) {
  // More conditions than the profile keeps are not written, so the count always reads back.
  const size_t count = std::min<size_t>(o.conditions.size(), kMaxPeakConditions);
  bool ok = true;
  ok &= p.WriteInt(kSection, "Other", o.minMatched);
  ok &= p.WriteInt(kSection, "Peaks", static_cast<int32_t>(count));
  ok &= p.WriteInt(kSection, "Hitlist size", o.hitListSize);
  for (size_t i = 0; i < kMaxPeakConditions; ++i) {
    ok &= p.WriteString(kSection, "Peak" + std::to_string(i), i < count ? FormatPeakConditionText(o.conditions[i]) : "");
  }
  return ok;
}

std::string FormatPeakConditionText(const PeakCondition& c) {
  std::string text = std::to_string(c.mz) + " " + std::to_string(c.lowIntensity) + " " + std::to_string(c.highIntensity) + " ";
  AppendUtf16Unit(text, c.kind);
  text += " " + std::to_string(c.valueKind) + " " + std::to_string(c.toleranceUnits);
  text += " \"" + c.value + "\" \"" + c.tolerance + "\"";
  return text;
}

bool ParsePeakCondition(std::string_view text, PeakCondition& condition) {
  PeakCondition c;
  size_t pos = 0;
  if (!ScanInt(text, pos, c.mz) || !ScanInt(text, pos, c.lowIntensity) || !ScanInt(text, pos, c.highIntensity)) return false;
  if (c.mz < 0 || c.mz > 2000 || c.highIntensity < c.lowIntensity || c.highIntensity > 1000) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  size_t length = 0;
  c.kind = FirstUtf16Unit(text.substr(pos), length);
  if (length == 0) return false;
  pos += length;
  switch (c.kind) {
    case kPeakNormal:
    case kPeakLoss:
    case kPeakRank:
    case kPeakMaxMass:
      break;
    case kPeakExactMass:
    case kPeakAccurateMz:    // saved by every version, read back since this one
    case kPeakAccurateLoss:
      if (!ScanInt(text, pos, c.valueKind) || !ScanInt(text, pos, c.toleranceUnits)) return false;
      if (c.valueKind < 0 || c.valueKind > 3 || c.toleranceUnits < 0 || c.toleranceUnits > 2) return false;
      if (!ScanQuoted(text, pos, c.value) || !ScanQuoted(text, pos, c.tolerance)) return false;
      break;
    default:
      return false;
  }
  condition = std::move(c);
  return true;
}

std::string FormatPeakConditionQuery(const PeakCondition& c) {
  MassQueryWriter query;
  switch (c.kind) {
    case kPeakExactMass:
      query.Add(c.valueKind == 2 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      AddTolerance(query, c);
      if (c.valueKind == 1) query.Add(MassQueryKey::kCharge, int32_t{1});
      break;
    case kPeakAccurateLoss:
      query.Add(c.valueKind == 1 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      AddTolerance(query, c);
      break;
    case kPeakAccurateMz:
      query.Add(c.valueKind == 3 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      if (c.valueKind == 0 || c.valueKind == 1) query.Add(MassQueryKey::kPolarity, c.valueKind == 0 ? '+' : '-');
      AddTolerance(query, c);
      break;
    default:
      break;
  }
  return query.text();
}

std::string FormatExactMassPeakCondition(const PeakCondition& c) {
  const std::string value = c.valueKind == 1 ? c.value + "(+)" : c.value;
  return value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

std::string FormatAccurateMzPeakCondition(const PeakCondition& c) {
  const std::string value = c.valueKind == 0 ? c.value + "(+)" : c.valueKind == 1 ? c.value + "(-)" : c.value;
  return value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

std::string FormatLossPeakCondition(const PeakCondition& c) {
  return c.value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

void WritePeakConditionToStream(const PeakCondition& c, OutStream& out) {
  out.WriteInt32(c.mz);
  out.WriteInt32(c.lowIntensity);
  out.WriteInt32(c.highIntensity);
  WriteWideChar(out, c.kind);
  out.WriteInt32(c.valueKind);
  out.WriteInt32(c.toleranceUnits);
  WriteStreamString(out, c.value);
  WriteStreamString(out, c.tolerance);
  out.WriteInt32(c.polarity);
}

void ReadPeakConditionFromStream(PeakCondition& c, InStream& in) {
  if (!in.good()) return;
  in.ReadInt32(c.mz);
  in.ReadInt32(c.lowIntensity);
  in.ReadInt32(c.highIntensity);
  ReadWideChar(in, c.kind);
  in.ReadInt32(c.valueKind);
  in.ReadInt32(c.toleranceUnits);
  ReadStreamString(in, c.value);
  ReadStreamString(in, c.tolerance);
  in.ReadInt32(c.polarity);
}

void WritePeakConditionsToStream(const std::vector<PeakCondition>& conditions, OutStream& out) {
  WriteRecordVector(out, conditions, [](OutStream& o, const PeakCondition& c) { WritePeakConditionToStream(c, o); });
}

void ReadPeakConditionsFromStream(std::vector<PeakCondition>& conditions, InStream& in) {
  ReadRecordVector(in, conditions, [](InStream& i, PeakCondition& c) { ReadPeakConditionFromStream(c, i); }, kConditionMinBytes);
}

}  // namespace tolvan
