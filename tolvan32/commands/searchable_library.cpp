#include "tolvan32/commands/searchable_library.h"

#include <string>
#include <utility>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/commands/retention_index_types.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

// Search indexes of the registered libraries, read from their files in the library folder
// (or built and written there) on the first search and kept while that snapshot of the
// derived files is current, with the compound facts that constraints check (read from the
// store in the same go). The cache holds neither the library nor the mapped files open.
struct SearchIndexes {
  std::unique_ptr<CompoundFacts> facts;
  std::unique_ptr<search::SearchIndex> index;
  std::unique_ptr<search::TandemIndex> tandem;  // read on the first tandem search
  std::unique_ptr<RetentionIndexTypes> riTypes;  // from the RI index file, when current
};

namespace {

LibraryCache<SearchIndexes>& IndexCache() { return MadeOnFirstUse(Engine::Instance().kept().searchIndexes); }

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
  SearchIndexes* entry = IndexCache().Current(library, snapshot);
  if (entry == nullptr || !entry->index || !entry->facts) {
    auto made = std::make_unique<SearchIndexes>();
    if (const int32_t e = CompoundFacts::Load(*library, *snapshot, &made->facts); e != kEngineOk) return e;
    made->index = SearchIndexOf(*library, *snapshot, *made->facts);
    made->riTypes = RetentionIndexTypes::Open(LibraryFilePath(library->folder(), kRetentionIndexFileName),
                                              GenerationOf(*snapshot), snapshot->size());
    entry = IndexCache().Keep(library, snapshot, std::move(made));
  }
  out->snapshot = snapshot;
  out->index = entry->index.get();
  out->facts = entry->facts.get();
  out->riTypes = entry->riTypes.get();
  out->tandemSpectra = entry->facts->tandemCount();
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

int32_t TandemSearchableAt(int32_t position, TandemLibrary* out) {
  if (const int32_t e = SearchableAt(position, &out->library); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  SearchIndexes* kept = nullptr;
  if (const int32_t e = KeptIndexesAt(position, out->library, &library, &kept); e != kEngineOk) return e;
  if (!kept->tandem) {
    int32_t e = kEngineOk;
    kept->tandem = TandemIndexOf(*library, *out->library.snapshot, *out->library.facts, &e);
    if (e != kEngineOk) return e;
  }
  out->index = kept->tandem.get();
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
  kept->tandem = std::move(tandem);
  status.Percent(100);
  return kEngineOk;
}

}  // namespace tolvan32
