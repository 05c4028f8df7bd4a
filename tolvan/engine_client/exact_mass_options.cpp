#include "tolvan/engine_client/exact_mass_options.h"

#include "common/mass_query.h"
#include "tolvan/base/profile_values.h"
#include "tolvan/engine_client/record_stream.h"

namespace tolvan {

namespace {
constexpr int32_t kGain = 0;
}  // namespace

void InitExactMassOptions(ExactMassOptions& options) { options = ExactMassOptions{}; }

void LoadExactMassOptions(std::string_view s, ExactMassOptions& o, const platform::Profile& p) {
  o.valueKind = ReadProfileIntChecked(p, s, "ExMass Type", 0, 0, 2, 0);
  o.value = p.GetString(s, "ExMass Value", "");
  o.units = ReadProfileIntChecked(p, s, "ExMass Units", 0, 0, 1, 0);
  o.tolerance = p.GetString(s, "ExMass Tolerance", "");
  o.gainKind = ReadProfileIntChecked(p, s, "ExMass Gain Type", 0, 0, 1, 0);
  o.gainFormula = p.GetString(s, "ExMass Gain Value", "");
  o.charge = p.GetInt(s, "ExMass Charge", 1);
  o.noElectronMass = ReadProfileFlag(p, s, "ExMass Correction", false);
  o.isotopeMatching = ReadProfileIntChecked(p, s, "ExMass Precursor Type", 0, 0, 1, 0);
  o.isotopeIndex = p.GetInt(s, "ExMass Peaks", 1);
}

bool SaveExactMassOptions(const ExactMassOptions& o, std::string_view s, platform::Profile& p) {
  bool ok = true;
  ok &= p.WriteInt(s, "ExMass Type", o.valueKind);
  ok &= p.WriteString(s, "ExMass Value", o.value);
  ok &= p.WriteInt(s, "ExMass Units", o.units);
  ok &= p.WriteString(s, "ExMass Tolerance", o.tolerance);
  ok &= p.WriteInt(s, "ExMass Gain Type", o.gainKind);
  ok &= p.WriteString(s, "ExMass Gain Value", o.gainFormula);
  ok &= p.WriteInt(s, "ExMass Charge", o.charge);
  ok &= WriteProfileFlag(p, s, "ExMass Correction", o.noElectronMass);
  ok &= p.WriteInt(s, "ExMass Precursor Type", o.isotopeMatching);
  ok &= p.WriteInt(s, "ExMass Peaks", o.isotopeIndex);
  return ok;
}

std::string FormatExactMassQuery(const ExactMassOptions& o) {
  MassQueryWriter query;
  query.Add(o.valueKind == kValueFormula ? MassQueryKey::kFormula : MassQueryKey::kMass, o.value);
  if (!o.tolerance.empty()) {
    query.Add(o.units == kUnitsMmu ? MassQueryKey::kToleranceMmu : MassQueryKey::kTolerancePpm, o.tolerance);
  }
  if (o.valueKind != kValueFormula && !o.gainFormula.empty()) {
    query.Add(o.gainKind == kGain ? MassQueryKey::kGain : MassQueryKey::kLoss, o.gainFormula);
  }
  if (o.valueKind == kValueMz) {
    query.Add(MassQueryKey::kCharge, o.charge).Add(MassQueryKey::kElectronCorrection, int32_t{o.noElectronMass ? 0 : 1});
  }
  return query.text();
}

int32_t ExactMassIsotopeCount(const ExactMassOptions& o) { return o.isotopeMatching ? o.isotopeIndex + 1 : 0; }

std::string DescribeExactMassOptions(const ExactMassOptions& o) {
  std::string text;
  if (o.valueKind == kValueFormula) {
    text = o.value;
  } else if (o.valueKind == kValueMz) {
    text = "m/z = " + o.value + "(" + (o.charge >= 0 ? "+" : "") + std::to_string(o.charge) + ")";
  } else {
    text = "m = " + o.value;
  }
  if (o.valueKind != kValueFormula && !o.gainFormula.empty()) {
    text += (o.gainKind == kGain ? " - " : " + ") + o.gainFormula;
  }
  text += FormatToleranceSuffix(o.tolerance, o.units, o.valueKind == kValueMass);
  if (o.isotopeMatching && o.isotopeIndex != -1) {
    text += o.isotopeIndex == 0 ? ", 1 isotope" : ", " + std::to_string(o.isotopeIndex + 1) + " isotopes";
  }
  if (o.valueKind == kValueMz && o.noElectronMass) text += ", m(e) = 0";
  return text;
}

void WriteExactMassOptionsToStream(const ExactMassOptions& o, OutStream& out) {
  out.WriteInt32(o.valueKind);
  out.WriteInt32(o.units);
  out.WriteInt32(o.gainKind);
  out.WriteInt32(o.charge);
  WriteFlagInt(out, o.noElectronMass);
  out.WriteInt32(o.isotopeMatching);
  out.WriteInt32(o.isotopeIndex);
  WriteStreamString(out, o.value);
  WriteStreamString(out, o.tolerance);
  WriteStreamString(out, o.gainFormula);
}

void ReadExactMassOptionsFromStream(ExactMassOptions& o, InStream& in) {
  if (!in.good()) return;
  in.ReadInt32(o.valueKind);
  in.ReadInt32(o.units);
  in.ReadInt32(o.gainKind);
  in.ReadInt32(o.charge);
  ReadFlagInt(in, o.noElectronMass);
  in.ReadInt32(o.isotopeMatching);
  in.ReadInt32(o.isotopeIndex);
  ReadStreamString(in, o.value);
  ReadStreamString(in, o.tolerance);
  ReadStreamString(in, o.gainFormula);
}

}  // namespace tolvan
