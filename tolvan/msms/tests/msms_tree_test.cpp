// The tandem library's tree from its tree text: the grammar's edge cases as a table of small
// files, and the writer's text read back into the same spectra.

#include "tolvan/msms/msms_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"
#include "tolvan32/tools/msms_tree_text.h"

namespace tolvan {

namespace {

// "depth:caption:id>parent" for each node, the parent as its node index.
std::vector<std::string> Shape(const MsmsTree& tree) {
  std::vector<std::string> shape;
  for (const MsmsTreeNode& n : tree.nodes) {
    shape.push_back(std::to_string(n.depth) + ":" + n.caption + ":" + std::to_string(n.id) + ">" +
                    std::to_string(n.parent));
  }
  return shape;
}

// Writes the text to a temporary file and builds its tree. The folder may go on return because the
// nodes hold their own strings. `asked`, when given, collects the ID numbers for which the builder
// wanted a caption, in file order.
MsmsTree BuildFrom(const std::string& text, int32_t lastSelected = 0, std::vector<int32_t>* asked = nullptr) {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "tree.txt", text);
  return BuildMsmsTree(dir / "tree.txt", lastSelected, [asked](int32_t id) {
    if (asked != nullptr) asked->push_back(id);
    // Only 1234 has a summary; another number gives an empty caption, as for a spectrum that
    // cannot be read.
    return id == 1234 ? std::string("MS2; P 195.0877; CE 20") : std::string();
  });
}

// Each case compares the whole tree in the notation of Shape, so a wrong parent, number or caption
// shows up as well as a wrong count of nodes. In the depth-6 case, G climbs five steps from node 6
// and lands under node 1. After a jump the reading stops for good: the C line that follows is at a
// valid depth and is still left out.
TEST(MsmsTree, TheGrammarOfTheTreeText) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> shape;
  } cases[] = {
      {"a first line with a tab gives an empty tree", "\tA\nB\n", {}},
      {"five groups and a leaf in a chain",
       "A\n\tB\n\t\tC\n\t\t\tD\n\t\t\t\tE\n\t\t\t\t\t7\tSeven\n",
       {"0:A:0>-1", "1:B:0>0", "2:C:0>1", "3:D:0>2", "4:E:0>3", "5:Seven:7>4"}},
      {"a leaf's own caption; without one the spectrum's summary",
       "A\n\tB\n\t\tC\n\t\t\tD\n\t\t\t\tE\n\t\t\t\t\t1234\tMy caption\n\t\t\t\t\t1234\n\t\t\t\t\t99\n",
       {"0:A:0>-1", "1:B:0>0", "2:C:0>1", "3:D:0>2", "4:E:0>3", "5:My caption:1234>4", "5:MS2; P 195.0877; CE 20:1234>4",
        "5::99>4"}},
      {"after a leaf at depth 6 a line at depth 2 is a sibling of the depth-2 ancestor",
       "A\n\tB\n\t\tC\n\t\t\tD\n\t\t\t\tE\n\t\t\t\t\t8\tF\n\t\t\t\t\t\t5\tx\n\t\tG\n",
       {"0:A:0>-1", "1:B:0>0", "2:C:0>1", "3:D:0>2", "4:E:0>3", "5:F:8>4", "6:x:5>5", "2:G:0>1"}},
      {"a jump of two levels ends the tree", "A\n\tB\n\t\t\t\tD\n\tC\n", {"0:A:0>-1", "1:B:0>0"}},
      {"trailing blanks and carriage returns go; two top nodes", "A  \r\n\tB\t \r\nZ\r\n",
       {"0:A:0>-1", "1:B:0>0", "0:Z:0>-1"}},
      {"leaf numbers are read as atoi reads them",
       "A\n\tB\n\t\tC\n\t\t\tD\n\t\t\t\tE\n\t\t\t\t\t  +42x\tp\n\t\t\t\t\t-3\tm\n\t\t\t\t\tabc\tz\n",
       {"0:A:0>-1", "1:B:0>0", "2:C:0>1", "3:D:0>2", "4:E:0>3", "5:p:42>4", "5:m:-3>4", "5:z:0>4"}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the cases share one check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shape(BuildFrom(c.text)), c.shape);
  }
}

TEST(MsmsTree, TheLastSelectedLeafIsFoundAndOnlyCaptionlessLeavesAskTheLibrary) {
  const std::string text = "A\n\tB\n\t\tC\n\t\t\tD\n\t\t\t\tE\n\t\t\t\t\t11\tx\n\t\t\t\t\t12\n\t\t\t\t\t13\ty\n";
  std::vector<int32_t> asked;
  // Five groups take indexes 0 to 4 and the leaves 11, 12 and 13 take 5 to 7, so ID 13 is node 7.
  EXPECT_EQ(BuildFrom(text, 13, &asked).select, 7);
  // Leaves 11 and 13 bring their captions, so the callback runs for 12 alone.
  EXPECT_EQ(asked, std::vector<int32_t>{12});
  EXPECT_EQ(BuildFrom(text, 99).select, -1) << "a spectrum no longer in the tree selects nothing";
  // 0 stands for no last spectrum; without that rule a leaf whose text has no digits could be
  // selected by it.
  EXPECT_EQ(BuildFrom(text, 0).select, -1);
  EXPECT_TRUE(BuildMsmsTree("/nonexistent/tree.txt", 0, {}).nodes.empty()) << "no file: an empty tree";
}

// The reader hands over at most 1023 characters at a time, so the 1500 x's become nodes of 1023
// and 477. The second piece has no leading tab and so is a top node of its own, not a continuation
// of the first.
TEST(MsmsTree, ALongLineComesInPiecesEachALine) {
  const std::string longCaption(1500, 'x');
  const MsmsTree tree = BuildFrom("A\n" + longCaption + "\n");
  ASSERT_EQ(tree.nodes.size(), 3u);
  EXPECT_EQ(tree.nodes[1].caption.size(), 1023u);
  EXPECT_EQ(tree.nodes[2].caption.size(), 1500u - 1023u);
}

// Writes a handful of entries and reads them back, which ties the writer's format to the reader's
// grammar: groups at depths 0 to 4 and leaves at depth 5.
TEST(MsmsTree, TheWrittenTextGroupsByCompoundAndPrecursorAndReadsBack) {
  testing_support::TempDir dir;
  // The entries are deliberately out of order. They cover two precursors of one compound, a name
  // with a tab and a non-ASCII first letter, and an entry with neither precursor type nor m/z.
  const std::vector<tolvan32::MsmsTreeEntry> listed = {
      {3, "Caffeine", "[M+H]+", 195.0877, "MS2; P 195.0877; CE 20"},
      {1, "Caffeine", "[M+H]+", 195.0877, "MS2; P 195.0877; CE 10"},
      {2, "Caffeine", "[M+Na]+", 217.0696, "MS2; CE 30"},
      {4, "\xC3\x89thanol\ttabbed", "", 0, "MS2"},
      {5, "2-Butanone", "[M+H]+", 73.0648, "MS2"},
  };
  tolvan32::MsmsTreeEntries entries;
  for (const auto& e : listed) entries.Add(e);
  std::string error;
  ASSERT_TRUE(tolvan32::WriteMsmsTreeText(entries, dir / "tree.txt", &error)) << error;
  const MsmsTree tree = BuildMsmsTree(dir / "tree.txt", 2, {});
  // Names starting with a digit or a non-ASCII letter share the "#" group, ahead of "C". The tab
  // in the name has become a blank, as it would otherwise split the line's text. Under m/z
  // 195.0877, ID 1 precedes ID 3 although it was added later.
  EXPECT_EQ(Shape(tree), (std::vector<std::string>{
                             "0:Tandem spectra:0>-1",
                             "1:#:0>0",
                             "2:2-Butanone:0>1",
                             "3:[M+H]+:0>2",
                             "4:m/z 73.0648:0>3",
                             "5:MS2:5>4",
                             "2:\xC3\x89thanol tabbed:0>1",
                             "3:precursor type unknown:0>6",
                             "4:precursor unknown:0>7",
                             "5:MS2:4>8",
                             "1:C:0>0",
                             "2:Caffeine:0>10",
                             "3:[M+H]+:0>11",
                             "4:m/z 195.0877:0>12",
                             "5:MS2; P 195.0877; CE 10:1>13",
                             "5:MS2; P 195.0877; CE 20:3>13",
                             "3:[M+Na]+:0>11",
                             "4:m/z 217.0696:0>16",
                             "5:MS2; CE 30:2>17",
                         }));
  // ID 2 is the last leaf of the list above, node 18 counted from 0.
  EXPECT_EQ(tree.select, 18);
  // The folder "missing" does not exist, so the writer has to report an error rather than create
  // it.
  EXPECT_FALSE(tolvan32::WriteMsmsTreeText(entries, dir / "missing" / "tree.txt", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// A library of public tandem spectra gets a tree whose leaves are exactly its spectra, each
// under its compound and precursor with its summary; an EI library gets no tree at all.
TEST(MsmsTree, ALibraryOfTandemSpectraGetsATreeOfAllItsSpectra) {
  const auto msms = testing_support::MassbankFile("msms.msp.gz");
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!msms || !ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp, msms.msp.gz");
  testing_support::TempDir dir;
  ASSERT_TRUE(testing_support::GunzipFile(*msms, dir / "msms.msp"));
  // Builds a library of the given spectra in the temporary folder and returns its path. The
  // spectra come by value because their ID numbers are changed on the way in.
  const auto write = [&dir](const std::string& name, std::vector<tolvan32::StoredSpectrum> spectra) {
    std::unique_ptr<tolvan32::LibraryWriter> writer;
    std::string error;
    EXPECT_EQ(tolvan32::LibraryWriter::Create(dir / name, tolvan32::LibraryKind::kUser, &writer, &error), kEngineOk);
    for (auto& s : spectra) {
      // The sample's own numbers are dropped; the checks below count on the library numbering the
      // spectra from 1 in the order they were added.
      s.id = 0;
      EXPECT_EQ(writer->Add(s), kEngineOk);
    }
    EXPECT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
    return dir / name;
  };
  const std::vector<tolvan32::StoredSpectrum> tandem = tolvan32::testing::ReadMspSample(dir / "msms.msp", 300);
  ASSERT_EQ(tandem.size(), 300u);
  const auto library = write("kesp_msms", tandem);
  std::string error;
  ASSERT_EQ(tolvan32::WriteLibraryMsmsTree(library, &error), kEngineOk) << error;

  std::vector<int32_t> asked;
  // This callback would give a leaf the caption "asked", so a leaf written without its summary
  // shows up in the list and in the caption check.
  const MsmsTree tree = BuildMsmsTree(library / "tree.txt", 0, [&asked](int32_t id) {
    asked.push_back(id);
    return std::string("asked");
  });
  std::map<int32_t, const MsmsTreeNode*> leaves;
  for (const MsmsTreeNode& node : tree.nodes) {
    if (node.depth < kMsmsLeafDepth) continue;
    EXPECT_EQ(node.depth, kMsmsLeafDepth);
    // emplace refuses a key it already has, so a spectrum listed under two precursors or twice
    // under one fails here.
    EXPECT_TRUE(leaves.emplace(node.id, &node).second) << "leaf " << node.id << " twice";
  }
  ASSERT_EQ(leaves.size(), tandem.size());
  // 300 different numbers with 1 the lowest and 300 the highest leave no gaps, so the lookup by ID
  // in the loop below finds each one.
  EXPECT_EQ(leaves.begin()->first, 1);
  EXPECT_EQ(leaves.rbegin()->first, 300);
  // Every stored spectrum of MassBank's tandem file has its type and precursor, so no leaf
  // waits for the window to ask.
  EXPECT_TRUE(asked.empty());
  for (int32_t id = 1; id <= 300; ++id) {
    // ID 1 is element 0 of the sample, the same order in which `write` added them.
    const tolvan32::StoredSpectrum& s = tandem[static_cast<size_t>(id) - 1];
    const MsmsTreeNode& leaf = *leaves.at(id);
    SCOPED_TRACE(s.name);
    EXPECT_EQ(leaf.caption.rfind("MS2; P ", 0), 0u) << leaf.caption;
    // Leaf, m/z, precursor type, compound: the compound group is the spectrum's name.
    const MsmsTreeNode& mz = tree.nodes[static_cast<size_t>(leaf.parent)];
    // Three steps up from the leaf: m/z at depth 4, precursor type at depth 3, compound at depth
    // 2.
    const MsmsTreeNode& compound = tree.nodes[static_cast<size_t>(tree.nodes[static_cast<size_t>(mz.parent)].parent)];
    EXPECT_EQ(mz.caption.rfind("m/z ", 0), 0u) << mz.caption;
    EXPECT_EQ(compound.depth, 2);
    // The stored name is in code page 1252 and the tree text in UTF-8, so the name is converted
    // before comparing.
    EXPECT_EQ(compound.caption, platform::Cp1252ToUtf8(s.name));
  }

  // With no tandem spectra to list, the call answers kEngineNotFound and leaves no tree.txt
  // behind.
  const auto eiLibrary = write("eilib", tolvan32::testing::ReadMspSample(*ei, 30));
  EXPECT_EQ(tolvan32::WriteLibraryMsmsTree(eiLibrary, &error), kEngineNotFound);
  EXPECT_FALSE(std::filesystem::exists(eiLibrary / "tree.txt"));
  EXPECT_NE(tolvan32::WriteLibraryMsmsTree(dir / "nothing-here", &error), kEngineOk);
}

}  // namespace

}  // namespace tolvan
