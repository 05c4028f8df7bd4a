/*
 * Loads and saves AppSettings through one compile-time table, kAppFields, which ties each member
 * to its key and default, so that reading and writing cannot drift apart. Load and Save treat the
 * window placement first and then hand the table over with MAIN as the section.
 */
#include "tolvan/shell/app_settings.h"

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

constexpr const char* kMain = "MAIN";
// The main window's placement comes first, read and written apart (its load repairs it
// with the caller's caption height).
constexpr auto kAppFields = [] {
  using A = AppSettings;
  // These defaults, not the member initialisers, apply when a key is missing: activeShow becomes
  // 3, not 0. Range turns a stored permission of 7 into kWebAskEachTime. The CImpExp records share
  // one Load and Save, so sections of their own keep their keys apart.
  return Fields<A>(
      TextField(&A::program, "Program", "Tolvan"),
      TextField(&A::version, "Version", "2.0"),
      TextField(&A::wrongLibraries, "Wrong Libraries", ""),
      IntField(&A::activeFrame, "Active Frame", 0),
      IntField(&A::activeShow, "Active Show", 3),
      FlagField(&A::displayWarning, "Display Warning", true),
      IntField(&A::webPermission, "Web Permission", kWebAskEachTime).Range(0, 2, kWebAskEachTime),
      IntField(&A::webZovPermission, "Web ZOV Permission", kWebAskEachTime).Range(0, 2, kWebAskEachTime),
      TextField(&A::onlineServiceServer, "ZOV Server", ""),
      PartRecord<&ReportSettings::Load, &ReportSettings::Save>(&A::report),
      PartRecord<&CImpExp::Load, &CImpExp::Save>(&A::substructureExport).In("Substructure Export"),
      PartRecord<&CImpExp::Load, &CImpExp::Save>(&A::substructureImport).In("Substructure Import"),
      PartRecord<&CImpExp::Load, &CImpExp::Save>(&A::structureImport).In("Structure Import"),
      PartRecord<&CImpExpSpect::Load, &CImpExpSpect::Save>(&A::exportSpectra).In("Export"),
      PartRecord<&CImpExpSpect::Load, &CImpExpSpect::Save>(&A::importSpectra).In("Import"));
}();
static_assert(IsWellFormed(kAppFields));

}  // namespace

void AppSettings::Load(const platform::Profile& profile, int32_t captionHeight) {
  LoadWindowPlacement(profile, kMain, mainPlacement, captionHeight);
  LoadFields(kAppFields, *this, profile, kMain);
}

bool AppSettings::Save(platform::Profile& profile) const {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = SaveWindowPlacement(profile, kMain, mainPlacement);
  // SaveFields here and Commit below stand before `ok` in their conditions, so both still run
  // after an earlier failure.
  ok = SaveFields(kAppFields, *this, profile, kMain) && ok;
  return batch.Commit() && ok;
}

}  // namespace tolvan
