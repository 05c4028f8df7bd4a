#pragma once
// The substructure files of a main library, made by the library builder from the library's
// own structures (tools/substructure_files.h) and read by the substructure scores:
//
//   SUBINFO  text, one line per substructure: its code, a blank, what it is (the client's list)
//   FITS     what each substructure is: a structural group and the least count of it
//   BINSUB   per row, a bit for each substructure the row's structure holds, and whether
//            the row has a structure at all
//   SUBSUM   per substructure the number of rows whose structure holds it, and the number
//            of rows with a structure
//   SUBBIN.IN6    per substructure the rows whose structure holds it, ascending
//   SUBTYPES.DAT  what each substructure is and how its spectra look: per nominal m/z, how
//                 many of its rows have a peak there of at least 5 % of their base peak,
//                 beside the same count over every row with a structure
//                 (substructure_spectra.h reads these two)
//
// All but SUBINFO use the derived-file container and carry the store generation.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tolvan32/index/index_file.h"

namespace tolvan32 {

inline constexpr std::string_view kSubstructureInfoFileName = "SUBINFO";
inline constexpr std::string_view kSubstructureFitsFileName = "FITS";
inline constexpr std::string_view kSubstructureBitsFileName = "BINSUB";
inline constexpr std::string_view kSubstructureSumFileName = "SUBSUM";
inline constexpr std::string_view kSubstructureRowsFileName = "SUBBIN.IN6";
inline constexpr std::string_view kSubstructureTypesFileName = "SUBTYPES.DAT";
inline constexpr std::string_view kSubstructureFileNames[] = {
    kSubstructureInfoFileName, kSubstructureFitsFileName, kSubstructureBitsFileName,
    kSubstructureSumFileName,  kSubstructureRowsFileName, kSubstructureTypesFileName};

inline constexpr uint32_t kSubstructureFitsTag = FourCC("SFIT");
inline constexpr uint32_t kSubstructureBitsTag = FourCC("SBIT");
inline constexpr uint32_t kSubstructureSumTag = FourCC("SSUM");
inline constexpr uint32_t kSubstructureRowsTag = FourCC("SROW");
inline constexpr uint32_t kSubstructureTypesTag = FourCC("STYP");
inline constexpr uint32_t kSecGroup = FourCC("GRP ");
inline constexpr uint32_t kSecLeast = FourCC("LEST");
inline constexpr uint32_t kSecBits = FourCC("BITS");
inline constexpr uint32_t kSecHasStructure = FourCC("HASS");
inline constexpr uint32_t kSecCount = FourCC("CNT ");
inline constexpr uint32_t kSecTotal = FourCC("TOTL");
inline constexpr uint32_t kSecHolderStart = FourCC("STRT");
inline constexpr uint32_t kSecHolderRow = FourCC("ROW ");
inline constexpr uint32_t kSecPeakRows = FourCC("PEAK");
inline constexpr uint32_t kSecPeakRowsOfAll = FourCC("PALL");

// The most substructures a list holds (the values the client takes per analysis).
inline constexpr size_t kMaxSubstructures = 541;

// One substructure: at least `least` of structural group `group` (-1: the phenyl group).
struct SubstructureDefinition {
  int32_t group = 0;
  int32_t least = 1;
};

class SubstructureTable {
 public:
  // The table from FITS, BINSUB and SUBSUM when they are of `generation`, hold `rows` rows
  // and fit together; null with the reason in `why` otherwise.
  static std::unique_ptr<SubstructureTable> Open(const std::filesystem::path& folder, uint64_t generation,
                                                 size_t rows, std::string* why = nullptr);

  size_t size() const { return groups_.size(); }
  size_t words() const { return (size() + 63) / 64; }
  bool HasStructure(size_t row) const { return hasStructure_[row] != 0; }
  bool Holds(size_t row, size_t substructure) const {
    return (bits_[row * words() + substructure / 64] >> (substructure % 64)) & 1u;
  }
  uint32_t Count(size_t substructure) const { return counts_[substructure]; }
  std::span<const int32_t> groups() const { return groups_; }
  std::span<const int32_t> least() const { return least_; }
  uint32_t structures() const { return total_; }

 private:
  SubstructureTable() = default;
  std::unique_ptr<IndexFile> files_[3];
  std::span<const int32_t> groups_;
  std::span<const int32_t> least_;
  std::span<const uint64_t> bits_;
  std::span<const uint8_t> hasStructure_;
  std::span<const uint32_t> counts_;
  uint32_t total_ = 0;
};

}  // namespace tolvan32
