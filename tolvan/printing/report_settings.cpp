/*
 * Loads and saves the report choices under one profile section, both driven by the same field
 * table, so a setting's key is written only once.
 */
#include "tolvan/printing/report_settings.h"

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

constexpr const char* kReport = "REPORT";

using R = ReportSettings;
// The inherited members need the explicit `<R>`: `&R::plot` has the type `bool ReportContent::*`,
// from which the base class would be deduced instead.
constexpr auto kReportFields = Fields<R>(
    FlagField<R>(&R::tenLargestPeaks, "Ten Largest Peaks", true),
    FlagField<R>(&R::compoundInfo, "Compound Info", true),
    FlagField<R>(&R::massIntensityList, "Mass Intensity List", false),  // the initial value is true
    FlagField<R>(&R::synonyms, "Synonyms", true),
    FlagField<R>(&R::plot, "Plot", true),
    FlagField<R>(&R::structure, "Structure", true),
    FlagField(&R::firstHitsOnly, "First Hits", true),
    IntField(&R::firstHitsNumber, "First Hits Number", 3).Range(0, 1000, 3),
    FlagField(&R::includeUnknown, "Unknown", false),
    FlagField<R>(&R::retentionIndex, "RI", false));
static_assert(IsWellFormed(kReportFields));

}  // namespace

void ReportSettings::Load(const platform::Profile& profile) { LoadFields(kReportFields, *this, profile, kReport); }

bool ReportSettings::Save(platform::Profile& profile) const {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  const bool ok = SaveFields(kReportFields, *this, profile, kReport);
  // Commit stands first so that it runs even when a field failed to save; the result is true only
  // if both succeeded.
  return batch.Commit() && ok;
}

}  // namespace tolvan
