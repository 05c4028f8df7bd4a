#include "tolvan/search_windows/search_history.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

History Parse(const std::string& bytes) {
  std::istringstream in(bytes);
  History history{{"old.HLM", "stale"}};
  ReadHistoryEntries(in, history);
  return history;
}

TEST(SearchHistoryTest, FileLinesAreNameBlankTitleCrLfInWindows1252) {
  const History history = {{"09876543.HLM", "Benzène, 1,2-dimethyl-"}, {"19876543.HLM", ""}, {"29876543.HLM", "x"}};
  const std::string bytes = WriteHistoryEntries(history);
  EXPECT_EQ(bytes, "09876543.HLM Benz\xE8ne, 1,2-dimethyl-\r\n19876543.HLM \r\n29876543.HLM x\r\n");
  EXPECT_EQ(Parse(bytes), history);
  EXPECT_EQ(Parse(""), History{});
  EXPECT_EQ(WriteHistoryEntries({}), "");
}

TEST(SearchHistoryTest, ParsingCases) {
  struct Case {
    const char* what;
    std::string bytes;
    History expected;
  } cases[] = {
      {"blanks in the title", "1.HLM a b  c\n", {{"1.HLM", "a b  c"}}},
      {"LF line ends", "1.HLM one\n2.HLM two\n", {{"1.HLM", "one"}, {"2.HLM", "two"}}},
      {"last line without line end", "1.HLM one\r\n2.HLM two", {{"1.HLM", "one"}, {"2.HLM", "two"}}},
      {"empty title at the end", "1.HLM one\r\n2.HLM ", {{"1.HLM", "one"}, {"2.HLM", ""}}},
      {"name too long", "1.HLM one\r\n" + std::string(260, '7') + " two\r\n3.HLM three\r\n", {{"1.HLM", "one"}}},
      {"longest name", std::string(259, '7') + " t\r\n", {{std::string(259, '7'), "t"}}},
      {"title too long", "1.HLM one\r\n2.HLM " + std::string(1024, 't') + "\r\n", {{"1.HLM", "one"}}},
      {"longest title", "1.HLM " + std::string(1023, 't') + "\n", {{"1.HLM", std::string(1023, 't')}}},
      {"name without blank", "1.HLM one\r\n2.HLM", {{"1.HLM", "one"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), c.expected) << c.what;
}

TEST(SearchHistoryTest, HundredEntriesAtMost) {
  std::string bytes;
  for (int i = 0; i < 150; ++i) bytes += std::to_string(i) + ".HLM title " + std::to_string(i) + "\r\n";
  History history = Parse(bytes);
  ASSERT_EQ(history.size(), 100u);
  EXPECT_EQ(history.back().fileName, "99.HLM");
  AddHistoryEntry(history, "new.HLM", "newest");
  ASSERT_EQ(history.size(), 100u);
  EXPECT_EQ(history.front(), (HistoryEntry{"new.HLM", "newest"}));
  EXPECT_EQ(history.back().fileName, "98.HLM");
}

TEST(SearchHistoryTest, EntriesOfMissingFilesAreDroppedAndItemsNumberPositions) {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "1.HLM", "x");
  testing_support::WriteTextFile(dir / "3.HLM", "x");
  testing_support::WriteTextFile(dir / kLibraryHistoryFile, "1.HLM first\r\n2.HLM second\r\n3.HLM third\r\n");
  History history;
  ReadHistoryFile(history, dir.path(), kLibraryHistoryFile);
  EXPECT_EQ(history, (History{{"1.HLM", "first"}, {"3.HLM", "third"}}));
  EXPECT_EQ(FormatHistoryItems(history), (std::vector<std::string>{"1. first", "2. third"}));
  EXPECT_EQ(FormatHistoryItems({{"1.HLM", ""}}), std::vector<std::string>{"1. "});
  EXPECT_EQ(FormatHistoryItems(history, [](const std::string& t) { return "<" + t + ">"; }),
            (std::vector<std::string>{"1. <first>", "2. <third>"}));

  // A missing history file leaves the history as it was.
  ReadHistoryFile(history, dir.path(), kOtherHistoryFile);
  EXPECT_EQ(history.size(), 2u);
}

TEST(SearchHistoryTest, EveryChangeIsOnDiskAtOnce) {
  testing_support::TempDir dir;
  SearchHistory history(dir.path(), kOtherHistoryFile);
  history.Load();
  EXPECT_TRUE(history.entries().empty());
  for (const char* name : {"1.HLM", "2.HLM", "3.HLM"}) testing_support::WriteTextFile(dir / name, "x");
  ASSERT_TRUE(history.Add("1.HLM", "first"));
  ASSERT_TRUE(history.Add("2.HLM", "second title\nwith a break"));
  EXPECT_EQ(platform::ReadWholeFile(dir / kOtherHistoryFile),
            "2.HLM second title with a break\r\n1.HLM first\r\n");

  // What a run that ends abnormally leaves behind is what the next run reads.
  SearchHistory next(dir.path(), kOtherHistoryFile);
  next.Load();
  EXPECT_EQ(next.entries(), (History{{"2.HLM", "second title with a break"}, {"1.HLM", "first"}}));
  ASSERT_TRUE(next.Clear());
  EXPECT_EQ(platform::ReadWholeFile(dir / kOtherHistoryFile), "");

  // A history file that cannot be replaced is reported, and the old one stays whole.
  ASSERT_TRUE(history.Save());
  std::filesystem::remove(dir / kOtherHistoryFile);
  std::filesystem::create_directory(dir / kOtherHistoryFile);
  EXPECT_FALSE(history.Add("3.HLM", "third"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / kOtherHistoryFile));
}

}  // namespace

}  // namespace tolvan
