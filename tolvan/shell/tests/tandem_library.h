#pragma once
// "kesp_msms", the tandem library the MSMS window shows, made for a road test as it is
// made for the program: by the library builder from MassBank's tandem spectra, with its tree
// text, its store read-only. For test programs that link tolvan32_gunzip.

#include <filesystem>
#include <string>

#include "platform/testing/test_support.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {

// Builds `library` from the first `spectra` records of `msmsGz` (MassBank's msms.msp.gz),
// unpacked into `folder`, with `builder` (the path of tolvan-libbuild). The builder's run;
// status -1 when the file could not be unpacked. Once built, nobody may write the store.
inline tolvan32::testing::ChildRun MakeTandemLibrary(const std::string& builder, const std::filesystem::path& msmsGz,
                                                     const std::filesystem::path& folder,
                                                     const std::filesystem::path& library, size_t spectra) {
  const std::filesystem::path unpacked = folder / "msms.msp";
  const std::filesystem::path tandem = folder / "tandem.msp";
  if (!testing_support::GunzipFile(msmsGz, unpacked)) return {};
  testing_support::WriteTextFile(tandem, FirstMspRecords(unpacked, spectra).text);
  tolvan32::testing::ChildRun build = RunLibraryBuilder(builder, "user", library, tandem, folder);
  if (build.status == 0) {
    using std::filesystem::perms;
    std::filesystem::permissions(library / "USER.DBU", perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  return build;
}

}  // namespace tolvan
