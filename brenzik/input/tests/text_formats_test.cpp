#include <cstring>
#include <memory>

#include "brenzik/input/spectrum_input.h"
#include "brenzik/input/tests/file_walk.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

struct TextRead {
  int kind = 0;
  std::unique_ptr<SpectrumReadRecord> record = std::make_unique<SpectrumReadRecord>();
  std::string problem;
};

TextRead ReadLines(const std::vector<std::string>& lines, int kind = kTextAny) {
  TextRead r;
  LineSource source;
  source.lines = &lines;
  r.kind = ReadSpectrumText(&source, r.record.get(), kind);
  r.problem = source.problem;
  return r;
}

std::string Card(const std::vector<std::pair<int, int>>& groups, int number) {
  char text[96] = {};
  std::string card;
  for (int g = 0; g < 13; ++g) {
    const auto [mz, ab] = g < static_cast<int>(groups.size()) ? groups[g] : std::pair{0, 0};
    std::snprintf(text, sizeof text, "%03d%03d", mz, ab);
    card += text;
  }
  std::snprintf(text, sizeof text, "%02d", number);
  return card + text;
}

TEST(ScanText, PairsAfterTwoHeaderLines) {
  const TextRead r = ReadLines({"Scan 123 of run 7", "m/z abundance", "0 ignored 5", "41 100 43 50.9",
                                "39 20", "text line", "41 30"});
  ASSERT_EQ(r.kind, kTextScan);
  EXPECT_STREQ(r.record->nameList, "Scan 123 of run 7");
  ASSERT_EQ(r.record->peakCount, 3u);
  EXPECT_EQ(r.record->mz[0], 39);
  EXPECT_DOUBLE_EQ(r.record->abundance[0], 199.8);
  EXPECT_EQ(r.record->mz[1], 41);
  EXPECT_DOUBLE_EQ(r.record->abundance[1], 999);  // the larger of the two 41s
  EXPECT_DOUBLE_EQ(r.record->abundance[2], 50 * 9.99);  // the integer part of 50.9
  // Without abundances there is nothing to scale by: the reader fails instead of dividing by 0.
  const TextRead zero = ReadLines({"Scan 1", "header", "41 0 43 0"});
  EXPECT_EQ(zero.kind, 0);
  EXPECT_EQ(zero.record->peakCount, 0u);
}

TEST(CardImage, CardsUntilTheEndGroupInMzOrder) {
  std::vector<std::pair<int, int>> first;
  for (int i = 0; i < 13; ++i) first.push_back({20 + i, 10 + i});
  first[5] = {24, 99};  // equal to its neighbour: merged
  const TextRead r = ReadLines({"TOLUENE            X", "header 2", Card(first, 1), Card({{92, 999}, {91, 500}}, 2)});
  ASSERT_EQ(r.kind, kTextCardImage) << r.problem;
  EXPECT_STREQ(r.record->nameList, "header 2");
  ASSERT_EQ(r.record->peakCount, 14u);  // 13 + 2 less one merged
  EXPECT_EQ(r.record->mz[12], 91);      // in m/z order, whatever the order of the cards
  EXPECT_EQ(r.record->mz[13], 92);
  EXPECT_DOUBLE_EQ(r.record->abundance[13], 999);
  EXPECT_DOUBLE_EQ(r.record->abundance[4], 99);  // 24 kept the larger of 14 and 99
  // A full card followed by a line of another kind fails; so does a card out of sequence.
  EXPECT_EQ(ReadLines({Card(first, 1), "a text line"}).kind, 0);
  EXPECT_EQ(ReadLines({Card(first, 1), Card({{92, 999}}, 3)}).kind, 0);
  // All abundances 0: no spectrum, and no division by zero.
  EXPECT_EQ(ReadLines({Card({{41, 0}, {43, 0}}, 1)}).kind, 0);
}

TEST(Jcamp, TitleFormulaAndPeaksInMzOrder) {
  const TextRead r = ReadLines({"##TITLE= benzene ", "##JCAMP-DX=4.24", "##DATA TYPE=MASS SPECTRUM",
                                "##MOLFORM=C 6 H 6", "##CAS REGISTRY NO=71-43-2", "##NPOINTS=4",
                                "##XYDATA=(XY..XY)", "78,100 77,20", "77,30 51,10", "##END="});
  ASSERT_EQ(r.kind, kTextJcamp) << r.problem;
  EXPECT_STREQ(r.record->nameList, "benzene");
  EXPECT_STREQ(r.record->formula, "C6H6");
  EXPECT_EQ(r.record->casNumber, 71432);
  ASSERT_EQ(r.record->peakCount, 3u);
  EXPECT_EQ(r.record->mz[0], 51);
  EXPECT_EQ(r.record->mz[1], 77);
  EXPECT_DOUBLE_EQ(r.record->abundance[1], 0.3 * 999);  // the larger of the two 77s
  EXPECT_EQ(r.record->mz[2], 78);
  // A peak table in no order: read in m/z order; an m/z given twice apart keeps its larger
  // abundance, and a zero abundance at an m/z takes nothing from the peak before it.
  const TextRead table = ReadLines({"##TITLE=2-hexanone", "##PEAK TABLE=(XY..XY)",
                                    "43,999 58,620 41,180 57,120 71,80 100,100 58,300 72,0 72,50 43,10", "##END="});
  ASSERT_EQ(table.kind, kTextJcamp) << table.problem;
  const std::vector<std::pair<double, double>> expected = {{41, 180}, {43, 999}, {57, 120}, {58, 620}, {71, 80}, {72, 50}, {100, 100}};
  ASSERT_EQ(table.record->peakCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.record->mz[i], expected[i].first) << i;
    EXPECT_DOUBLE_EQ(table.record->abundance[i], expected[i].second) << i;
  }
  // Without ##NPOINTS the pairs are read up to ##END.
  const TextRead open = ReadLines({"##TITLE=x", "##MOLFORM=CO2", "##XYDATA=(XY..XY)", "41,5", "43,10", "##END="});
  ASSERT_EQ(open.kind, kTextJcamp) << open.problem;
  EXPECT_EQ(open.record->peakCount, 2u);
  EXPECT_STREQ(open.record->formula, "CO2");  // carbon dioxide, not cobalt
}

TEST(SpectrumText, KindZeroTriesMspFirstAndAGivenKindAlone) {
  const std::vector<std::string> msp = {"Name: m", "Num Peaks: 1", "41 100"};
  EXPECT_EQ(ReadLines(msp).kind, kTextMsp);
  EXPECT_EQ(ReadLines(msp, kTextJcamp).kind, 0);
  EXPECT_EQ(ReadLines({"##TITLE=x", "##XYDATA=(XY..XY)", "41,5", "##END="}, kTextMsp).kind, 0);
  const TextRead nothing = ReadLines({"just a line", "and another"});
  EXPECT_EQ(nothing.kind, 0);
  EXPECT_EQ(nothing.record->peakCount, 0u);
  EXPECT_STREQ(nothing.record->nameList, "");
}

// Damaged records are refused with the line they failed at; the good records around them
// read. Each file is read record by record at the positions the shared reader lists.
TEST(BadInput, DamagedRecordsCostOnlyThemselves) {
  TempDir dir;
  const std::string good1 = "Name: first\nNum Peaks: 2\n41 100\n43 50\n\n";
  const std::string good2 = "Name: last\nNum Peaks: 1\n91 999\n\n";
  struct Case {
    const char* what;
    std::string middle;
    const char* message;
  };
  const Case cases[] = {
      {"huge count", "Name: huge\nNum Peaks: 2000000000\n41 100\n43 50\n\n", "line 6"},
      {"10 MB line", "Name: long\nComments: " + std::string(10 << 20, 'x') + "\nNum Peaks: 1\n41 1\n\n", "line 7"},
      {"NUL bytes", std::string("Name: nul\nNum Peaks: 2\n41 1\n4\0\0 3\n\n", 35), "line 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir / "bad.msp";
    WriteTextFile(file, good1 + c.middle + good2);
    const FileWalk w = Walk(file, kRecordSpectrumText);
    EXPECT_EQ(w.names, (std::vector<std::string>{"first", "last"}));
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_NE(w.problems[0].find(c.message), std::string::npos) << w.problems[0];
  }
}

TEST(BadInput, Utf16AndMixedLineEndsRead) {
  TempDir dir;
  // CR LF and LF lines mixed; a lone CR does not end a line, so the record holding one is
  // refused with the line it is on, and the records around it read.
  const std::string text = "Name: caf\xC3\xA9\r\nNum Peaks: 2\r\n41 100\n43 50\r\n\n"
                           "Name: old\nNum Peaks: 2\n41 1\r43 1\n\n"
                           "Name: second\nNum Peaks: 1\r\n91 9\n";
  WriteTextFile(dir / "mixed.msp", text);
  const FileWalk w = Walk(dir / "mixed.msp", kRecordSpectrumText);
  EXPECT_EQ(w.names, (std::vector<std::string>{"caf\xC3\xA9", "second"}));
  ASSERT_EQ(w.problems.size(), 1u);
  EXPECT_NE(w.problems[0].find("line 8"), std::string::npos) << w.problems[0];
  std::string utf16 = "\xFF\xFE";
  for (const char* p = "Name: wide\r\nNum Peaks: 1\r\n41 100\r\n"; *p; ++p) {
    utf16 += *p;
    utf16 += '\0';
  }
  WriteTextFile(dir / "wide.msp", utf16);
  auto text16 = std::make_unique<SpectrumTextRecord>();
  ASSERT_EQ(ReadSpectrumOrStructureFile(text16.get(), nullptr, dir / "wide.msp"), 0);
  EXPECT_STREQ(text16->name, "wide");
  EXPECT_EQ(text16->peakCount, 1);
}

}  // namespace
}  // namespace brenzik
