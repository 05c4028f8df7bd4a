#include "tolvan/engine_client/imp_exp.h"

#include "tolvan/base/profile_values.h"

namespace tolvan {

bool CImpExp::Save(platform::Profile& profile, std::string_view section) const {
  bool ok = profile.WriteInt(section, "Filter", filter);
  ok = profile.WriteString(section, "Dir", folder) && ok;
  return ok;
}

void CImpExp::Load(const platform::Profile& profile, std::string_view section) {
  filter = profile.GetInt(section, "Filter", 1);
  folder = profile.GetString(section, "Dir", "");
}

void CImpExpSpect::Load(const platform::Profile& profile, std::string_view section) {
  CImpExp::Load(profile, section);
  synonyms = ReadProfileFlag(profile, section, "Synonyms", false);
  ms1AccurateMass = ReadProfileIntChecked(profile, section, "MS1 Accurate mass", 0, 0, 2, 0);
  coeff = ReadProfileRealPair(profile, section, "Coeff", {1.0, 0.0});
  addToSpecList = ReadProfileIntChecked(profile, section, "Add to speclist", 0, 0, 2, 0);
  precursorAccuracy = ReadProfileIntChecked(profile, section, "Precursor Accuracy", 4, 0, 7, 4);
  peakAccuracy = ReadProfileIntChecked(profile, section, "Peak Accuracy", 4, 0, 7, 4);
  insourcePeakAccuracy = ReadProfileIntChecked(profile, section, "Insource Peak Accuracy", 4, 0, 7, 4);
  thresholdPercentActive = ReadProfileFlag(profile, section, "Threshold Percent Active", false);
  thresholdPercent = ReadProfileRealChecked(profile, section, "Threshold Percent", 0.0, 0.0, 100.0, 0.0);
  thresholdAbsoluteActive = ReadProfileFlag(profile, section, "Threshold Absolute Active", false);
  thresholdAbsolute = ReadProfileRealChecked(profile, section, "Threshold Absolute", 0.0, 0.0, 1e10, 0.0);
  riType = ReadProfileIntChecked(profile, section, "RI type", 3, 0, 3, 3);
}

bool CImpExpSpect::Save(platform::Profile& profile, std::string_view section) const {
  bool ok = CImpExp::Save(profile, section);
  ok = WriteProfileFlag(profile, section, "Synonyms", synonyms) && ok;
  ok = profile.WriteInt(section, "MS1 Accurate mass", ms1AccurateMass) && ok;
  ok = WriteProfileRealPair(profile, section, "Coeff", coeff) && ok;
  ok = profile.WriteInt(section, "Add to speclist", addToSpecList) && ok;
  ok = profile.WriteInt(section, "Precursor Accuracy", precursorAccuracy) && ok;
  ok = profile.WriteInt(section, "Peak Accuracy", peakAccuracy) && ok;
  ok = profile.WriteInt(section, "Insource Peak Accuracy", insourcePeakAccuracy) && ok;
  ok = WriteProfileFlag(profile, section, "Threshold Percent Active", thresholdPercentActive) && ok;
  ok = WriteProfileReal(profile, section, "Threshold Percent", thresholdPercent) && ok;
  ok = WriteProfileFlag(profile, section, "Threshold Absolute Active", thresholdAbsoluteActive) && ok;
  ok = WriteProfileReal(profile, section, "Threshold Absolute", thresholdAbsolute) && ok;
  ok = profile.WriteInt(section, "RI type", riType) && ok;
  return ok;
}

}  // namespace tolvan
