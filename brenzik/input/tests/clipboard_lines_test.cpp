// Clipboard data cut into lines: plain text, molfile text and "MDLCT" blocks, and the
// structure read from pasted molfile lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brenzik/input/clipboard_input.h"
#include "brenzik/input/clipboard_lines.h"

namespace brenzik {
namespace {

using Lines = std::vector<std::string>;

// Ethanol: 3 atoms, 2 bonds; the header lines, counts line, atoms, bonds and the end line.
const char kEthanolMol[] =
    "ethanol\n  pasted\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  2  3  1  0\nM  END\n";

// "MDLCT" bytes of some lines: a length byte before each.
std::string Mdlct(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += static_cast<char>(l.size()) + l;
  return out;
}

TEST(SplitTextLines, Cases) {
  struct Case {
    std::string text;
    int result;
    Lines lines;
  };
  const Case cases[] = {
      {std::string("a\r\n\r\nb"), 0, {"a", " ", "b"}},
      {std::string("\0abc", 4), 3, {}},                  // a NUL at the start ends the text
      {std::string("x\ry\nz\0\0rest", 11), 0, {"x\ry", "z"}},  // a lone CR stays; a NUL ends a line, a
                                                                 // NUL at a line's start the text
      {std::string("last\n"), 0, {"last"}},
  };
  for (const Case& c : cases) {
    Lines lines = {"kept"};  // the splitter appends, never clears
    EXPECT_EQ(SplitTextLines(lines, c.text.data(), c.text.size()), c.result);
    Lines expected = {"kept"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines, expected);
  }
}

TEST(SplitMolText, StopsAfterTheConnectionTablesEnd) {
  const std::string withItems = std::string(kEthanolMol) + "> <NAME>\nethanol\n\n$$$$\n";
  Lines lines;
  ASSERT_EQ(SplitMolText(lines, withItems.data(), withItems.size()), 0);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "M  END");

  // An "M  END" before the counts allow does not stop the split.
  const std::string early = "a\nb\nM  END\n" + std::string(kEthanolMol).substr(std::strlen("ethanol\n  pasted\n\n"));
  lines.clear();
  SplitMolText(lines, early.data(), early.size());
  EXPECT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "M  END");

  // A text that runs out gives what it has; under five lines is too few.
  lines.clear();
  EXPECT_EQ(SplitMolText(lines, "1\n2\n3\n4", 7), 3);
  EXPECT_EQ(lines.size(), 4u);
}

TEST(SplitMdlctLines, Cases) {
  Lines mol;
  std::string text(kEthanolMol);
  SplitTextLines(mol, text.data(), text.size());
  const std::string block = Mdlct(mol);
  Lines lines;
  EXPECT_EQ(SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(block.data()), block.size()), 0);
  EXPECT_EQ(lines, Lines(mol.begin(), mol.begin() + 10));

  for (const char* head : {"$RXN", "  $MDL  REV"}) {
    const std::string reaction = Mdlct({head, "a", "b", "c", "d", "e"});
    lines.clear();
    EXPECT_EQ(SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(reaction.data()), reaction.size()), 2);
    EXPECT_TRUE(lines.empty());
  }
  const std::string four = Mdlct({"a", "b", "c", "d"}) + "x";
  lines.clear();
  EXPECT_EQ(SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(four.data()), four.size()), 3);
  EXPECT_EQ(lines.size(), 4u);

  // A line whose last byte is the block's last byte is taken; one that would run past it
  // ends the split.
  const std::string exact = Mdlct({"abc"});
  lines.clear();
  SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(exact.data()), exact.size());
  EXPECT_EQ(lines, Lines{"abc"});
  lines.clear();
  SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(exact.data()), exact.size() - 1);
  EXPECT_TRUE(lines.empty());
}

TEST(ReadMolFromLines, PastedMolfileAndRefusedText) {
  Lines lines;
  SplitMolText(lines, kEthanolMol, sizeof kEthanolMol - 1);
  auto structure = std::make_unique<StructureRecord>();
  std::memset(structure.get(), 0, sizeof *structure);
  ASSERT_EQ(ReadMolFromLines(structure.get(), lines), 0);
  EXPECT_EQ(int{structure->bondEndCount}, 4);
  EXPECT_EQ(int{structure->labelCount}, 1);  // OH; the carbons stay unlabelled

  structure->pointCount = 9;
  EXPECT_NE(ReadMolFromLines(structure.get(), {"not", "a", "molfile"}), 0);
  EXPECT_EQ(int{structure->pointCount}, 9);
}

}  // namespace
}  // namespace brenzik
