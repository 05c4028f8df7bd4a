#pragma once
// One spectral library as the program knows it: where it is, its name, its kind, what it
// can do, and its rank in the search order of each of the twelve search types.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/engine_interface.h"

namespace tolvan {

// Search types 1..12 (1 name search, 2 formula, 3 ID number, 4 molecular weight, 5 any
// peaks, 6 CAS number, 7 sequential, 8 library spectrum search, 9 structure similarity,
// 10 registry number, 11 exact mass, 12 precursor m/z). Order entry t-1 is type t.
inline constexpr int kSearchTypeCount = 12;

// Kind byte: the engine's numbering.
inline constexpr uint8_t kLibraryKindMain = kSelectionKindMain;            // 1
inline constexpr uint8_t kLibraryKindUser = kSelectionKindUser;            // 2
inline constexpr uint8_t kLibraryKindReplicate = kSelectionKindReplicate;  // 4

// Flag bits.
inline constexpr uint8_t kLibraryReadOnly = 1;
inline constexpr uint8_t kLibraryMsMsTree = 2;          // the tandem library with its tree text
inline constexpr uint8_t kLibraryRegistrySearch = 4;    // usable by search type 10
inline constexpr uint8_t kLibraryExactMassSearch = 8;   // usable by search type 11
inline constexpr uint8_t kLibraryPrecursorSearch = 16;  // usable by search type 12

// The tandem-spectra library and the file in its folder that holds its tree.
inline constexpr std::string_view kMsMsTreeLibraryName = "kesp_msms";
inline constexpr std::string_view kMsMsTreeFileName = "tree.txt";

struct LibraryRecord {
  std::string path;  // library folder (UTF-8, no trailing separator); empty when read from the profile
  std::string name;  // folder name in lower case
  uint8_t kind = 0;  // 0 when read from the profile or a stream
  uint8_t flags = 0;
  // 0 = not searched by that type, else the 1-based rank in the type's search order.
  std::array<int32_t, kSearchTypeCount> order{};

  LibraryRecord() = default;
  // A main library starts at rank 1 for every type; any other kind is searched by none.
  LibraryRecord(std::string_view libraryPath, std::string_view libraryName, uint8_t libraryKind);

  int32_t Position(int searchType) const { return order[static_cast<size_t>(searchType - 1)]; }
  void SetPosition(int searchType, int32_t rank) { order[static_cast<size_t>(searchType - 1)] = rank; }
  bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
  bool operator==(const LibraryRecord&) const = default;
};

inline bool IsValidSearchType(int searchType) { return searchType >= 1 && searchType <= kSearchTypeCount; }

}  // namespace tolvan
