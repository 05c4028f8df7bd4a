// Damaged files: every fault is reported with the file and the record, nothing crashes or
// grows without bound, and the good records around a bad one are still read.
#include <gtest/gtest.h>

#include <random>

#include "tolvan32/formats/tests/engine_calls.h"
#include "common/formats/tests/read_helpers.h"

namespace tolvan32 {
namespace {

using testing_support::V;

const std::string kGood1 = "Name: Good one\nNum Peaks: 2\n41 999\n43 100\n\n";
const std::string kGood2 = "Name: Good two\nNum Peaks: 1\n57 999\n\n";

// Takes the low 8 bits of each generator output. The standard fixes the sequence of mt19937 for a
// given seed, so each seed gives the same bytes on every run and platform, and a failure can be
// repeated. The bytes may include zeros and line breaks, so the result has to stay a std::string
// with its length.
std::string Garbage(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The difference between items and good is the number of refused items, and each of those must
// contain the one problem text given here. An empty problem text is found in any string, so such a
// case asks only for the counts and not for a wording.
struct BadCase {
  const char* title;
  std::string text;
  const char* fileName;
  size_t items;          // items the reader returns
  size_t good;           // of which good
  const char* problem;   // part of the bad item's problem text
};

TEST(BadInput, FaultsCostOnlyTheirRecord) {
  // A case whose items and good are equal expects the fault to cost no record at all. The SD file
  // with the broken bond is one: its bond line names atom 9 of a structure with two atoms, yet
  // both spectra count as good.
  const std::vector<BadCase> cases = {
      {"truncated last record", kGood1 + "Name: Cut\nNum Peaks: 10\n41 1\n42 2\n", "a.msp", 2, 1,
       "the file ends after 2 of 10 declared peaks"},
      {"a file cut inside a pair", kGood1 + "Name: Cut\nNum Peaks: 10\n41 1\n42 2\n43", "a2.msp", 2, 1,
       "line 10: m/z 43 has no abundance"},
      {"a declared peak count of two billion", kGood1 + "Name: Huge\nNum Peaks: 2000000000\n41 1\n\n" + kGood2, "b.msp",
       3, 2, "the record ends after 1 of 2000000000 declared peaks"},
      {"binary garbage between records", kGood1 + Garbage(5000, 1) + "\n\n" + kGood2, "c.msp", 3, 2, "binary data"},
      {"binary garbage inside the peaks", kGood1 + "Name: Bad\nNum Peaks: 3\n41 1\n" + Garbage(300, 2) + "\n\n" + kGood2,
       "d.msp", 3, 2, ""},
      {"a 10 MB line", kGood1 + "Name: Long\nComments: " + std::string(10 << 20, 'x') + "\nNum Peaks: 1\n41 1\n\n" + kGood2,
       "e.msp", 3, 2, "is longer than 256 KiB"},
      {"text where a peak should be", kGood1 + "Name: Words\nNum Peaks: 2\n41 1\nforty-two 5\n\n" + kGood2, "f.msp", 3, 2,
       "\"forty-two 5\" is not an m/z value"},
      {"more peaks than declared", kGood1 + "Name: More\nNum Peaks: 1\n41 1\n42 1\n\n" + kGood2, "g.msp", 3, 2,
       "more peak data than the 1 peaks declared"},
      {"an empty file", "", "h.msp", 0, 0, ""},
      {"SD file cut inside the structure",
       "x\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0\n", "i.sdf", 1, 0,
       "the file ends inside the structure"},
      {"SD file with a broken bond block and a good record after it",
       "x\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0  0\n"
       "    1.0000    0.0000    0.0000 O   0  0  0\n  1  9  1  0\nM  END\n>  <MASS SPECTRAL PEAKS>\n31 999\n\n$$$$\n"
       "y\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 O   0  0  0\nM  END\n"
       ">  <MASS SPECTRAL PEAKS>\n18 999\n\n$$$$\n",
       "j.sdf", 2, 2, ""},
      {"JCAMP-DX block without its end", "##TITLE=A\n##PEAK TABLE=(XY..XY)\n41,1\n", "k.jdx", 1, 0,
       "the file ends before the block's \"##END=\""},
      {"JCAMP-DX compressed data", "##TITLE=A\n##XYDATA=(X++(Y..Y))\n41 1 2 3\n##END=\n##TITLE=B\n##PEAK TABLE=(XY..XY)\n41,1\n##END=\n",
       "l.jdx", 2, 1, "is not read (only (XY..XY) peak lists)"},
      // A count beyond any integer, found by fuzzing: a mismatch, never converted.
      {"JCAMP-DX peak count of 1e200", "##TITLE=A\n##NPOINTS=1e200\n##PEAK TABLE=(XY..XY)\n41,1\n##END=\n", "m.jdx", 1, 0,
       "1 peaks where ##NPOINTS= declares 1e+200"},
      {"JCAMP-DX peak count beyond the peaks an item holds",
       "##TITLE=A\n##NPEAKS=9223372036854775807\n##PEAK TABLE=(XY..XY)\n41,1\n##END=\n", "n.jdx", 1, 0,
       "declares 9.223372037e+18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto items = formats::ReadText(c.text, c.fileName);
    // A wrong count leaves the whole test here, so later cases do not run; the checks below only
    // record their failure and go on. The trace adds the case title to either kind.
    ASSERT_EQ(items.size(), c.items);
    size_t good = 0;
    for (const auto& s : items) {
      if (s.problem.empty()) {
        ++good;
        EXPECT_FALSE(s.peaks.empty()) << s.name;
      } else {
        EXPECT_NE(s.problem.find(c.problem), std::string::npos) << s.problem;
        // A refused item may keep the few peaks read before its fault, so the bound is a small
        // number and not zero.
        EXPECT_TRUE(s.peaks.size() < 100) << "a refused item keeps no large peak list";
      }
    }
    EXPECT_EQ(good, c.good);
  }
}

// Every item, refused ones too, reads the same when sought again by its position; text
// outside any block after a link or structure block is no item of that block's name
// (found by fuzzing: it was listed under the skipped block's name, nameless when sought).
TEST(BadInput, RefusedItemsReadTheSameWhenSoughtAgain) {
  // Four items are expected from this text. The first block has a title but gives no item; the
  // garbage line after it is item 1. The links block gives only its inner spectrum, item 2. "Cut"
  // has no end label and is closed by the next title, which makes it item 3 with a problem, and
  // "Gamma" is item 4.
  const std::string text =
      "##TITLE=Structure\n##DATA TYPE=LINK\n##END=\n\x01 garbage\n"
      "##TITLE=Links\n##BLOCKS=1\n##TITLE=Inner\n##DATA TYPE=MASS SPECTRUM\n##PEAK TABLE=(XY..XY)\n55,5\n##END=\n##END=\n"
      "##TITLE=Cut\n##PEAK TABLE=(XY..XY)\n41,1\n##TITLE=Gamma\n##DATA TYPE=MASS SPECTRUM\n##PEAK TABLE=(XY..XY)\n41,1\n##END=\n";
  auto reader = formats::SpectrumFileReader::FromMemory(text);
  std::vector<formats::ImportedSpectrum> items;
  for (formats::ImportedSpectrum item; reader->Next(item);) items.push_back(item);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "") << "garbage after a structure block is nobody's";
  EXPECT_NE(items[0].problem.find("outside any block"), std::string::npos);
  EXPECT_EQ(items[1].name, "Inner");
  EXPECT_EQ(items[2].name, "Cut");
  EXPECT_NE(items[2].problem.find("before \"##END=\""), std::string::npos) << items[2].problem;
  for (const formats::ImportedSpectrum& first : items) {
    // A fresh reader for each item has read nothing before the seek, so name and problem must come
    // from the offset, line and number alone. A reader that depended on state left by earlier
    // blocks would give other results here than in the pass from the start.
    auto again = formats::SpectrumFileReader::FromMemory(text);
    ASSERT_TRUE(again->SeekToItem(first.offset, first.line, first.itemNumber));
    formats::ImportedSpectrum sought;
    ASSERT_TRUE(again->Next(sought));
    EXPECT_EQ(sought.name, first.name) << "item " << first.itemNumber;
    EXPECT_EQ(sought.problem, first.problem) << "item " << first.itemNumber;
    EXPECT_EQ(sought.itemNumber, first.itemNumber);
  }
}

// A fault in the structure is kept apart from a fault in the spectrum: structureNote takes the
// reason, problem stays empty and the peak is still there. The bond joins atoms 1 and 9, but the
// structure declares only two atoms.
TEST(BadInput, AnSdStructureThatCannotBeReadLeavesTheSpectrum) {
  const auto items = formats::ReadText(
      "x\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0  0\n"
      "    1.0000    0.0000    0.0000 O   0  0  0\n  1  9  1  0\nM  END\n>  <MASS SPECTRAL PEAKS>\n31 999\n\n$$$$\n",
      "a.sdf");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].problem, "");
  EXPECT_FALSE(items[0].structure);
  EXPECT_EQ(items[0].structureNote, "bond line 1 cannot be read");
  EXPECT_EQ(items[0].peaks.size(), 1u);
}

TEST(BadInput, TooManyPeaksAreRefusedWithoutKeepingThem) {
  std::string big = "Name: Big\n";
  // Writes 100005 peaks, five above the limit, with m/z running from 1 to 100005. The record has
  // no "Num Peaks" line, so the refusal has to come from counting the peaks as they are read, not
  // from a declared number.
  for (int i = 0; i < 100005; ++i) big += std::to_string(i + 1) + " 1\n";
  const auto items = formats::ReadText(kGood1 + big + "\n" + kGood2);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].problem, "more than 100000 peaks");
  EXPECT_TRUE(items[1].peaks.empty());
  EXPECT_EQ(items[2].name, "Good two");
  EXPECT_EQ(items[2].problem, "");
}

TEST(BadInput, TheScanNamesTheFileAndTheRecordAndListsItWithTheGoodOnes) {
  testing_support::TempDir dir;
  const auto file = dir / "damaged.msp";
  testing_support::WriteTextFile(file, kGood1 + "Name: Huge\nNum Peaks: 2000000000\n41 1\n\n" + kGood2);
  EngineSession engine;
  std::string listing;
  // A bad record does not fail the scan: the return code is 0, and the record is listed and
  // counted under its own number like the good ones.
  ASSERT_EQ(engine.Scan(file, dir / "TOLVAN20.TMP", &listing), 0);
  EXPECT_EQ(V(engine.request.itemCount), 3);
  EXPECT_EQ(listing, "Good one 1\r\nHuge 2\r\nGood two 3\r\n");
  EXPECT_TRUE(engine.Said("damaged.msp, record 2 \"Huge\" (line 6): the record ends after 1 of 2000000000"))
      << (engine.messages.empty() ? "" : engine.messages[0]);
  // Reading the bad item is refused with the same message.
  engine.Reset();
  // Reset clears the request but not the collected messages. Without this line the check after the
  // read could be met by the message left from the scan.
  engine.messages.clear();
  formats::OwnedEngineRecord record;
  EXPECT_NE(engine.Read(file, 2, record), 0);
  EXPECT_TRUE(engine.Said("damaged.msp, record 2"));
  engine.Reset();
  // Record 3 must still be readable after the refused read of record 2 in the same session.
  EXPECT_EQ(engine.Read(file, 3, record), 0);
  EXPECT_STREQ(record.record.name, "Good two");
}

TEST(BadInput, EmptyMissingAndGarbageFilesAreRefusedByName) {
  testing_support::TempDir dir;
  EngineSession engine;
  testing_support::WriteTextFile(dir / "empty.msp", "");
  EXPECT_NE(engine.Scan(dir / "empty.msp", dir / "t.tmp", nullptr), 0);
  // Scan resets the request before its call, so this zero is not a leftover of an earlier command.
  EXPECT_EQ(V(engine.request.itemCount), 0);
  EXPECT_TRUE(engine.Said("empty.msp: no spectra found"));
  // Said searches all messages collected so far, so the list is emptied between the files to tie
  // each text to its own scan.
  engine.messages.clear();
  EXPECT_NE(engine.Scan(dir / "missing.msp", dir / "t.tmp", nullptr), 0);
  EXPECT_TRUE(engine.Said("cannot open")) << (engine.messages.empty() ? "" : engine.messages[0]);
  engine.messages.clear();
  testing_support::WriteTextFile(dir / "garbage.msp", Garbage(200000, 7));
  EXPECT_NE(engine.Scan(dir / "garbage.msp", dir / "t.tmp", nullptr), 0);
  EXPECT_TRUE(engine.Said("garbage.msp")) << (engine.messages.empty() ? "" : engine.messages[0]);
}

}  // namespace
}  // namespace tolvan32
