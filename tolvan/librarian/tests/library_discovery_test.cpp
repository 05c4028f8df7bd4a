#include "tolvan/librarian/library_discovery.h"

#include <gtest/gtest.h>

#include "tolvan/librarian/library_list.h"

namespace {

// The discovery result record in its published layout: count, entries, owner; each entry a
// UTF-16 name and path, a 16-bit status and a 16-bit kind.
#pragma pack(push, 1)
struct TestLibInfoEntry {
  const char16_t* name;
  const char16_t* path;
  uint16_t status;
  uint16_t kind;
};
struct TestLibInfo {
  int32_t count;
  TestLibInfoEntry* entries;
  void* owner;
};
#pragma pack(pop)

TEST(LibraryDiscovery, EntriesOfADiscoveryResult) {
  TestLibInfoEntry entries[] = {
      {u"BASEREF", u"/libs/BASEREF", 1, 2},
      {u"TwinRef", u"/mnt/alias target", 0, 4},
      {u"\u00C9tudes \u03B2", u"/libs/\u00C9tudes \u03B2", 0, 8},  // É, β
      {u"broken", nullptr, 16, 8},
      {u"clef \U0001D11E", u"/libs/x", 64, 8},  // a character beyond 16 bits
  };
  TestLibInfo info{5, entries, nullptr};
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
  EXPECT_EQ(found[4].name, "clef \xF0\x9D\x84\x9E");

  // What the list makes of it: the failed library reported, the unusable name skipped.
  LibraryList list;
  std::vector<std::string> failed;
  ASSERT_TRUE(list.LoadFromFolder("/w", "/libs", failed,
                                  [&](const std::filesystem::path&, const std::filesystem::path&,
                                      std::vector<DiscoveredLibrary>& out) {
                                    out = DiscoveredFromLibInfo(info);
                                    return true;
                                  }));
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.record(2).name, "\xC3\xA9tudes \xCE\xB2");
  EXPECT_EQ(failed, std::vector<std::string>{"broken"});

  TestLibInfo empty{0, nullptr, nullptr};
  EXPECT_TRUE(DiscoveredFromLibInfo(empty).empty());
  TestLibInfo negative{-3, entries, nullptr};
  EXPECT_TRUE(DiscoveredFromLibInfo(negative).empty());
}

TEST(LibraryDiscovery, Utf16Texts) {
  EXPECT_EQ(Utf16ToUtf8(nullptr), "");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
  EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};  // unpaired surrogates
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
