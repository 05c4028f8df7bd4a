#include "tolvan/shell/app_settings.h"

#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {
constexpr const char* kMain = "MAIN";
constexpr const char* kReport = "REPORT";
}  // namespace

void ReportSettings::Load(const platform::Profile& profile) {
  tenLargestPeaks = ReadProfileFlag(profile, kReport, "Ten Largest Peaks", true);
  compoundInfo = ReadProfileFlag(profile, kReport, "Compound Info", true);
  massIntensityList = ReadProfileFlag(profile, kReport, "Mass Intensity List", false);
  synonyms = ReadProfileFlag(profile, kReport, "Synonyms", true);
  plot = ReadProfileFlag(profile, kReport, "Plot", true);
  structure = ReadProfileFlag(profile, kReport, "Structure", true);
  firstHitsOnly = ReadProfileFlag(profile, kReport, "First Hits", true);
  firstHitsNumber = ReadProfileIntChecked(profile, kReport, "First Hits Number", 3, 0, 1000, 3);
  includeUnknown = ReadProfileFlag(profile, kReport, "Unknown", false);
  retentionIndex = ReadProfileFlag(profile, kReport, "RI", false);
}

bool ReportSettings::Save(platform::Profile& profile) const {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = WriteProfileFlag(profile, kReport, "Ten Largest Peaks", tenLargestPeaks);
  ok = WriteProfileFlag(profile, kReport, "Compound Info", compoundInfo) && ok;
  ok = WriteProfileFlag(profile, kReport, "Mass Intensity List", massIntensityList) && ok;
  ok = WriteProfileFlag(profile, kReport, "Synonyms", synonyms) && ok;
  ok = WriteProfileFlag(profile, kReport, "Plot", plot) && ok;
  ok = WriteProfileFlag(profile, kReport, "Structure", structure) && ok;
  ok = WriteProfileFlag(profile, kReport, "First Hits", firstHitsOnly) && ok;
  ok = profile.WriteInt(kReport, "First Hits Number", firstHitsNumber) && ok;
  ok = WriteProfileFlag(profile, kReport, "Unknown", includeUnknown) && ok;
  ok = WriteProfileFlag(profile, kReport, "RI", retentionIndex) && ok;
  return batch.Commit() && ok;
}

void AppSettings::Load(const platform::Profile& profile, int32_t captionHeight) {
  LoadWindowPlacement(profile, kMain, mainPlacement, captionHeight);
  program = profile.GetString(kMain, "Program", "Tolvan");
  version = profile.GetString(kMain, "Version", "2.0");
  wrongLibraries = profile.GetString(kMain, "Wrong Libraries", "");
  activeFrame = profile.GetInt(kMain, "Active Frame", 0);
  activeShow = profile.GetInt(kMain, "Active Show", 3);
  displayWarning = ReadProfileFlag(profile, kMain, "Display Warning", true);
  webPermission = ReadProfileIntChecked(profile, kMain, "Web Permission", 0, 0, 2, 0);
  webZovPermission = ReadProfileIntChecked(profile, kMain, "Web ZOV Permission", 0, 0, 2, 0);
  report.Load(profile);
  substructureExport.Load(profile, "Substructure Export");
  substructureImport.Load(profile, "Substructure Import");
  structureImport.Load(profile, "Structure Import");
  exportSpectra.Load(profile, "Export");
  importSpectra.Load(profile, "Import");
}

bool AppSettings::Save(platform::Profile& profile) const {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = SaveWindowPlacement(profile, kMain, mainPlacement);
  ok = profile.WriteString(kMain, "Program", program) && ok;
  ok = profile.WriteString(kMain, "Version", version) && ok;
  ok = profile.WriteString(kMain, "Wrong Libraries", wrongLibraries) && ok;
  ok = profile.WriteInt(kMain, "Active Frame", activeFrame) && ok;
  ok = profile.WriteInt(kMain, "Active Show", activeShow) && ok;
  ok = WriteProfileFlag(profile, kMain, "Display Warning", displayWarning) && ok;
  ok = profile.WriteInt(kMain, "Web Permission", webPermission) && ok;
  ok = profile.WriteInt(kMain, "Web ZOV Permission", webZovPermission) && ok;
  ok = report.Save(profile) && ok;
  ok = substructureExport.Save(profile, "Substructure Export") && ok;
  ok = substructureImport.Save(profile, "Substructure Import") && ok;
  ok = structureImport.Save(profile, "Structure Import") && ok;
  ok = exportSpectra.Save(profile, "Export") && ok;
  ok = importSpectra.Save(profile, "Import") && ok;
  return batch.Commit() && ok;
}

}  // namespace tolvan
