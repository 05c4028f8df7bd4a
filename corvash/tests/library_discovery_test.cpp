/*
 * Builds folders of dummy files under temporary directories and checks how library discovery
 * classifies, sorts and logs them. Most tests go through the exported GetLibraryInfo by way of
 * Discover, which copies the result into plain entries and releases the record; a few call
 * TestLibraryFolder or ReadAliasFolder directly. MakeLibrary writes files by the same name tables
 * the library uses, and since each file holds a single "x", only names and presence are under
 * test. Log texts are compared as raw bytes, so their line ends and encoding are part of what is
 * fixed here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "corvash/corvash_library_info.h"
#include "corvash/library_discovery.h"
#include "corvash/library_file_tables.h"
#include "kolbet/database.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using corvash::LibraryFile;
using testing_support::TempDir;
using testing_support::WriteTextFile;

// Holds one discovered folder as its own UTF-8 strings, so that it stays valid after the library's
// record has been released.
struct Entry {
  std::string name;
  std::string path;
  uint16_t status;
  uint16_t kind;
  bool operator==(const Entry&) const = default;
};

// Lets a failed comparison of entries print their fields instead of their raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.name << ", " << e.path << ", " << e.status << ", " << e.kind << "}";
}

// Runs the exported discovery and releases what it returned.
std::vector<Entry> Discover(const fs::path& folder, const fs::path* log = nullptr) {
  LibInfo info{};
  const std::u16string folder16 = platform::Utf8ToUtf16(folder.string());
  const std::u16string log16 = log != nullptr ? platform::Utf8ToUtf16(log->string()) : std::u16string();
  // The log argument is null, not an empty string, when the caller wants no log.
  const int32_t n = GetLibraryInfo(folder16.c_str(), log != nullptr ? log16.c_str() : nullptr, &info);
  EXPECT_EQ(n, info.count);
  // The entries must be copied before the release below, which sets the pointer to them to null.
  std::vector<Entry> entries;
  for (int32_t i = 0; i < info.count; ++i) {
    const LibInfoEntry& e = info.entries[i];
    entries.push_back({platform::Utf16ToUtf8(e.name), platform::Utf16ToUtf8(e.path), e.status, e.kind});
  }
  // A count of 0 comes with null pointers from the start, so there is nothing to release.
  if (n != 0) {
    ReleaseLibraryInfo(&info);
    EXPECT_EQ(info.owner, nullptr);
    EXPECT_EQ(info.entries, nullptr);
  } else {
    EXPECT_EQ(info.entries, nullptr);
    EXPECT_EQ(info.owner, nullptr);
  }
  return entries;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// Writes the files of `table` into `folder`, leaving out those named in `skip`, and only
// the first `limit` of them when a limit is given.
void MakeLibrary(const fs::path& folder, std::span<const LibraryFile> table, std::set<std::string> skip = {},
                 size_t limit = SIZE_MAX, bool lowerCase = false) {
  fs::create_directories(folder);
  size_t made = 0;
  for (const LibraryFile& file : table) {
    // The limit counts files written, not table rows: a skipped name does not use it up. The
    // default SIZE_MAX is never reached and so means no limit.
    if (made == limit) break;
    if (skip.count(std::string(file.name)) != 0) continue;
    WriteTextFile(folder / (lowerCase ? Lower(file.name) : std::string(file.name)), "x");
    ++made;
  }
}

// An unreadable log is reported as a failure here, and the empty text returned lets the calling
// test run on to its own comparisons.
std::string ReadLog(const fs::path& log) {
  const auto bytes = platform::ReadWholeFile(log);
  EXPECT_TRUE(bytes.has_value()) << log;
  return bytes.value_or("");
}

// Status 0 is a complete library, and the kinds 2, 4 and 8 must come out in rising order. The
// three names happen to sort the same way; it is BASEREF before "aaa" in the partly functional
// test that tells kind order from name order.
TEST(LibraryDiscovery, CompleteLibrariesOfEachKindAreFunctionalAndSortedByKind) {
  TempDir dir;
  MakeLibrary(dir / "userlib", corvash::kUserLibraryFiles);
  MakeLibrary(dir / "TWINREF", corvash::kReplicateLibraryFiles);
  MakeLibrary(dir / "BASEREF", corvash::kMainLibraryFiles);
  const fs::path log = dir / "TOLVAN20.WRN";
  const auto entries = Discover(dir.path(), &log);
  const std::string root = dir.path().string();
  const std::vector<Entry> expected = {
      {"BASEREF", root + "/BASEREF", 0, 2},
      {"TWINREF", root + "/TWINREF", 0, 4},
      {"userlib", root + "/userlib", 0, 8},
  };
  EXPECT_EQ(entries, expected);
  const std::string text = ReadLog(log);
  for (const char* name : {"BASEREF", "TWINREF", "userlib"}) {
    EXPECT_NE(text.find(std::string("Testing library \"") + name + "\":\r\nThe library is completely functional.\r\n\r\n"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(text.find("missed"), std::string::npos);
}

// The files are written in lower case while the tables' spelling is passed through Lower, so
// finding them complete needs a lookup that ignores case for every file, on a file system that may
// itself tell case apart.
TEST(LibraryDiscovery, LowerCaseNamesOfFoldersAndFilesAreFound) {
  TempDir dir;
  MakeLibrary(dir / "baseref", corvash::kMainLibraryFiles, {}, SIZE_MAX, /*lowerCase=*/true);
  MakeLibrary(dir / "twinref", corvash::kReplicateLibraryFiles, {}, SIZE_MAX, /*lowerCase=*/true);
  const auto entries = Discover(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "baseref");
  EXPECT_EQ(entries[0].kind, corvash::kMainLibrary);
  EXPECT_EQ(entries[0].status, kLibraryComplete);
  EXPECT_EQ(entries[1].name, "twinref");
  EXPECT_EQ(entries[1].kind, corvash::kReplicateLibrary);
  EXPECT_EQ(entries[1].status, kLibraryComplete);
}

// Fixes the threshold for a user library: with three of its files present the folder is passed
// over with one log line, with a fourth it counts as a library that failed, and each absent file
// is named.
TEST(LibraryDiscovery, ThreeFilesAreNoLibraryFourAreAFailedOne) {
  TempDir dir;
  MakeLibrary(dir / "three", corvash::kUserLibraryFiles, {}, 3);
  MakeLibrary(dir / "four", corvash::kUserLibraryFiles, {}, 4);
  const fs::path log = dir / "test.log";
  const auto entries = Discover(dir.path(), &log);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "four");
  EXPECT_EQ(entries[0].status, kLibraryFailed);
  EXPECT_EQ(entries[1].name, "three");
  EXPECT_EQ(entries[1].status, kLibraryNotALibrary);

  // The four present files are the first of the table; the other twelve are errors.
  std::string four = "Testing library \"four\":\r\n";
  // Starts at 4 because MakeLibrary wrote rows 0 to 3. The error lines are expected in table
  // order, so reordering the table changes both sides together.
  for (size_t i = 4; i < corvash::kUserLibraryFiles.size(); ++i) {
    four += "error: file is missed: " + (dir / "four").string() + "/" + std::string(corvash::kUserLibraryFiles[i].name) +
            ",\r\n";
  }
  four += "Test failed, the library is ignored.\r\n\r\n";
  const std::string three = "Folder \"three\" is not a library\r\n";
  const std::string text = ReadLog(log);
  // The folders are tested in the order the file system lists them.
  EXPECT_TRUE(text == four + three || text == three + four) << text;
}

// A missing file weighs differently by table: without FITS and RI.DAT a main library only draws
// warnings, while a user library without USER.INU draws an error and fails. The order expected is
// usable before failed, then kind, then name, which is why partial BASEREF (kind 2) precedes
// complete "aaa" (kind 8).
TEST(LibraryDiscovery, MainLibraryWithoutOptionalFilesIsPartlyFunctionalLogByteForByte) {
  TempDir dir;
  MakeLibrary(dir / "BASEREF", corvash::kMainLibraryFiles, {"FITS", "RI.DAT"});
  MakeLibrary(dir / "aaa", corvash::kUserLibraryFiles);
  MakeLibrary(dir / "zzz", corvash::kUserLibraryFiles, {"USER.INU"});
  const fs::path log = dir / "TOLVAN20.WRN";
  const auto entries = Discover(dir.path(), &log);
  ASSERT_EQ(entries.size(), 3u);
  // Partly functional sorts with the functional ones, before the failed user library.
  EXPECT_EQ(entries[0].name, "BASEREF");
  EXPECT_EQ(entries[0].status, kLibraryPartial);
  EXPECT_EQ(entries[1].name, "aaa");
  EXPECT_EQ(entries[1].status, kLibraryComplete);
  EXPECT_EQ(entries[2].name, "zzz");
  EXPECT_EQ(entries[2].status, kLibraryFailed);

  const std::string base = (dir / "BASEREF").string();
  const std::string block =
      "Testing library \"BASEREF\":\r\n"
      "warning: file is missed: " + base + "/FITS,\r\n"
      "warning: file is missed: " + base + "/RI.DAT,\r\n"
      "The library is partly functional. Some searches may fail.\r\n\r\n";
  // Searched for and not compared whole, because the blocks of "aaa" and "zzz" are in the same log
  // and may come before or after this one.
  EXPECT_NE(ReadLog(log).find(block), std::string::npos) << ReadLog(log);
}

// The four keyed files of the retention-index database are Kolbet's one SQLite file here.
static_assert(corvash::kRetentionIndexDatabaseFile == kolbet::kDatabaseFile);

TEST(LibraryDiscovery, RetentionIndexDatabaseFileStandsForItsFourKeyedFiles) {
  const std::set<std::string> keyed = {"RI.DAT", "RI.IDX", "RIREF.DAT", "RIREF.IDX"};
  // The set in missing serves twice: its files are left out of the folder, and afterwards each is
  // looked up in the log.
  struct Case {
    const char* what;
    corvash::LibraryKind kind;
    bool withDatabase;
    std::set<std::string> missing;
    uint16_t status;
  };
  const Case cases[] = {
      {"main library with the database", corvash::kMainLibrary, true, keyed, kLibraryComplete},
      {"main library without it", corvash::kMainLibrary, false, keyed, kLibraryPartial},
      {"the database and one keyed file", corvash::kMainLibrary, true, {"RI.DAT", "RI.IDX", "RIREF.DAT"}, kLibraryComplete},
      {"the database does not stand for other files", corvash::kMainLibrary, true, {"RI.DAT", "FITS"}, kLibraryPartial},
      {"a user library's test is not changed by it", corvash::kUserLibrary, true, {"NAME.INU"}, kLibraryFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeLibrary(dir / "lib", corvash::LibraryFilesOf(c.kind), c.missing);
    if (c.withDatabase) WriteTextFile(dir / "lib" / std::string(corvash::kRetentionIndexDatabaseFile), "x");
    std::string log;
    // The kind is passed in, so these cases do not depend on how discovery works out a folder's
    // kind.
    EXPECT_EQ(corvash::TestLibraryFolder("lib", c.kind, (dir / "lib").string(), &log), c.status) << log;
    for (const std::string& file : c.missing) {
      const bool named = log.find("/" + file + ",") != std::string::npos;
      // A missing file must be named in the log unless the database covers it, which takes a main
      // library, the database present and a keyed name. In the fourth case RI.DAT is covered and
      // goes unnamed, while FITS is named and makes the status partial. The slash and comma in the
      // search text make it match a whole file name only.
      EXPECT_EQ(named, !(c.withDatabase && c.kind == corvash::kMainLibrary && keyed.count(file) != 0)) << file << "\n" << log;
    }
  }
  // A folder holding nothing but the database is no library.
  TempDir lone;
  fs::create_directories(lone / "BASEREF");
  WriteTextFile(lone / "BASEREF" / std::string(corvash::kRetentionIndexDatabaseFile), "x");
  // The four names the database stands for must not count as files present, or this folder could
  // pass for a damaged library. The null log shows that the text is optional.
  EXPECT_EQ(corvash::TestLibraryFolder("BASEREF", corvash::kMainLibrary, (lone / "BASEREF").string(), nullptr),
            kLibraryNotALibrary);
}

// The same letter is two bytes, C3 A9, in the returned name and one byte, E9, in the log. The
// expected path is joined from the temporary folder's own bytes, so the comparison holds only
// while that folder's path is plain ASCII.
TEST(LibraryDiscovery, LogIsWindows1252WithCrLf) {
  TempDir dir;
  MakeLibrary(dir / "Caf\xC3\xA9", corvash::kUserLibraryFiles, {"MW.INU"});
  const fs::path log = dir / "TOLVAN20.WRN";
  const auto entries = Discover(dir.path(), &log);
  // The log is written into the folder being searched and, being a file, adds no entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Caf\xC3\xA9");
  EXPECT_EQ(entries[0].status, kLibraryFailed);
  const std::string expected = "Testing library \"Caf\xE9\":\r\n"
                               "error: file is missed: " + dir.path().string() + "/Caf\xE9/MW.INU,\r\n"
                               "Test failed, the library is ignored.\r\n\r\n";
  EXPECT_EQ(ReadLog(log), expected);
}

// Status outranks name in the order: "user" is complete and comes first, then "empty", which is no
// library, then the folder that cannot be named. By name alone "empty" would lead. The entry still
// carries the true name and path; only the log replaces the omega with a question mark.
TEST(LibraryDiscovery, NameOutsideWindows1252IsNotTestedAndSortsLast) {
  TempDir dir;
  const std::string omega = "\xCE\xA9mega";  // Greek capital omega
  MakeLibrary(dir / omega, corvash::kUserLibraryFiles);
  fs::create_directories(dir / "empty");
  MakeLibrary(dir / "user", corvash::kUserLibraryFiles);
  const fs::path log = dir / "TOLVAN20.WRN";
  const auto entries = Discover(dir.path(), &log);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "user");
  EXPECT_EQ(entries[1].name, "empty");
  EXPECT_EQ(entries[1].status, kLibraryNotALibrary);
  EXPECT_EQ(entries[2].name, omega);
  EXPECT_EQ(entries[2].status, kLibraryUnnamable);
  EXPECT_EQ(entries[2].path, (dir / omega).string());
  EXPECT_NE(ReadLog(log).find("Folder \"?mega\" is ignored: its name cannot be written"), std::string::npos)
      << "the folder is not left out in silence:\n" << ReadLog(log);
  // A name that is no UTF-8 at all (raw bytes) is named as its bytes read in Windows-1252.
  TempDir raw;
  MakeLibrary(raw / "bad\xff", corvash::kUserLibraryFiles);
  const fs::path rawLog = raw / "TOLVAN20.WRN";
  const auto rawEntries = Discover(raw.path(), &rawLog);
  ASSERT_EQ(rawEntries.size(), 1u);
  EXPECT_EQ(rawEntries[0].status, kLibraryUnnamable);
  EXPECT_NE(ReadLog(rawLog).find("Folder \"bad\xff\" is ignored"), std::string::npos) << ReadLog(rawLog);
}

// A folder link to a library of the folder is that library again: it is listed once, under
// its own folder's name, whichever comes first in the listing; a link elsewhere is listed.
TEST(LibraryDiscovery, AFolderLinkToAListedLibraryIsNotListedTwice) {
  TempDir dir;
  MakeLibrary(dir / "libs" / "mine", corvash::kUserLibraryFiles);
  fs::create_directory_symlink(dir / "libs" / "mine", dir / "libs" / "again");
  // A relative link target is resolved from the folder holding the link, so this one leads to
  // libs/mine just as "again" does.
  fs::create_directory_symlink("mine", dir / "libs" / "aaa");  // sorts before it, relative
  MakeLibrary(dir / "outside", corvash::kUserLibraryFiles);
  fs::create_directory_symlink(dir / "outside", dir / "libs" / "linked");
  const fs::path log = dir / "TOLVAN20.WRN";
  const auto entries = Discover(dir / "libs", &log);
  // Only complete libraries are collected, so the test leaves open whether the repeated links
  // appear in the list with some other status.
  std::vector<std::string> usable;
  for (const Entry& e : entries)
    if (e.status == kLibraryComplete) usable.push_back(e.name);
  EXPECT_EQ(usable, (std::vector<std::string>{"linked", "mine"}));
  for (const char* link : {"aaa", "again"})
    EXPECT_NE(ReadLog(log).find("Folder \"" + std::string(link) + "\" is the library \"mine\" again"), std::string::npos)
        << ReadLog(log);
}

// The entry takes its name from the folder holding the alias file and its path from the alias
// text, without the trailing separator. Both folders lead to one target and both are listed; the
// target lies outside the searched folder, so it has no entry of its own.
TEST(LibraryDiscovery, AliasFileNamesTheFolderTested) {
  TempDir dir;
  const fs::path target = dir / "elsewhere" / "mylib";
  MakeLibrary(target, corvash::kUserLibraryFiles);
  fs::create_directories(dir / "libs" / "linked");
  // A trailing backslash and blank, a line end and a second line that is not read.
  WriteTextFile(dir / "libs" / "linked" / "ALIAS.MSD", target.string() + "\\ \r\nignored\r\n");
  fs::create_directories(dir / "libs" / "lower");
  WriteTextFile(dir / "libs" / "lower" / "alias.msd", target.string() + "/\n");
  const auto entries = Discover(dir / "libs");
  const std::vector<Entry> expected = {
      {"linked", target.string(), 0, 8},
      {"lower", target.string(), 0, 8},
  };
  EXPECT_EQ(entries, expected);
}

// Blanks, tabs and backslashes are stripped from the end in any mixture: the first case loses a
// tab, a blank, a backslash and another blank before the "b" stops it. The text is cut at 255
// characters and at a zero byte, which is why the contents are std::string with an explicit length
// of 9 in the last case.
TEST(LibraryDiscovery, AliasFirstLine) {
  TempDir dir;
  const struct {
    std::string contents;
    std::string folder;
  } cases[] = {
      {"  /data/lib \\ \t\r\n", "  /data/lib"},  // leading blanks stay
      {"", ""},
      {"\r\n/data/lib\r\n", ""},
      {"/data/lib\\\\", "/data/lib"},
      {"/data/caf\xE9", "/data/caf\xC3\xA9"},  // Windows-1252
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string("/data/x\0y", 9), "/data/x"},
  };
  for (const auto& c : cases) {
    WriteTextFile(dir / "ALIAS.MSD", c.contents);
    EXPECT_EQ(corvash::ReadAliasFolder(dir / "ALIAS.MSD"), c.folder) << c.contents;
  }
  // A missing file gives no value, which differs from the empty string that an empty file or an
  // empty first line gives.
  EXPECT_EQ(corvash::ReadAliasFolder(dir / "missing"), std::nullopt);
}

// All four have the same kind and status, so the name alone decides. Plain byte order would put
// "Delta" before "beta".
TEST(LibraryDiscovery, NamesSortWithoutRegardToCase) {
  TempDir dir;
  MakeLibrary(dir / "beta", corvash::kUserLibraryFiles);
  MakeLibrary(dir / "Alpha", corvash::kUserLibraryFiles);
  MakeLibrary(dir / "gamma", corvash::kUserLibraryFiles);
  MakeLibrary(dir / "Delta", corvash::kUserLibraryFiles);
  const auto entries = Discover(dir.path());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
}

// Only regular files directly in the folder count towards a library. The folder is still listed,
// with kind 8 as for a user library, although none of its contents counted.
TEST(LibraryDiscovery, FilesInSubfoldersAndFoldersNamedLikeFilesDoNotCount) {
  TempDir dir;
  // Sixteen folders with the file names are no files.
  for (const LibraryFile& file : corvash::kUserLibraryFiles) fs::create_directories(dir / "folders" / std::string(file.name));
  EXPECT_EQ(Discover(dir.path()), (std::vector<Entry>{{"folders", (dir / "folders").string(), 32, 8}}));
}

// The log is started afresh on each run: the old contents must go even when there is nothing to
// write. A folder that does not exist gives the same empty result as one without subfolders.
TEST(LibraryDiscovery, NothingToListGivesNoEntriesAndAnEmptyLog) {
  TempDir dir;
  const fs::path log = dir / "TOLVAN20.WRN";
  WriteTextFile(log, "old contents");
  WriteTextFile(dir / "a file", "not a folder");
  EXPECT_TRUE(Discover(dir.path(), &log).empty());
  EXPECT_EQ(ReadLog(log), "");
  EXPECT_TRUE(Discover(dir / "missing").empty());
}

// The log's parent folder does not exist and must not be created; failing to write the log changes
// neither the count nor the status returned.
TEST(LibraryDiscovery, UnwritableLogLeavesTheTestAsItIs) {
  TempDir dir;
  MakeLibrary(dir / "libs" / "user", corvash::kUserLibraryFiles);
  const fs::path log = dir / "no such folder" / "TOLVAN20.WRN";
  const auto entries = Discover(dir / "libs", &log);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, kLibraryComplete);
  EXPECT_FALSE(fs::exists(log));
}

// A release that is accepted clears the record, and one that is refused leaves it as it was, so
// the fields checked afterwards tell the two apart.
TEST(LibraryDiscovery, ReleaseRefusesRecordsItDoesNotOwn) {
  TempDir dir;
  MakeLibrary(dir / "user", corvash::kUserLibraryFiles);
  const std::u16string folder = platform::Utf8ToUtf16(dir.path().string());
  LibInfo info{};
  ASSERT_EQ(GetLibraryInfo(folder.c_str(), nullptr, &info), 1);
  // A plain member copy shares the owner pointer, which is stale once the original is released.
  LibInfo copy = info;
  ReleaseLibraryInfo(&info);
  EXPECT_EQ(info.count, 0);
  ReleaseLibraryInfo(&copy);  // already freed: refused, not freed again
  EXPECT_EQ(copy.count, 1);
  // With a count of 1 and an owner that is not null, this record looks filled in, so a release
  // that tested only those fields would accept it.
  LibInfo forged{1, nullptr, &copy};
  ReleaseLibraryInfo(&forged);
  EXPECT_EQ(forged.owner, &copy);
  ReleaseLibraryInfo(nullptr);
  // Without a record to fill in, the call returns 0 even though the folder holds a library.
  EXPECT_EQ(GetLibraryInfo(folder.c_str(), nullptr, nullptr), 0);
}

}  // namespace
