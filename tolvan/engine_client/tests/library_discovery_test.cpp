/*
 * Tests the step from a discovery result to a filled LibraryList. The first test builds a LibInfo
 * table by hand, converts it with DiscoveredFromLibInfo and hands the converted entries to
 * LoadFromFolder through a lambda. The second writes library files into temporary folders and lets
 * LoadFromFolder look for them itself.
 */
#include "tolvan/engine_client/library_discovery.h"

#include <gtest/gtest.h>

#include <span>

#include "corvash/library_file_tables.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

TEST(LibraryListDiscovery, EntriesOfADiscoveryResult) {
  // Name and path are UTF-16 and become UTF-8; status and kind come back as they went in. The null
  // path becomes an empty string.
  LibInfoEntry entries[] = {
      {u"BASEREF", u"/libs/BASEREF", 1, 2},
      {u"TwinRef", u"/mnt/alias target", 0, 4},
      {u"\u00C9tudes \u03B2", u"/libs/\u00C9tudes \u03B2", 0, 8},  // É, β
      {u"broken", nullptr, 16, 8},
      {u"clef \U0001D11E", u"/libs/x", 64, 8},  // a character beyond 16 bits
  };
  LibInfo info{5, entries, nullptr};
  const std::vector<DiscoveredLibrary> found = DiscoveredFromLibInfo(info);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].name, "BASEREF");
  EXPECT_EQ(found[0].path, "/libs/BASEREF");
  EXPECT_EQ(found[0].status, 1);
  EXPECT_EQ(found[0].kind, 2);
  EXPECT_EQ(found[1].path, "/mnt/alias target");
  EXPECT_EQ(found[2].name, "\xC3\x89tudes \xCE\xB2");
  EXPECT_EQ(found[3].path, "");
  EXPECT_EQ(found[3].status, 16);
  // In UTF-16 this character is a surrogate pair. The conversion must join both halves into one
  // four-byte sequence, F0 9D 84 9E.
  EXPECT_EQ(found[4].name, "clef \xF0\x9D\x84\x9E");

  // What the list makes of it: the failed library and the unusable name reported.
  LibraryList list;
  std::vector<std::string> failed;
  ASSERT_TRUE(list.LoadFromFolder("/w", "/libs", failed,
                                  [&](const std::filesystem::path&, const std::filesystem::path&,
                                      std::vector<DiscoveredLibrary>& out) {
                                    out = DiscoveredFromLibInfo(info);
                                    return true;
                                  }));
  // Five entries leave three records: "broken" (status 16) and "clef" (status 64) go to the failed
  // names.
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.record(2).name, "\xC3\xA9tudes \xCE\xB2");
  EXPECT_EQ(failed, (std::vector<std::string>{"broken", "clef \xF0\x9D\x84\x9E"}));

  LibInfo empty{0, nullptr, nullptr};
  EXPECT_TRUE(DiscoveredFromLibInfo(empty).empty());
  // A count below zero reads as no entries, even with a valid table pointer.
  LibInfo negative{-3, entries, nullptr};
  EXPECT_TRUE(DiscoveredFromLibInfo(negative).empty());
}

// Writes the files of a library kind into `folder`, all but those of `skip`.
void MakeLibrary(const std::filesystem::path& folder, std::span<const corvash::LibraryFile> files,
                 std::string_view skip = {}) {
  std::filesystem::create_directories(folder);
  for (const corvash::LibraryFile& f : files) {
    // One byte of content will do, because the test depends on which files are present.
    if (f.name != skip) testing_support::WriteTextFile(folder / std::string(f.name), "x");
  }
}

TEST(LibraryListDiscovery, ListFromARealLibraryFolder) {
  testing_support::TempDir libs;
  testing_support::TempDir work;
  MakeLibrary(libs / "BASEREF", corvash::kMainLibraryFiles, "FITS");  // an optional file missing
  MakeLibrary(libs / "TWINREF", corvash::kReplicateLibraryFiles);
  MakeLibrary(libs / "Zeta", corvash::kUserLibraryFiles);
  MakeLibrary(libs / "alpha", corvash::kUserLibraryFiles);
  MakeLibrary(libs / "Broken", corvash::kUserLibraryFiles, "USER.DBU");
  // An empty folder is no library and no failure, so "notes" must turn up in neither list.
  std::filesystem::create_directories(libs / "notes");

  LibraryList list;
  std::vector<std::string> failed;
  ASSERT_TRUE(list.LoadFromFolder(work.path(), libs.path(), failed));  // the program's discovery
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list.record(0), (LibraryRecord((libs / "BASEREF").string(), "baseref", kLibraryKindMain)));
  EXPECT_EQ(list.record(1).name, "twinref");
  EXPECT_EQ(list.record(1).kind, kLibraryKindReplicate);
  // "alpha" precedes "zeta" although in byte order 'Z' (0x5A) comes before 'a' (0x61).
  EXPECT_EQ(list.record(2).name, "alpha");
  EXPECT_EQ(list.record(3).name, "zeta");
  // The name is lowered, but the path keeps the folder's own case.
  EXPECT_EQ(list.record(3).path, (libs / "Zeta").string());
  EXPECT_EQ(list.ListSelectedNames(8), (std::vector<std::string>{"baseref", "twinref"}));
  EXPECT_EQ(failed, std::vector<std::string>{"Broken"});
  EXPECT_TRUE(std::filesystem::exists(work / "TOLVAN20.WRN"));

  testing_support::TempDir emptyFolder;
  // The list still holds four libraries here; a load that finds nothing must also clear them.
  EXPECT_FALSE(list.LoadFromFolder(work.path(), emptyFolder.path(), failed, DiscoverLibrariesWithCorvash));
  EXPECT_TRUE(list.empty());
}

}  // namespace

}  // namespace tolvan
