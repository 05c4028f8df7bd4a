#pragma once
// Which files make up a library folder of each kind, and what each holds.
// LIBRARY_FORMAT.md describes the contents; this table is the one place that names them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvan32 {

// The kind of a library; the values are the kind bytes of a library selection and the
// library-kind bits that a spectrum record carries in the top byte of its ID extension.
enum class LibraryKind : uint8_t { kMain = 1, kUser = 2, kReplicate = 4 };

// Bit in the ID-extension kind byte of a user-library spectrum whose identifier does not fit
// 16 bits (the low half of the ID extension then holds the high half of the identifier).
inline constexpr uint8_t kWideUserIdBit = 0x10;

// The logical parts of a library. Every kind has a store; the others are derived from it.
enum class LibraryPart : uint8_t {
  kStore,          // SQLite database: the durable record of every spectrum
  kIds,            // identifiers, record stamps, nominal MW and InChIKey per spectrum
  kPeakDirectory,  // where each spectrum's peaks start in the peak file
  kPeaks,          // every peak of the library as two int32 arrays (m/z, abundance)
  kMaxMassData,    // highest m/z and base-peak m/z per spectrum
  kMaxMassIndex,   // spectra sorted by highest m/z
  kLossData,       // neutral losses from the molecular weight per spectrum
  kLossIndex,      // (loss, spectrum) pairs sorted by loss
  kExactMassData,  // exact mass per spectrum
  kExactMassIndex, // spectra sorted by exact mass
  kPrecursorData,  // precursor m/z per spectrum
  kPrecursorIndex, // spectra sorted by precursor m/z
  kCasIndex,       // spectra sorted by CAS number
  kMwIndex,        // spectra sorted by nominal MW
  kFormulaIndex,   // spectra sorted by formula
  kNameIndex,      // name and synonym keys (letters and digits) sorted
  kAlphaNameIndex, // name and synonym keys (letters only) sorted
  kNameList,       // the names themselves, sorted without regard to case
  kContribData,    // the distinct contributor texts
  kContribIndex,   // contributor number per spectrum
  kStructData,     // compact structure records per spectrum
  kStructIndex,    // spectra with a structure, sorted by CAS number
  kSynonymData,    // the string list (synonyms and extra fields) per spectrum
  kSynonymIndex,   // synonym keys sorted
  kRegistryIndex,  // spectra sorted by registry number
  kInchiData,      // InChIKey per spectrum
  kInchiSkeletonIndex, // spectra sorted by the hash of the InChIKey's first block
  kInchiKeyIndex,  // spectra sorted by the hash of the whole InChIKey
  kCount
};

struct LibraryFile {
  LibraryPart part;
  std::string_view name;  // as written; the library test finds it without regard to case
};

// The files the engine writes for a library of `kind`, store first.
std::span<const LibraryFile> LibraryFiles(LibraryKind kind);

// The search indexes of a library, derived from the files above by the searches (same name
// for every kind: a folder holds one library).
inline constexpr std::string_view kSearchIndexFileName = "SEARCH.IDX";  // nominal-mass search
// The tandem and hybrid search index (accurate-mass peaks, fragments by m/z and by neutral
// loss), named after the kind as the client's "(Re)Index EI Hybrid Search" looks for it.
std::string_view TandemIndexFileName(LibraryKind kind);  // "LOSS_AM0.IN6", ".INU", ".INR"
// The isotope masses of each compound for the exact-mass search among the most abundant
// isotopes ("(Re)Index Exact Mass").
std::string_view IsotopeMassIndexFileName(LibraryKind kind);  // "EXACTMW.IN6", ".INU", ".INR"
// The accurate peaks of every spectrum and the same by m/z, and their losses from the
// precursor by loss ("(Re)Index Accurate m/z"): the same names for every kind.
inline constexpr std::string_view kAccuratePeakDataFileName = "PEAK_EM1.DBU";
inline constexpr std::string_view kAccuratePeakIndexFileName = "PEAK_EM1.INU";
inline constexpr std::string_view kAccurateLossDataFileName = "LOSS_EM1.DBU";
inline constexpr std::string_view kAccurateLossIndexFileName = "LOSS_EM1.INU";
// The retention indices of every spectrum by column type ("(Re)Index RI").
inline constexpr std::string_view kRetentionIndexFileName = "RIVALUES.INU";
// The names list browsed a page at a time (same names for every kind; a user library offers
// browsing once they exist): the names of the rows, and the rows in the two sort orders.
inline constexpr std::string_view kNameTextFileName = "NAMESORT.DBU";
inline constexpr std::string_view kAlnumOrderFileName = "ALNUMNAM.INU";
inline constexpr std::string_view kAlphaOrderFileName = "ALPHANAM.INU";
// Every file above that the engine derives from the library's own files on first use or on
// an index build, of every kind (a folder holds one library); "TANDEM.IDX" is where earlier
// versions kept the tandem index.
inline constexpr std::string_view kOnDemandFileNames[] = {
    kSearchIndexFileName,      "LOSS_AM0.IN6",        "LOSS_AM0.INU",           "LOSS_AM0.INR",
    "TANDEM.IDX",              "EXACTMW.IN6",         "EXACTMW.INU",            "EXACTMW.INR",
    kAccuratePeakDataFileName, kAccuratePeakIndexFileName, kAccurateLossDataFileName, kAccurateLossIndexFileName,
    kRetentionIndexFileName,   kNameTextFileName,     kAlnumOrderFileName,      kAlphaOrderFileName};

// The store's file name for `kind` ("USER.DBU", "KESP.DB", "KESP.DBR").
std::string_view StoreFileName(LibraryKind kind);

// Where the file `name` of a library is: the existing entry of `folder` with that name in any
// case, else `folder`/`name` as written.
std::filesystem::path LibraryFilePath(const std::filesystem::path& folder, std::string_view name);

// Makes `folder` (and its parents) for a new library: kEngineIoError when it cannot be
// made, kEngineLibraryExists when it already holds a library's store; else kEngineOk.
int32_t PrepareNewLibraryFolder(const std::filesystem::path& folder, std::string* error);

// The kind of the store found in `folder` (by its file name), nullopt when there is none.
std::optional<LibraryKind> FindStoreKind(const std::filesystem::path& folder);

// A four-letter tag as one little-endian integer (content and section tags of the derived files).
constexpr uint32_t FourCC(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// The store's name while a library builder writes it ("KESP.DB.unfinished"): the build
// renames it to StoreFileName(kind) as its very last step, so a folder whose build was
// stopped holds no library.
std::string UnfinishedStoreFileName(LibraryKind kind);
// The kind of a build that was stopped before it finished, nullopt when `folder` holds none.
std::optional<LibraryKind> FindUnfinishedBuild(const std::filesystem::path& folder);

// Four-letter content tag of each derived part (the content tag of its index file).
uint32_t PartTag(LibraryPart part);

}  // namespace tolvan32
