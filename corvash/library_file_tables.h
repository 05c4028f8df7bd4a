#pragma once
// The files each kind of spectral library consists of, in the order the library test
// checks them. The search engine creates library folders from these same tables, so this
// header depends on nothing but the standard library.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvash {

// Library kinds as the library discovery reports them.
enum LibraryKind : uint16_t {
  kMainLibrary = 2,       // the main reference library, folder "BASEREF"
  kReplicateLibrary = 4,  // the replicate reference library, folder "TWINREF"
  kUserLibrary = 8,       // any other folder
};

inline constexpr std::string_view kMainLibraryFolder = "BASEREF";
inline constexpr std::string_view kReplicateLibraryFolder = "TWINREF";

// A file in a library folder that names the folder actually holding the library.
inline constexpr std::string_view kAliasFileName = "ALIAS.MSD";

struct LibraryFile {
  std::string_view name;
  bool required;
};

// A folder holding more than this many files of a kind's table is a library of that kind.
inline constexpr int kMaxFilesOfNonLibrary = 3;

inline constexpr std::array<LibraryFile, 42> kMainLibraryFiles = {{
    {"KESP.DB", true},         {"ALNUMNAM.IN6", true},   {"ALPHANAM.IN6", true},
    {"BINSUB", false},         {"CONTRIB.DB", true},     {"CONTRIB.IN6", true},
    {"KESP.IN6", true},        {"FITS", false},          {"FORM.IN6", true},
    {"LOSS.DB", true},         {"LOSS.IN6", true},       {"MAXMASS.DB", true},
    {"MAXMASS.IN6", true},     {"MW.IN6", true},         {"NAMESORT.ASC", true},
    {"PEAK.DB", true},         {"PEAK.IN6", true},       {"PEAK_AM0.DB", true},
    {"PEAK_AM0.IN6", true},    {"PEAK_AM2.DB", true},    {"PEAK_AM2.IN6", true},
    {"REGISTRY.IN6", true},    {"STRUCT.DB", true},      {"SUBBIN.IN6", false},
    {"SUBINFO", false},        {"SUBSUM", false},        {"SUBTYPES.DAT", false},
    {"SYNONYM.DB", true},      {"STRUCT.IN6", true},     {"SYNONYM.IN6", true},
    {"SPECNO.IN6", false},     {"CMB_U_BASE.SDB", false}, {"CMB_U_INDX.SDB", false},
    {"EVAL_BASE.SDB", false},  {"HMLG_BASE.SDB", false}, {"ICHI.DAT", false},
    {"ICHIHASH.IDX", false},   {"ICHIID.IDX", false},    {"RI.DAT", false},
    {"RI.IDX", false},         {"RIREF.DAT", false},     {"RIREF.IDX", false},
}};

// The retention-index database's four keyed files of a main library ("RI.DAT", "RI.IDX",
// "RIREF.DAT", "RIREF.IDX") are one SQLite file here, the one the retention-index library
// (Kolbet) opens; a folder that holds it holds all four.
inline constexpr std::string_view kRetentionIndexDatabaseFile = "ri.sqlite";
inline constexpr bool IsRetentionIndexDatabasePart(std::string_view name) {
  return name == "RI.DAT" || name == "RI.IDX" || name == "RIREF.DAT" || name == "RIREF.IDX";
}

inline constexpr std::array<LibraryFile, 16> kReplicateLibraryFiles = {{
    {"CONTRIB.DBR", true},  {"CONTRIB.INR", true},  {"KESP.DBR", true},     {"KESP.INR", true},
    {"LOSS.DBR", true},     {"LOSS.INR", true},     {"MAXMASS.DBR", true},  {"MAXMASS.INR", true},
    {"PEAK.DBR", true},     {"PEAK.INR", true},     {"PEAK_AM0.DBR", true}, {"PEAK_AM0.INR", true},
    {"PEAK_AM2.DBR", true}, {"PEAK_AM2.INR", true}, {"REGISTRY.INR", true}, {"SPECNO.INR", false},
}};

inline constexpr std::array<LibraryFile, 16> kUserLibraryFiles = {{
    {"FORM.INU", true},     {"LOSS.DBU", true},     {"LOSS.INU", true},     {"MAXMASS.DBU", true},
    {"MAXMASS.INU", true},  {"MW.INU", true},       {"NAME.INU", true},     {"PEAK.DBU", true},
    {"PEAK.INU", true},     {"PEAK_AM0.DBU", true}, {"PEAK_AM0.INU", true}, {"PEAK_AM2.DBU", true},
    {"PEAK_AM2.INU", true}, {"REGISTRY.INU", true}, {"USER.DBU", true},     {"USER.INU", true},
}};

inline constexpr std::span<const LibraryFile> LibraryFilesOf(LibraryKind kind) {
  switch (kind) {
    case kMainLibrary: return kMainLibraryFiles;
    case kReplicateLibrary: return kReplicateLibraryFiles;
    default: return kUserLibraryFiles;
  }
}

// The kind of the library in the folder named `folderName` ("baseref" is the main
// library too: the names are ASCII, compared without regard to case).
inline constexpr LibraryKind LibraryKindOfFolder(std::string_view folderName) {
  auto equalNoCase = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
      if (x != y) return false;
    }
    return true;
  };
  if (equalNoCase(folderName, kMainLibraryFolder)) return kMainLibrary;
  if (equalNoCase(folderName, kReplicateLibraryFolder)) return kReplicateLibrary;
  return kUserLibrary;
}

// How many files of `kind`'s table a folder holding the files of `holding`'s table has:
// above kMaxFilesOfNonLibrary, a folder of the one kind is tested as a library of the other.
inline constexpr int SharedLibraryFiles(LibraryKind kind, LibraryKind holding) {
  int shared = 0;
  for (const LibraryFile& wanted : LibraryFilesOf(kind)) {
    for (const LibraryFile& held : LibraryFilesOf(holding)) shared += wanted.name == held.name ? 1 : 0;
  }
  return shared;
}

}  // namespace corvash
