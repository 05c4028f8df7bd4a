#pragma once
// A registered library as the searches see it: the current snapshot of its derived files,
// its search indexes and the compound facts that constraints check, made on first use and
// kept while that snapshot is current; and the rebuilds of its tandem and RI indexes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tolvan32/commands/retention_index.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/tandem_search.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {

class CompoundFacts;
class RetentionIndexTypes;

// One registered library as the searches see it: the current snapshot of its derived
// files, the search index of its peaks and the compound facts that constraints check,
// built on first use and kept while that snapshot is current.
struct SearchableLibrary {
  std::shared_ptr<const LibraryIndex> snapshot;
  const search::SearchIndex* index = nullptr;
  const CompoundFacts* facts = nullptr;
  const RetentionIndexTypes* riTypes = nullptr;  // the RI index, when the library has a current one
  size_t tandemSpectra = 0;                      // CompoundFacts::IsTandem
  // Whether the EI searches have any spectrum of it to score (a library of tandem spectra alone has none).
  bool HoldsEiSpectra() const { return tandemSpectra < snapshot->size(); }
  bool IsTandemSpectrum(size_t row) const;
};
// The library at `position` as the searches see it, or its error.
int32_t SearchableAt(int32_t position, SearchableLibrary* out);

// The tandem index of the library at `position` (accurate peaks from the store's
// annotation lines, else the nominal peaks; precursor m/z, else the nominal MW for the
// searches by precursor MW), built with the searchable library and kept as long.
struct TandemLibrary {
  SearchableLibrary library;
  const search::TandemIndex* index = nullptr;
};
// Without `withFacts` only `library.snapshot` of it is set: the search reads nothing of the
// compound facts, the nominal-mass index or the RI index (a tandem search without
// constraints, retention indices or an EI query).
int32_t TandemSearchableAt(int32_t position, bool withFacts, TandemLibrary* out);
// Makes the tandem index of the library at `position` from its store whatever its file
// holds, writes the file and keeps the index for the searches (kEngineCancelled when the
// status procedure asked to stop, kEngineIoError when the file cannot be written).
int32_t RebuildTandemIndexAt(int32_t position, StatusReporter& status);
// Makes the RI index of the library at `position` (its indices of no type taken as of the
// column type `typeBits` where the spectrum was stored without one), writes its file and
// keeps it for the searches.
int32_t RebuildRetentionIndexTypesAt(int32_t position, uint8_t typeBits, StatusReporter& status);
// The stored retention indices of a row as the searches take them: with the types of the RI
// index, when the library has one.
RiValues RetentionIndicesOf(const SearchableLibrary& library, size_t row);

}  // namespace tolvan32
