/*
 * Writes small tree files into a temporary directory and checks what TreeTextReader makes of them,
 * from depths and trimmed texts to a refused jump, a line split in two and a missing file, with
 * ReadAll draining a reader until ReadLine first returns false.
 */
#include "tolvan/librarian/tree_text_reader.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

struct Line {
  int change;
  int depth;
  std::string text;
  bool operator==(const Line&) const = default;
};

std::vector<Line> ReadAll(TreeTextReader& reader) {
  std::vector<Line> lines;
  Line l;
  while (reader.ReadLine(l.change, l.depth, l.text)) lines.push_back(l);
  return lines;
}

TEST(TreeTextReader, DepthsChangesAndTexts) {
  TempDir dir;
  // The last two lines hold only white space but still count: the empty one has depth 0, the tab
  // and blank depth 1.
  WriteTextFile(dir / "tree.txt", "Root  \r\n\tCaf\xE9 \t\r\n\t\tLeaf\n\tBack\n\n\t \n");
  TreeTextReader reader(dir / "tree.txt");
  ASSERT_TRUE(reader.isOpen());
  EXPECT_EQ(ReadAll(reader), (std::vector<Line>{{0, 0, "Root"},
                                                {1, 1, "Caf\xC3\xA9"},
                                                {1, 2, "Leaf"},
                                                {-1, 1, "Back"},
                                                {-1, 0, ""},
                                                {1, 1, ""}}));
}

TEST(TreeTextReader, AJumpOfTwoLevelsEndsTheReading) {
  TempDir dir;
  WriteTextFile(dir / "tree.txt", "A\n\tB\n\t\t\tC\n\tD\n");
  TreeTextReader reader(dir / "tree.txt");
  Line l;
  ASSERT_TRUE(reader.ReadLine(l.change, l.depth, l.text));
  ASSERT_TRUE(reader.ReadLine(l.change, l.depth, l.text));
  // B left the previous depth at 1 and C has three tabs, so the change is 3 - 1 = 2.
  EXPECT_FALSE(reader.ReadLine(l.change, l.depth, l.text));
  EXPECT_EQ(l.change, 2);
  EXPECT_EQ(l.depth, 3);
  EXPECT_EQ(reader.previousDepth, 1);  // unchanged by the refused line

  TreeTextReader startDeeper(dir / "tree.txt");
  // Even depth 0 is then a change of 2, so the first line is refused.
  startDeeper.previousDepth = -2;  // the caller's start value counts
  EXPECT_FALSE(startDeeper.ReadLine(l.change, l.depth, l.text));
}

TEST(TreeTextReader, LongLinesComeInPiecesAndMissingFilesReadNothing) {
  TempDir dir;
  WriteTextFile(dir / "tree.txt", "\t" + std::string(1500, 'x') + "\n");
  TreeTextReader reader(dir / "tree.txt");
  reader.previousDepth = 0;
  const std::vector<Line> lines = ReadAll(reader);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].depth, 1);
  // One read takes 1023 bytes: the tab and 1022 of the x. The other 478 start without a tab, so
  // they come as a line of depth 0.
  EXPECT_EQ(lines[0].text.size(), 1022u);
  EXPECT_EQ(lines[1].depth, 0);
  EXPECT_EQ(lines[1].text.size(), 1500u - 1022u);

  TreeTextReader missing(dir / "none.txt");
  EXPECT_FALSE(missing.isOpen());
  Line l;
  EXPECT_FALSE(missing.ReadLine(l.change, l.depth, l.text));
}

}  // namespace

}  // namespace tolvan
