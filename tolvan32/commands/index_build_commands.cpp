// The index builds of a library, each made from the library's own records and written into
// its folder whatever the files held before, with progress and cancel through the status
// procedure (the client drives the whole bar: progress bytes 0/0):
//   ENGINE_BUILD_EXACT_MW_INDEX     the isotope masses of the compounds (isotope_mass_index.h)
//   ENGINE_BUILD_ACCURATE_MZ_INDEX  the accurate peaks by m/z and by loss (accurate_peak_index.h)
//   ENGINE_BUILD_HYBRID_INDEX       the tandem and hybrid search index (search/tandem_search.h)
//   ENGINE_BUILD_INCHIKEY_INDEX     the InChIKey equivalence store (tamrix/equivalence_store.h)
//   ENGINE_BUILD_RI_INDEX           the column type of untyped retention indices
//                                   (retention_index_types.h), from the request's RI type bits

#include <string>
#include <vector>

#include "tamrix/equivalence_store.h"
#include "tamrix/tamrix.h"
#include "tolvan32/commands/accurate_peak_index.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/isotope_mass_index.h"
#include "tolvan32/commands/searchable_library.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {
namespace {

const char* EquivalenceFileName(LibraryKind kind) {
  switch (kind) {
    case LibraryKind::kMain: return kTamrixMainFileName;
    case LibraryKind::kReplicate: return kTamrixReplicateFileName;
    case LibraryKind::kUser: break;
  }
  return kTamrixUserFileName;
}

}  // namespace

int32_t CmdBuildExactMwIndex(EngineRequest& r) {
  std::shared_ptr<Library> library;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &library, &position);
      e != kEngineOk)
    return e;
  StatusReporter status(r);
  SearchableLibrary searchable;
  if (const int32_t e = SearchableAt(position, &searchable); e != kEngineOk) return e;
  return RebuildIsotopeMassIndex(library, searchable.snapshot, *searchable.facts, status);
}

int32_t CmdBuildAccurateMzIndex(EngineRequest& r) {
  StatusReporter status(r);
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = RequireLibrarySnapshot(r, status, &library, &snapshot); e != kEngineOk) return e;
  const AccuratePeakIndex* index = nullptr;
  return AccuratePeakIndexOf(library, snapshot, true, &index, &status);
}

int32_t CmdBuildHybridIndex(EngineRequest& r) {
  std::shared_ptr<Library> library;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &library, &position);
      e != kEngineOk)
    return e;
  StatusReporter status(r);
  return RebuildTandemIndexAt(position, status);
}

int32_t CmdBuildRiIndex(EngineRequest& r) {
  int position = 0;
  std::shared_ptr<Library> library;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &library, &position);
      e != kEngineOk)
    return e;
  StatusReporter status(r);
  return RebuildRetentionIndexTypesAt(position, r.riFlags, status);
}

int32_t CmdBuildInChIKeyIndex(EngineRequest& r) {
  StatusReporter status(r);
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = RequireLibrarySnapshot(r, status, &library, &snapshot); e != kEngineOk) return e;
  status.Text("Grouping InChIKeys");
  std::vector<tamrix::KeyedSpectrum> spectra;
  for (size_t row = 0; row < snapshot->size(); ++row) {
    const std::string_view key = snapshot->inchiKeys()[row].View();
    if (key.empty()) continue;
    spectra.push_back({snapshot->ids()[row], snapshot->registryNumbers()[row], snapshot->casNumbers()[row],
                       snapshot->nominalMW()[row], std::string(key)});
  }
  if (status.Cancelled()) return kEngineCancelled;
  std::string why;
  const auto file = LibraryFilePath(library->folder(), EquivalenceFileName(library->kind()));
  if (!tamrix::WriteEquivalenceStore(file, spectra, &why)) {
    status.Text(why);
    return kEngineIoError;
  }
  status.Percent(100);
  return kEngineOk;
}

}  // namespace tolvan32
