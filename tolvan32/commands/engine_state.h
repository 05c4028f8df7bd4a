#pragma once
// The engine's state between calls: whether it is open and which libraries are registered
// at which position. Positions are the 0-based order of the last registration; a library
// that could not be opened keeps its position with the error it gave.
//
// For the engine's own commands (and the search code): Engine::Instance().Library(position,
// &library) gives the registered library, or an error code for a bad position.
//
// What else outlives a call is listed in Engine::Kept, in this header alone: the commands'
// per-library caches, the last first pass of a library search, the open Any Peaks query and
// the cursors of the sequential listing and the names list. The structure files and the
// temporary structure store have a holder of their own (structure_sources.h), emptied at
// close too. Engine commands come one at a time, so none of it takes a lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tolvan32/index/library.h"

namespace tolvan32 {

// Each kept value's type lives beside the command that makes it.
template <typename T>
class LibraryCache;
struct SearchIndexes;       // searchable_library.cpp
class AccuratePeakIndex;    // accurate_peak_index.h
struct KeptSubstructures;   // analysis_commands.cpp
class NameList;             // name_list.h
struct PeakLists;           // any_peaks_commands.cpp
class IsotopeMassIndex;     // isotope_mass_index.h
struct FirstPass;           // spectrum_search_commands.cpp
struct AnyPeaksQuery;       // any_peaks_commands.cpp
struct NamesCursor;         // name_commands.cpp

class Engine {
 public:
  static Engine& Instance();

  bool isOpen() const { return open_; }
  void Open() { open_ = true; }
  // Closes every library (rebuilding stale derived files of user libraries first) and
  // drops everything kept between calls.
  void Close();

  struct Registered {
    std::filesystem::path folder;
    std::shared_ptr<tolvan32::Library> library;  // null when it could not be opened
    int32_t error = 0;
    std::string message;
  };

  // Replaces the registration with these folders, in order. Libraries already open at the
  // same folder are kept open. Returns the first error of a library (0 when all opened).
  int32_t Register(const std::vector<std::filesystem::path>& folders, StatusReporter* status);
  size_t registeredCount() const { return registered_.size(); }
  const Registered* At(int position) const;

  // The library at `position`: kEngineBadLibrary outside the registration, the library's
  // own error when it could not be opened.
  int32_t Library(int position, std::shared_ptr<tolvan32::Library>* out) const;

  // Forgets the library at `position` (after it was deleted); the position stays taken.
  void Forget(int position);

  // The record that ENGINE_SELECT_RECORD made current: a spectrum of a registered library.
  // A new registration, a forgotten library or a close leaves no record current.
  struct CurrentRecord {
    int position = -1;
    int32_t id = 0;
  };
  void SelectRecord(int position, int32_t id) { current_ = {position, id}; }
  const CurrentRecord& currentRecord() const { return current_; }

  // ENGINE_BEGIN_READS: library reads hold their read transactions (Library::HoldReads)
  // until EndReads, which every command but a read calls first.
  void BeginReads() { holdingReads_ = true; }
  bool holdingReads() const { return holdingReads_; }
  void EndReads();

  // What the commands keep from one call to the next. Closing the engine drops all of it.
  //
  // The caches (library_cache.h) keep one value per registered library, made from one
  // snapshot of its derived files; each is made on the first command that needs it
  // (MadeOnFirstUse). They hold neither the library nor its snapshot: a library that closes (left
  // out of a new registration, forgotten after its deletion) or whose files are rebuilt
  // loses its value at that cache's next use.
  struct Kept {
    // The search indexes, compound facts, tandem index and RI types of each library, for
    // every search and constraint.
    std::shared_ptr<LibraryCache<SearchIndexes>> searchIndexes;
    // The accurate peaks by m/z and by loss, for the Any Peaks conditions A and D.
    std::shared_ptr<LibraryCache<AccuratePeakIndex>> accuratePeaks;
    // The substructure table (or that the library has none), for the substructure scores.
    std::shared_ptr<LibraryCache<KeptSubstructures>> substructures;
    // The sorted names, for the names list and the name look-ups.
    std::shared_ptr<LibraryCache<NameList>> names;
    // Every peak by nominal m/z, for the Any Peaks conditions on nominal peaks.
    std::shared_ptr<LibraryCache<PeakLists>> peakLists;
    // The isotope masses of the compounds, for the look-ups by exact mass.
    std::shared_ptr<LibraryCache<IsotopeMassIndex>> isotopeMasses;
    // The last library search's first pass, for the refining pass that follows it: taken by
    // the next spectrum search of either kind. It holds the snapshots of the libraries it
    // searched (so their derived files stay mapped) until then, even when a new
    // registration leaves them out.
    std::shared_ptr<FirstPass> firstPass;
    // The Any Peaks query between its begin and end commands: its conditions with what each
    // met. It holds the libraries it was begun on open until it ends or a new one begins.
    std::shared_ptr<AnyPeaksQuery> anyPeaks;
    // Where the last page of the names list began (library, order and place), so that a
    // move is counted from there; the client's closing of its list forgets it.
    std::shared_ptr<NamesCursor> namesCursor;
    // Per registration position, the identifier after which the next page of a sequential
    // listing starts; a listing that starts with "0" sets it back.
    std::map<int, int64_t> listingCursors;
  };
  Kept& kept() { return kept_; }

 private:
  bool open_ = false;
  std::vector<Registered> registered_;
  CurrentRecord current_;
  bool holdingReads_ = false;
  Kept kept_;  // after registered_: at exit the first pass lets go of its snapshots before the libraries close
};

// The value in a slot of Engine::Kept, made on the first use.
template <typename T>
T& MadeOnFirstUse(std::shared_ptr<T>& slot) {
  if (!slot) slot = std::make_shared<T>();
  return *slot;
}

}  // namespace tolvan32
