#pragma once
// The library list: one record per usable library folder, in the order the libraries are
// registered with the engine, so that a record's index is the library index that spectrum
// locators and engine hits carry; and for each of the twelve search types the search order
// (which libraries that type searches, first to last).
//
// Every operation that writes orders keeps, for each type, the non-zero ranks of all
// records exactly 1..n, each once. Selections and name lists are built from the ranks in
// rank order and never leave a slot empty, even for records read from outside.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "platform/profile.h"
#include "tolvan/engine_client/library_discovery.h"
#include "tolvan/engine_client/library_record.h"
#include "tolvan/engine_client/registration_texts.h"

namespace tolvan {

inline constexpr int kLibraryListCapacity = 127;
inline constexpr std::string_view kLibrariesSection = "Libraries";

class LibraryList {
 public:
  LibraryList();

  int capacity() const { return kLibraryListCapacity; }
  int size() const { return static_cast<int>(records_.size()); }
  bool empty() const { return records_.empty(); }
  const std::vector<LibraryRecord>& records() const { return records_; }
  const LibraryRecord& record(int index) const { return records_[static_cast<size_t>(index)]; }
  // For flags the engine reports at registration; ranks are changed only through the
  // operations below, which keep the orders whole.
  LibraryRecord& record(int index) { return records_[static_cast<size_t>(index)]; }
  void Clear() { records_.clear(); }

  // --- filling

  // Rebuilds the list from discovery of `libraryFolder` (test log "TOLVAN20.WRN" in the
  // working folder): working and partly working libraries become records in discovery's
  // order; names of libraries that failed their test go to `failedNames`. A replicate
  // library is searched by the spectrum search after the main library. True when the list
  // holds a library afterwards.
  bool LoadFromFolder(const std::filesystem::path& workingFolder, const std::filesystem::path& libraryFolder,
                      std::vector<std::string>& failedNames,
                      const LibraryDiscovery& discover = DiscoverLibrariesWithCorvash);
  // Appends a new record; false, changing nothing, when the list is full.
  bool AddLibrary(std::string_view path, std::string_view name, uint8_t kind);
  // Appends copies of the user libraries of `scanned` whose names this list lacks (while
  // room is left), searched by no type. Returns their names.
  std::vector<std::string> AddNewUserLibraries(const LibraryList& scanned);
  // Removes the library and closes the gaps in every order. False when no record has the name.
  bool RemoveByName(std::string_view name);
  // Marks a user library read-only (the engine's answer at registration); the tandem
  // library whose folder holds its tree text is also marked as such.
  void MarkReadOnlyLibrary(int index);

  // --- lookup and name lists

  // First record whose name equals `name` without case; -1 when none.
  int FindByName(std::string_view name) const;
  // Names of the records whose kind shares a bit with `kindMask` and, when `flagMask` is not
  // 0, whose flags share a bit with `flagMask`; in list order, except that with the kind
  // mask exactly "main" each name goes to the front.
  std::vector<std::string> ListNamesByKind(uint8_t kindMask, uint8_t flagMask) const;
  // The libraries a search type may use (type 0: the main library).
  std::vector<std::string> ListNamesForSearchType(int searchType) const;
  // User libraries that spectra can be added to.
  std::vector<std::string> ListWritableUserLibraries() const;
  // The search order of a type, first first.
  std::vector<std::string> ListSelectedNames(int searchType) const;
  // Record indexes in the search order of a type, first first.
  std::vector<int> SearchOrder(int searchType) const;
  // Makes `names` the search order of the type; names that match no record, and repeats,
  // take no rank.
  void SetSelectionFromNames(const std::vector<std::string>& names, int searchType);
  // Carries this list's twelve orders over to `target` by library name. An empty list
  // changes nothing; libraries not found in the target, and repeats, take no rank.
  void CopySearchOrderTo(LibraryList& target) const;

  // --- engine selection

  // Zero-fills `selection` and places the libraries of the type's order at positions 1..n
  // (record index and kind byte). Returns n, also stored in the selection.
  int FillSelection(LibrarySelection& selection, int searchType) const;
  // Zero-fills `selection`, places every record in list order (record i at position i+1)
  // and points it at the registration texts: every path followed by "\r", and the working
  // folder, in Windows-1252. The selection is valid while the returned owner lives.
  [[nodiscard]] RegistrationTexts FillRegistrationRequest(LibrarySelection& selection,
                                                          const std::filesystem::path& workingFolder) const;

  // --- profile

  // Rebuilds the list from section "Libraries": names under "Library_0".."Library_126" up
  // to the first empty one, kind 0 and no path; orders under "Order_0".."Order_11" as the
  // count and then 1-based record numbers. Unknown numbers and repeats take no rank.
  void LoadFromProfile(const platform::Profile& profile);
  // Writes section "Libraries"; false when a key could not be written.
  bool SaveToProfile(platform::Profile& profile) const;

  bool operator==(const LibraryList&) const = default;

 private:
  // The record's next free rank for the type, unless it already has one.
  void GiveNextRank(int recordIndex, int searchType, int32_t& nextRank);

  std::vector<LibraryRecord> records_;
};

}  // namespace tolvan
