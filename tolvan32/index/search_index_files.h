#pragma once
// The search indexes' derived files in a library folder: the nominal-mass search index and
// the tandem index. The searches read a file when it is of the snapshot's generation and
// sound, and else make the index from the snapshot (and the store) and write the file for
// the next run; a library builder writes both once the library is made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/formats/record_conversion.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/search/search_index.h"
#include "tolvan32/search/tandem_search.h"

namespace tolvan32 {

// The store generation the snapshot's files were made from: the files derived from them
// (search and names indexes) carry it.
uint64_t GenerationOf(const LibraryIndex& snapshot);
// Whether files may be written into `folder` (derived files are kept in memory otherwise).
bool FolderWritable(const std::filesystem::path& folder);

// The nominal-mass search index of a snapshot, from its file when that is current, else
// built and (in a writable folder) written. A missing, stale or damaged file is never an
// error: the index is made again from the snapshot, which the store backs.
std::unique_ptr<search::SearchIndex> SearchIndexOf(const Library& library, const LibraryIndex& snapshot,
                                                   const CompoundFacts& facts);
// The tandem index of a snapshot, read (in place, from its mapped file) or built and written
// as SearchIndexOf does; null with `*error` set when the store cannot be read. `facts` is
// asked for the compound facts only when the index must be built (null with its error set
// when they cannot be read).
std::unique_ptr<search::TandemIndex> TandemIndexOf(Library& library, const LibraryIndex& snapshot,
                                                   const std::function<const CompoundFacts*(int32_t*)>& facts,
                                                   int32_t* error);

// The tandem index of a snapshot made from the store: accurate peaks from the annotation
// lines, in identifier order as the rows are, else the nominal peaks. Null with `*error` set
// when the store cannot be read, and without when `progress` asked to stop.
std::unique_ptr<search::TandemIndex> BuildTandemIndex(Library& library, const LibraryIndex& snapshot,
                                                      const CompoundFacts& facts, int32_t* error,
                                                      const search::ProgressCallback& progress = {});
// Writes the tandem index file of `library` (atomically); false with `*error` when it
// cannot be written.
bool WriteTandemIndexFile(const Library& library, uint64_t generation, const search::TandemIndex& index,
                          std::string* error);

// Peaks of "m/z<TAB>abundance[<TAB>text]" lines split at `separator`; false when a line has
// no m/z with decimals (whole numbers say nothing the nominal peaks do not). `lineOf`, when
// given, gets each peak's line number (lines that give no peak are counted too).
bool PeaksOfLines(std::string_view joined, char separator, std::vector<search::TandemPeak>& peaks,
                  std::vector<int32_t>* lineOf = nullptr);

struct StoredSpectrum;

// The tandem index of a new library, fed every spectrum as the build stores it, so that
// writing the index needs no second pass over the store. A feed takes the spectra of a
// library of tandem spectra only: it stops (and holds nothing) when the first spectrum has
// no precursor m/z or the identifiers do not rise, and the index is then made from the store.
class TandemIndexFeed {
 public:
  TandemIndexFeed();
  ~TandemIndexFeed();
  // `linePeaks`: the peaks of the spectrum's annotation lines as the conversion wrote them
  // (formats::ImportedToEngineRecord); when empty, the lines are read.
  void Add(const StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks = {});
  // Whether the feed took exactly the spectra of `ids`, in that order (a library's rows).
  bool Holds(std::span<const int32_t> ids) const;
  // Makes the index from what was fed, ahead of Finish: a builder does it while its store
  // commits, with a processor free.
  void FinishAhead();
  std::unique_ptr<search::TandemIndex> Finish();  // once

 private:
  std::unique_ptr<search::TandemIndex::Builder> builder_;
  std::unique_ptr<search::TandemIndex> finished_;
  bool stopped_ = false;
  size_t count_ = 0;
  int32_t firstId_ = 0, lastId_ = 0;
  search::TandemSpectrumIn in_;
};

// Writes the search index files of the library in `folder` (the nominal-mass one always,
// the tandem one when the library has spectra with a precursor m/z), as a library builder
// does once the library is made; the tandem index from `tandem` when it holds the
// library's spectra. The searches read them, and make them again when they are missing,
// stale or damaged.
int32_t WriteSearchIndexFiles(const std::filesystem::path& folder, std::string* error,
                              TandemIndexFeed* tandem = nullptr);

}  // namespace tolvan32
