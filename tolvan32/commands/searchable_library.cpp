#include "tolvan32/commands/searchable_library.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/commands/retention_index_types.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/search/kept_tandem_index.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

// Search indexes of the registered libraries, read from their files in the library folder
// (or built and written there) on the first search that needs each, and kept while that
// snapshot of the derived files is current, with the compound facts that constraints check
// (read from the store with the nominal-mass index, or when the tandem index must be built).
// The cache holds neither the library nor the snapshot's files open; a tandem index read in
// place keeps its own file mapped (until a large one's copy in memory takes its place).
struct SearchIndexes {
  std::unique_ptr<CompoundFacts> facts;
  std::unique_ptr<search::SearchIndex> index;
  std::unique_ptr<search::KeptTandemIndex> tandem;  // read on the first tandem search
  std::unique_ptr<RetentionIndexTypes> riTypes;  // from the RI index file, when current
};

namespace {

LibraryCache<SearchIndexes>& IndexCache() { return MadeOnFirstUse(Engine::Instance().kept().searchIndexes); }

// What is kept for the library's snapshot; an empty entry when nothing is yet.
SearchIndexes& KeptFor(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot) {
  if (SearchIndexes* entry = IndexCache().Current(library, snapshot)) return *entry;
  return *IndexCache().Keep(library, snapshot, std::make_unique<SearchIndexes>());
}

int32_t LoadFacts(Library& library, const LibraryIndex& snapshot, SearchIndexes& kept) {
  if (kept.facts) return kEngineOk;
  return CompoundFacts::Load(library, snapshot, &kept.facts);
}

// The indexes kept for the library at `position`, made current by SearchableAt.
int32_t KeptIndexesAt(int32_t position, const SearchableLibrary& searchable, std::shared_ptr<Library>* library,
                      SearchIndexes** out) {
  if (const int32_t e = Engine::Instance().Library(position, library); e != kEngineOk) return e;
  *out = IndexCache().Current(*library, searchable.snapshot);
  return *out != nullptr ? kEngineOk : kEngineNotFound;
}

}  // namespace

int32_t SearchableAt(int32_t position, SearchableLibrary* out) {
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = library->Index(&snapshot); e != kEngineOk) return e;
  SearchIndexes& entry = KeptFor(library, snapshot);
  if (!entry.index) {
    if (const int32_t e = LoadFacts(*library, *snapshot, entry); e != kEngineOk) return e;
    entry.index = SearchIndexOf(*library, *snapshot, *entry.facts);
    entry.riTypes = RetentionIndexTypes::Open(LibraryFilePath(library->folder(), kRetentionIndexFileName),
                                              GenerationOf(*snapshot), snapshot->size());
  }
  out->snapshot = snapshot;
  out->index = entry.index.get();
  out->facts = entry.facts.get();
  out->riTypes = entry.riTypes.get();
  out->tandemSpectra = entry.facts->tandemCount();
  return kEngineOk;
}

bool SearchableLibrary::IsTandemSpectrum(size_t row) const { return tandemSpectra != 0 && facts->IsTandem(row); }

RiValues RetentionIndicesOf(const SearchableLibrary& library, size_t row) {
  RiValues values = library.facts->retentionIndices(row);
  if (library.riTypes != nullptr) values.defaultBits = library.riTypes->TypeOf(row);
  return values;
}

int32_t RebuildRetentionIndexTypesAt(int32_t position, uint8_t typeBits, StatusReporter& status) {
  SearchableLibrary searchable;
  if (const int32_t e = SearchableAt(position, &searchable); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  SearchIndexes* kept = nullptr;
  if (const int32_t e = KeptIndexesAt(position, searchable, &library, &kept); e != kEngineOk) return e;
  if (status.Cancelled()) return kEngineCancelled;
  auto types = RetentionIndexTypes::Build(*searchable.facts, typeBits);
  std::string why;
  if (!types->Write(LibraryFilePath(library->folder(), kRetentionIndexFileName), GenerationOf(*searchable.snapshot),
                    &why)) {
    status.Text("The RI index cannot be written: " + why);
    return kEngineIoError;
  }
  kept->riTypes = std::move(types);
  status.Percent(100);
  return kEngineOk;
}

int32_t TandemSearchableAt(int32_t position, bool withFacts, TandemLibrary* out) {
  if (withFacts) {
    if (const int32_t e = SearchableAt(position, &out->library); e != kEngineOk) return e;
  }
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  if (!withFacts) {
    if (const int32_t e = library->Index(&out->library.snapshot); e != kEngineOk) return e;
  }
  SearchIndexes& kept = KeptFor(library, out->library.snapshot);
  if (!kept.tandem) {
    int32_t e = kEngineOk;
    const auto facts = [&](int32_t* error) -> const CompoundFacts* {
      *error = LoadFacts(*library, *out->library.snapshot, kept);
      return *error == kEngineOk ? kept.facts.get() : nullptr;
    };
    auto read = TandemIndexOf(*library, *out->library.snapshot, facts, &e);
    if (e != kEngineOk) return e;
    std::error_code sizeError;
    const auto fileBytes =
        std::filesystem::file_size(LibraryFilePath(library->folder(), TandemIndexFileName(library->kind())), sizeError);
    if (read) kept.tandem = std::make_unique<search::KeptTandemIndex>(std::move(read), sizeError ? 0 : fileBytes);
  }
  // Engine calls come one at a time, and no call leaves a pointer to the index behind: here
  // a complete copy may take the place of the index read in place.
  out->index = kept.tandem ? kept.tandem->Current() : nullptr;
  return kEngineOk;
}

int32_t RebuildTandemIndexAt(int32_t position, StatusReporter& status) {
  SearchableLibrary searchable;
  if (const int32_t e = SearchableAt(position, &searchable); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  SearchIndexes* kept = nullptr;
  if (const int32_t e = KeptIndexesAt(position, searchable, &library, &kept); e != kEngineOk) return e;
  status.Text("Reading the peaks of the library");
  int32_t e = kEngineOk;
  auto tandem = BuildTandemIndex(*library, *searchable.snapshot, *searchable.facts, &e, [&](int percent) {
    status.Percent(percent * 9 / 10);
    return status.Cancelled();
  });
  if (!tandem) return e != kEngineOk ? e : kEngineCancelled;
  status.Text("Writing the hybrid search index");
  std::string why;
  if (!WriteTandemIndexFile(*library, GenerationOf(*searchable.snapshot), *tandem, &why)) {
    status.Text("The hybrid search index cannot be written: " + why);
    return kEngineIoError;
  }
  kept->tandem = std::make_unique<search::KeptTandemIndex>(std::move(tandem));
  status.Percent(100);
  return kEngineOk;
}

}  // namespace tolvan32
