/*
 * Checks the search-history file format and how a history is kept in memory and on disk. The
 * format tests send bytes through Parse, which wraps ReadHistoryEntries, and entries through
 * WriteHistoryEntries, because what was read has to be written back byte for byte. The later tests
 * use SearchHistory and ReadHistoryFile in a temporary directory, where loading also drops entries
 * whose file is missing. Titles are UTF-8 in memory, while the file holds Windows-1252 or UTF-8
 * behind a mark.
 */
#include "tolvan/search_windows/search_history.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

// Starts from a history that already holds an entry, so each comparison also shows that
// ReadHistoryEntries replaces the old content: Parse("") has to come out empty, without old.HLM.
History Parse(const std::string& bytes) {
  std::istringstream in(bytes);
  History history{{"old.HLM", "stale"}};
  ReadHistoryEntries(in, history);
  return history;
}

// The blank is written even before an empty title, because it ends the name: "19876543.HLM " reads
// back, while a last name without a blank gives no entry.
TEST(SearchHistoryTest, FileLinesAreNameBlankTitleCrLfInWindows1252) {
  const History history = {{"09876543.HLM", "Benzène, 1,2-dimethyl-"}, {"19876543.HLM", ""}, {"29876543.HLM", "x"}};
  const std::string bytes = WriteHistoryEntries(history);
  EXPECT_EQ(bytes, "09876543.HLM Benz\xE8ne, 1,2-dimethyl-\r\n19876543.HLM \r\n29876543.HLM x\r\n");
  EXPECT_EQ(Parse(bytes), history);
  EXPECT_EQ(Parse(""), History{});
  EXPECT_EQ(WriteHistoryEntries({}), "");
}

TEST(SearchHistoryTest, ParsingCases) {
  // The limits count bytes: a name may have 259 and a title 1023, and one byte more ends the
  // reading. Later lines are lost too, so the 260-byte name leaves 1.HLM alone and drops 3.HLM,
  // although that line is well formed.
  struct Case {
    const char* what;
    std::string bytes;
    // In the last case the mark EF BB BF is followed by E9 74, which is not valid UTF-8. The whole
    // title, mark bytes included, then counts as Windows-1252, and its six bytes become eleven in
    // UTF-8.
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
      // Files of older runs hold Windows-1252 alone; no title of theirs began with the mark
      // followed by valid UTF-8.
      {"Windows-1252 that begins as the mark does", "1.HLM \xEF\xBB\xBF\xE9t\xE9\n",
       {{"1.HLM", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9t\xC3\xA9"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), c.expected) << c.what;
}

// What the reader gives is written back byte for byte, and the reader still gives the
// entries it always gave.
TEST(SearchHistoryTest, FilesReadBackAsTheyWereWritten) {
  // The 1023 bytes of a title include a carriage return before the line feed, so the longest title
  // has 1022 bytes with CR LF and 1023 with a line feed alone or at the end of the file. The NUL
  // case passes its length, 11, since the literal alone would be cut at the NUL.
  struct Case {
    const char* what;
    std::string bytes;
    // These give name and title but no line end. Entries read from lines with different ends must
    // still equal them, so equality may not depend on the remembered line end.
    History entries;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "1.HLM one\r\n2.HLM two\r\n", {{"1.HLM", "one"}, {"2.HLM", "two"}}},
      {"line feeds alone", "1.HLM one\n2.HLM two\n", {{"1.HLM", "one"}, {"2.HLM", "two"}}},
      {"mixed line ends", "1.HLM a\n2.HLM b\r\n3.HLM c", {{"1.HLM", "a"}, {"2.HLM", "b"}, {"3.HLM", "c"}}},
      {"last line without line end", "1.HLM one\r\n2.HLM two", {{"1.HLM", "one"}, {"2.HLM", "two"}}},
      {"last line ends with a carriage return alone", "1.HLM one\r", {{"1.HLM", "one"}}},
      {"empty title at the end", "1.HLM one\r\n2.HLM ", {{"1.HLM", "one"}, {"2.HLM", ""}}},
      {"empty name", " title\r\n", {{"", "title"}}},
      {"a line without a blank runs into the next one's name", "1.HLM\r\n2.HLM two\r\n",
       {{"1.HLM\r\n2.HLM", "two"}}},
      {"carriage return alone inside a title", "1.HLM a\rb\r\n2.HLM c\rd\n", {{"1.HLM", "a\rb"}, {"2.HLM", "c\rd"}}},
      {"title ending in a carriage return", "1.HLM a\r\r\n2.HLM \r\r", {{"1.HLM", "a\r"}, {"2.HLM", "\r"}}},
      {"blanks around the title", "1.HLM  two  blanks \r\n", {{"1.HLM", " two  blanks "}}},
      {"NUL byte in the title", std::string("1.HLM a\0b\r\n", 11), {{"1.HLM", std::string("a\0b", 3)}}},
      {"UTF-8 after its mark", "1.HLM \xEF\xBB\xBF\xCE\xB1-\xCE\xB2 \xC3\xBCmlaut\r\n2.HLM x",
       {{"1.HLM", "\xCE\xB1-\xCE\xB2 \xC3\xBCmlaut"}, {"2.HLM", "x"}}},
      {"Windows-1252, undefined bytes included", "1.HLM Benz\xE8ne \x80\x81\x8D\x8F\x90\x9D\r\n",
       {{"1.HLM", "Benz\xC3\xA8ne \xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}}},
      {"longest name", std::string(259, '7') + " t\r\n", {{std::string(259, '7'), "t"}}},
      {"longest title with CR LF", "1.HLM " + std::string(1022, 't') + "\r\n", {{"1.HLM", std::string(1022, 't')}}},
      {"longest title with a line feed alone", "1.HLM " + std::string(1023, 't') + "\n",
       {{"1.HLM", std::string(1023, 't')}}},
      {"longest title at the end of the file", "1.HLM " + std::string(1023, 't'), {{"1.HLM", std::string(1023, 't')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const History read = Parse(c.bytes);
    EXPECT_EQ(read, c.entries);
    // Writes `read` and not c.entries, because the line end travels with the entry that was read:
    // "1.HLM a\n2.HLM b\r\n3.HLM c" must come back with its three different ends.
    EXPECT_EQ(WriteHistoryEntries(read), c.bytes);
  }
}

// Files the reader does not take whole (it stops at a line too long or after 100 entries)
// still give a file that reads back as the entries read.
TEST(SearchHistoryTest, WhatIsReadOfAFileCutShortIsWrittenStable) {
  std::string many;
  // Even numbers end in CR LF and odd ones in a line feed, so a writer using one line end
  // throughout would fail the prefix check below.
  for (int i = 0; i < 150; ++i) many += std::to_string(i) + ".HLM t" + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
  const std::string cases[] = {
      "1.HLM one\r\n" + std::string(260, '7') + " two\r\n3.HLM three\r\n",
      "1.HLM one\n2.HLM " + std::string(1024, 't') + "\n",
      "1.HLM one\n2.HLM",
      many,
  };
  for (const std::string& bytes : cases) {
    const History read = Parse(bytes);
    // An empty history would pass the checks below without testing anything.
    ASSERT_FALSE(read.empty());
    const std::string written = WriteHistoryEntries(read);
    EXPECT_EQ(Parse(written), read);
    EXPECT_EQ(WriteHistoryEntries(Parse(written)), written);
    EXPECT_EQ(written, bytes.substr(0, written.size()));  // the entries kept are the file's own lines
  }
}

// Texts that no file gave are written so that they read back, and no entry can break
// the lines of the others.
TEST(SearchHistoryTest, NewTextsAreWrittenToReadBack) {
  // A new title gets at most 1022 bytes, so that with its CR LF it stays within the reader's 1023.
  // The mark counts as well: 3 bytes of mark, 1017 of "t" and 2 of alpha make 1022, so beta and
  // gamma go. LF or CR LF in a title becomes one blank, while a lone carriage return stays.
  struct Case {
    const char* what;
    // The third value, where given, is the remembered line end. An empty one holds for the last
    // entry, but earlier entries with "" or "\r" get CR LF. The title "a\r" with "\n" gets CR LF
    // too, since "a\r\n" would read back as "a".
    History entries;
    std::string bytes;
    History readBack;
  } cases[] = {
      {"line breaks in a title", {{"1.HLM", "a\nb\r\nc"}, {"2.HLM", "x"}}, "1.HLM a b c\r\n2.HLM x\r\n",
       {{"1.HLM", "a b c"}, {"2.HLM", "x"}}},
      {"carriage returns in a title", {{"1.HLM", "a\rb\r"}}, "1.HLM a\rb\r\r\n", {{"1.HLM", "a\rb\r"}}},
      {"title too long for its line", {{"1.HLM", std::string(2000, 't')}, {"2.HLM", "x"}},
       "1.HLM " + std::string(1022, 't') + "\r\n2.HLM x\r\n", {{"1.HLM", std::string(1022, 't')}, {"2.HLM", "x"}}},
      {"long title ending in a carriage return", {{"1.HLM", std::string(1021, 't') + "\r\r"}},
       "1.HLM " + std::string(1021, 't') + "\r\r\n", {{"1.HLM", std::string(1021, 't') + "\r"}}},
      {"name too long for the reader", {{std::string(300, '7'), "a"}, {"2.HLM", "b"}},
       std::string(259, '7') + " a\r\n2.HLM b\r\n", {{std::string(259, '7'), "a"}, {"2.HLM", "b"}}},
      {"last line of a file no longer last", {{"1.HLM", "a", ""}, {"2.HLM", "b", "\r"}, {"3.HLM", "c", ""}},
       "1.HLM a\r\n2.HLM b\r\n3.HLM c", {{"1.HLM", "a"}, {"2.HLM", "b"}, {"3.HLM", "c"}}},
      {"title ending in a carriage return on a line feed alone", {{"1.HLM", "a\r", "\n"}}, "1.HLM a\r\r\n",
       {{"1.HLM", "a\r"}}},
      {"letters Windows-1252 cannot hold: UTF-8 after its mark",
       {{"1.HLM", "UNKNOWN GAMMA \xCE\xB1-\xCE\xB2 \xC3\xBCmlaut"}, {"2.HLM", "caf\xC3\xA9"}},
       "1.HLM \xEF\xBB\xBFUNKNOWN GAMMA \xCE\xB1-\xCE\xB2 \xC3\xBCmlaut\r\n2.HLM caf\xE9\r\n",
       {{"1.HLM", "UNKNOWN GAMMA \xCE\xB1-\xCE\xB2 \xC3\xBCmlaut"}, {"2.HLM", "caf\xC3\xA9"}}},
      {"a line break in such a title", {{"1.HLM", "\xD0\x96\r\n\xD0\x96"}}, "1.HLM \xEF\xBB\xBF\xD0\x96 \xD0\x96\r\n",
       {{"1.HLM", "\xD0\x96 \xD0\x96"}}},
      {"such a title too long for its line is cut between two letters",
       {{"1.HLM", std::string(1017, 't') + "\xCE\xB1\xCE\xB2\xCE\xB3"}},
       "1.HLM \xEF\xBB\xBF" + std::string(1017, 't') + "\xCE\xB1\r\n", {{"1.HLM", std::string(1017, 't') + "\xCE\xB1"}}},
      {"a title that would read as marked in Windows-1252 is marked",
       {{"1.HLM", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9t\xC3\xA9"}},
       "1.HLM \xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9t\xC3\xA9\r\n",
       {{"1.HLM", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9t\xC3\xA9"}}},
      {"not UTF-8 at all", {{"1.HLM", "a\xFF"}}, "1.HLM a?\r\n", {{"1.HLM", "a?"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteHistoryEntries(c.entries), c.bytes);
    EXPECT_EQ(Parse(c.bytes), c.readBack);
  }
}

// Loading and saving a window's history leaves its file as it was.
TEST(SearchHistoryTest, LoadAndSaveKeepTheFile) {
  testing_support::TempDir dir;
  // Loading drops entries whose file is missing, so these three must exist for the count of 3
  // below.
  for (const char* name : {"1.HLM", "2.HLM", "3.HLM"}) testing_support::WriteTextFile(dir / name, "x");
  // Combines a lone line feed, a carriage return inside a title, CR LF, Windows-1252 bytes and a
  // last line without an end, so a save that normalised one of them would change the file.
  const std::string bytes = "1.HLM first\n2.HLM second\rhalf\r\n3.HLM \xE9t\xE9";
  testing_support::WriteTextFile(dir / kLibraryHistoryFile, bytes);
  SearchHistory history(dir.path(), kLibraryHistoryFile);
  history.Load();
  ASSERT_EQ(history.entries().size(), 3u);
  ASSERT_TRUE(history.Save());
  EXPECT_EQ(platform::ReadWholeFile(dir / kLibraryHistoryFile), bytes);
  // Add writes the file without a call of Save. The new line goes in front with CR LF, and the old
  // lines keep their bytes. That 4.HLM is not in the directory does not matter to Add.
  ASSERT_TRUE(history.Add("4.HLM", "new"));
  EXPECT_EQ(platform::ReadWholeFile(dir / kLibraryHistoryFile), "4.HLM new\r\n" + bytes);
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
  // No 2.HLM is created, so its line is dropped on reading, and the item numbers count what is
  // left: "third" becomes item 2.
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
  // This empties the file but not `history`, which still holds its two entries in memory, so its
  // Save below writes them again.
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
