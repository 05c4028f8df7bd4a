/*
 * Moves the search settings between the profile and one SearchSettings record. A single table
 * lists the nested option records, each with its own load and save functions, and the loose
 * InChIKey and column-type values, so loading and saving cover the same members. The library
 * folder and the library list are handled outside the table. subtypeOfKind has no row, which keeps
 * it out of the profile.
 */
#include "tolvan/engine_client/search_settings.h"

#include "tolvan/engine_client/library_list.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

constexpr const char* kMainSection = "MAIN";
constexpr const char* kLibraryFolderKey = "Library Directory";
constexpr const char* kInchiSection = "ICHI";
constexpr const char* kRiSection = "RI";

using namespace record_fields;

// Each record keeps its own section (or is given one); the library folder is read and
// written apart, with the library list.
constexpr auto kSearchSettingsFields = [] {
  using S = SearchSettings;
  return Fields<S>(
      PartRecord<LoadAnyPeaksOptions, SaveAnyPeaksOptions>(&S::anyPeaks),
      PartRecord<LoadSearchOptions, SaveSearchOptions>(&S::searchOptions),
      PartRecord<LoadOtherSearchOptions, SaveOtherSearchOptions>(&S::otherSearch),
      PartRecord<LoadSearchConstraints, SaveSearchConstraints>(&S::constraints),
      PartRecord<LoadPeptideSearchOptions, SavePeptideSearchOptions>(&S::peptide),
      PartRecord<LoadExactMassOptions, SaveExactMassOptions>(&S::exactMass).In(kExactMassSearchSection),
      PartRecord<LoadPrecursorOptions, SavePrecursorOptions>(&S::precursor).In(kPrecursorSearchSection),
      PartRecord<LoadRiSearchOptions, SaveRiSearchOptions>(&S::riSearch).In(kRiSearchSection),
      FlagField(&S::inchiOn, "On", true).In(kInchiSection),
      FlagField(&S::inchiIsotope, "Isotope", true).In(kInchiSection),
      FlagField(&S::inchiStereo, "Stereo", false).In(kInchiSection),
      FlagField(&S::inchiDerivative, "Derivative", false).In(kInchiSection),
      IntField(&S::unspecifiedRiType, "Unspecified RI", kRiTypeSemiStandardNonPolar)
          .Range(kRiTypeStandardNonPolar, kRiTypeUnspecified, kRiTypeUnspecified)
          .In(kRiSection));
}();
static_assert(IsWellFormed(kSearchSettingsFields));

}  // namespace

std::string WithTrailingSeparator(std::string folder) {
  // "lib" becomes "lib/" and "lib/" stays as it is. An empty folder must stay empty, since a lone
  // "/" would name the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void LoadSearchSettings(const platform::Profile& profile, bool readFolder, SearchSettings& s) {
  if (readFolder) s.libraryFolder = profile.GetString(kMainSection, kLibraryFolderKey, "");
  // Runs even when the folder was not read, so a folder the caller had already set gets its
  // separator too.
  s.libraryFolder = WithTrailingSeparator(std::move(s.libraryFolder));
  LoadFields(kSearchSettingsFields, s, profile, kMainSection);
}

bool SaveSearchSettings(const SearchSettings& s, const LibraryList& libraries, platform::Profile& profile) {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = profile.WriteString(kMainSection, kLibraryFolderKey, s.libraryFolder);
  // The call stands before `&& ok` so that it runs even after an earlier failure; the other way
  // round, short-circuiting would skip the remaining writes.
  ok = libraries.SaveToProfile(profile) && ok;
  ok = SaveFields(kSearchSettingsFields, s, profile, kMainSection) && ok;
  // Commit comes first for the same reason: it is attempted even when a key failed, and either
  // failure makes the result false.
  return batch.Commit() && ok;
}

}  // namespace tolvan
