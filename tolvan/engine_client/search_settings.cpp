#include "tolvan/engine_client/search_settings.h"

#include "tolvan/engine_client/library_list.h"
#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {

constexpr const char* kMainSection = "MAIN";
constexpr const char* kLibraryFolderKey = "Library Directory";
constexpr const char* kInchiSection = "ICHI";
constexpr const char* kRiSection = "RI";
constexpr const char* kUnspecifiedRiKey = "Unspecified RI";

}  // namespace

std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void LoadSearchSettings(const platform::Profile& profile, bool readFolder, SearchSettings& s) {
  if (readFolder) s.libraryFolder = profile.GetString(kMainSection, kLibraryFolderKey, "");
  s.libraryFolder = WithTrailingSeparator(std::move(s.libraryFolder));
  LoadAnyPeaksOptions(s.anyPeaks, profile);
  LoadSearchOptions(s.searchOptions, profile);
  LoadOtherSearchOptions(s.otherSearch, profile);
  LoadSearchConstraints(s.constraints, profile);
  LoadPeptideSearchOptions(s.peptide, profile);
  LoadExactMassOptions(kExactMassSearchSection, s.exactMass, profile);
  LoadPrecursorOptions(kPrecursorSearchSection, s.precursor, profile);
  LoadRiSearchOptions(kRiSearchSection, s.riSearch, profile);
  s.inchiOn = ReadProfileFlag(profile, kInchiSection, "On", true);
  s.inchiIsotope = ReadProfileFlag(profile, kInchiSection, "Isotope", true);
  s.inchiStereo = ReadProfileFlag(profile, kInchiSection, "Stereo", false);
  s.inchiDerivative = ReadProfileFlag(profile, kInchiSection, "Derivative", false);
  s.unspecifiedRiType = ReadProfileIntChecked(profile, kRiSection, kUnspecifiedRiKey, kRiTypeSemiStandardNonPolar,
                                              kRiTypeStandardNonPolar, kRiTypeUnspecified, kRiTypeUnspecified);
}

bool SaveSearchSettings(const SearchSettings& s, const LibraryList& libraries, platform::Profile& profile) {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = profile.WriteString(kMainSection, kLibraryFolderKey, s.libraryFolder);
  ok = libraries.SaveToProfile(profile) && ok;
  ok = SaveAnyPeaksOptions(s.anyPeaks, profile) && ok;
  ok = SaveSearchOptions(s.searchOptions, profile) && ok;
  ok = SaveOtherSearchOptions(s.otherSearch, profile) && ok;
  ok = SaveSearchConstraints(s.constraints, profile) && ok;
  ok = SavePeptideSearchOptions(s.peptide, profile) && ok;
  ok = SaveExactMassOptions(s.exactMass, kExactMassSearchSection, profile) && ok;
  ok = SavePrecursorOptions(s.precursor, kPrecursorSearchSection, profile) && ok;
  ok = SaveRiSearchOptions(s.riSearch, kRiSearchSection, profile) && ok;
  ok = WriteProfileFlag(profile, kInchiSection, "On", s.inchiOn) && ok;
  ok = WriteProfileFlag(profile, kInchiSection, "Isotope", s.inchiIsotope) && ok;
  ok = WriteProfileFlag(profile, kInchiSection, "Stereo", s.inchiStereo) && ok;
  ok = WriteProfileFlag(profile, kInchiSection, "Derivative", s.inchiDerivative) && ok;
  ok = profile.WriteInt(kRiSection, kUnspecifiedRiKey, s.unspecifiedRiType) && ok;
  return batch.Commit() && ok;
}

}  // namespace tolvan
