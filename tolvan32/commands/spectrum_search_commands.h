#pragma once
// The library spectrum searches at the request-block boundary: the request's library-search
// fields as a search request, the query record as peaks, the extra score columns of a
// search type, and the writing of a finished search into the caller's hit and score
// arrays. The search handlers themselves are declared in engine_commands.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/store/engine_status.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/search/tandem_search.h"

namespace tolvan32 {

// The query of a record: its peaks as they are (count bounded to the record's 800), and the
// InChIKey of its "$:28" string, which the InChIKey presearch takes when no key is typed.
struct RecordQuery {
  std::vector<int32_t> mz;
  std::vector<int32_t> abundance;
  int32_t nominalMw = 0;
  std::string inchiKey;
  search::QuerySpectrum query() const;
};
RecordQuery QueryOfRecord(const EngineSpectrumRecord& record);

// Type, reverse, penalize, presearch kind, limits, hit limit, InChIKey, and a progress
// callback that reports through the request's status procedure (percent within
// progressFrom..progressTo, then a cancel query) on the calling thread.
search::SearchRequest SearchRequestFromEngine(const EngineRequest& request);

class CompoundFacts;

// One registered library as the searches see it: the current snapshot of its derived
// files, the search index of its peaks and the compound facts that constraints check,
// built on first use and kept while that snapshot is current.
class RetentionIndexTypes;
struct SearchableLibrary {
  std::shared_ptr<const LibraryIndex> snapshot;
  const search::SearchIndex* index = nullptr;
  const CompoundFacts* facts = nullptr;
  const RetentionIndexTypes* riTypes = nullptr;  // the RI index, when the library has a current one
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
int32_t TandemSearchableAt(int32_t position, TandemLibrary* out);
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

// The store generation the snapshot's files were made from: the files derived from them
// (search and names indexes) carry it.
uint64_t GenerationOf(const LibraryIndex& snapshot);
// Whether files may be written into `folder` (derived files are kept in memory otherwise).
bool FolderWritable(const std::filesystem::path& folder);

struct StoredSpectrum;

// The tandem index of a new library, fed every spectrum as the build stores it, so that
// writing the index needs no second pass over the store. A feed takes the spectra of a
// library of tandem spectra only: it stops (and holds nothing) when the first spectrum has
// no precursor m/z or the identifiers do not rise, and the index is then made from the store.
class TandemIndexFeed {
 public:
  TandemIndexFeed();
  ~TandemIndexFeed();
  void Add(const StoredSpectrum& s);
  // Whether the feed took exactly the spectra of `ids`, in that order (a library's rows).
  bool Holds(std::span<const int32_t> ids) const;
  std::unique_ptr<search::TandemIndex> Finish();  // once

 private:
  std::unique_ptr<search::TandemIndex::Builder> builder_;
  bool stopped_ = false;
  size_t count_ = 0;
  int32_t firstId_ = 0, lastId_ = 0;
  search::TandemSpectrumIn in_;
  std::string joined_;
};

// Writes the search index files of the library in `folder` (the nominal-mass one always,
// the tandem one when the library has spectra with a precursor m/z), as a library builder
// does once the library is made; the tandem index from `tandem` when it holds the
// library's spectra. The searches read them, and make them again when they are missing,
// stale or damaged.
int32_t WriteSearchIndexFiles(const std::filesystem::path& folder, std::string* error,
                              TandemIndexFeed* tandem = nullptr);

// The tandem query of a record: accurate peaks from its annotation lines when they have
// any, else its nominal peaks; the precursor from `packedPrecursor` when nonzero, else
// from the record; the polarity from the ion mode, else the sign of the charge. `accurate`
// says whether the peaks came from the annotation lines. `listIndex`, when given, gets each
// peak's place in the list the client shows: its annotation line when the record has lines
// (-1 for a nominal peak that no line names), else its place among the record's peaks.
search::TandemSpectrumIn TandemQueryOfRecord(const EngineSpectrumRecord& record, uint32_t packedPrecursor,
                                             bool* accurate = nullptr, std::vector<int32_t>* listIndex = nullptr);

// One extra score column of a search type: its name, its kind and what it shows of a hit.
struct ExtraColumn {
  const char* name;
  int8_t kind;
  float (*value)(const search::SearchHit&);
};
std::vector<ExtraColumn> ExtraColumnsFor(int32_t searchType, bool withRi = false);

// Writes hits (through `locatorOf`), match, probability, reverse match, the named extra
// columns, the in-library factor and hitCount; never more than hitCapacity or maxHits.
int32_t WriteSearchAnswer(EngineRequest& request, const search::SearchOutcome& outcome,
                          const std::function<EngineHit(const search::SearchHit&)>& locatorOf);

}  // namespace tolvan32
