/*
 * Checks how pasted lines become records, peak lists first and then whole MSP text. The peak list
 * tests go through one helper that gives each paste a fresh record and returns it with the status
 * and the notice for the user. The last test calls the molecule reader directly, because it needs
 * outputs that already hold the caller's values to show when they are kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "brenzik/input/clipboard_input.h"

namespace brenzik {
namespace {

// The notice starts as kNone and the status as -1, so a result of 0 or 1 can only come from the
// reader.
struct Paste {
  int status = -1;
  PeakListNotice notice = PeakListNotice::kNone;
  std::unique_ptr<SpectrumTextRecord> record = std::make_unique<SpectrumTextRecord>();
};

Paste PeakList(const std::vector<std::string>& lines) {
  Paste p;
  p.status = ReadClipboardPeakList(lines, p.record.get(), &p.notice);
  return p;
}

TEST(ClipboardPeakList, SpreadsheetColumns) {
  const Paste p = PeakList({"m/z\tabundance", "0.5\t900", "41\t50", "43\t200", "43\t100", "4000\t20", "4500\t999"});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.notice, PeakListNotice::kNone);
  EXPECT_STREQ(p.record->name, "Clipboard Spectrum");
  ASSERT_EQ(p.record->peakCount, 3);  // 43 twice is one peak; m/z 0.5 and 4500 are ignored
  EXPECT_EQ(p.record->mz[0], 41);
  // The larger of the two abundances at 43 is 200, so 41 gets 50 * 999 / 200 = 249.75. The ignored
  // lines' 900 and 999 must stay out of the scale.
  EXPECT_DOUBLE_EQ(p.record->abundance[0], 249.75);
  EXPECT_DOUBLE_EQ(p.record->abundance[1], 999);
  EXPECT_EQ(p.record->mz[2], 4000);
}

TEST(ClipboardPeakList, OrderOddLinesAndStops) {
  // A list that falls throughout is accepted and turned round, each abundance moving with its m/z:
  // 100 comes last with the largest value.
  const Paste descending = PeakList({"100 50", "90 30", "80 10"});
  ASSERT_EQ(descending.status, 0);
  EXPECT_EQ(descending.record->mz[0], 80);
  EXPECT_EQ(descending.record->mz[2], 100);
  EXPECT_DOUBLE_EQ(descending.record->abundance[2], 999);

  // 50, 40, 60 falls and then rises, so it is neither order and nothing is kept.
  const Paste mixed = PeakList({"50 10", "40 20", "60 30"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.notice, PeakListNotice::kNotSorted);
  EXPECT_EQ(mixed.record->peakCount, 0);

  // A line of three values: every line gives only its first pair, and the user is told.
  const Paste odd = PeakList({"41 10 43 20", "44 30 45", "46 40 47 50"});
  ASSERT_EQ(odd.status, 0);
  EXPECT_EQ(odd.notice, PeakListNotice::kOddEntries);
  ASSERT_EQ(odd.record->peakCount, 3);
  EXPECT_EQ(odd.record->mz[1], 44);
  EXPECT_EQ(odd.record->mz[2], 46);
  // Without odd lines, several pairs a line are all read.
  EXPECT_EQ(PeakList({"41 10 43 20", "44 30 45 40"}).record->peakCount, 4);

  EXPECT_EQ(PeakList({"12", "41 10", "43 20"}).status, 1);  // a lone number first: nothing
  // After a good pair a lone number ends the list but keeps what came before it.
  EXPECT_EQ(PeakList({"41 10", "7", "43 20"}).record->peakCount, 1);
  EXPECT_EQ(PeakList({}).status, 1);
  // Without a positive abundance there is nothing to scale by, so the paste fails.
  EXPECT_EQ(PeakList({"41 0", "43 0"}).status, 1);
}

TEST(ClipboardPeakList, KeepsTheFirst800InPastedOrder) {
  std::vector<std::string> lines;
  // Abundances fall from 900 at m/z 1 to 1 at m/z 900.
  for (int i = 1; i <= 900; ++i) lines.push_back(std::to_string(i) + " " + std::to_string(901 - i));
  const Paste p = PeakList(lines);
  ASSERT_EQ(p.status, 0);
  ASSERT_EQ(p.record->peakCount, 800);
  EXPECT_EQ(p.record->mz[799], 800);
  EXPECT_DOUBLE_EQ(p.record->abundance[0], 999);  // scaled by the largest of all 900
}

TEST(ClipboardMolecule, RecordsAndTheCallersOutputs) {
  // Spectrum text is tried first, then the two structure kinds.
  const int kinds[3] = {kRecordSpectrumText, kRecordSdWithStructure, kRecordMolOnly};
  auto text = std::make_unique<SpectrumTextRecord>();
  auto structure = std::make_unique<StructureRecord>();
  std::memset(structure.get(), 0, sizeof *structure);
  structure->pointCount = 7;  // the caller's, kept when the paste gives no structure
  ASSERT_EQ(ReadClipboardMolecule(text.get(), structure.get(), kinds,
                                  {"Name: pasted", "Num Peaks: 2", "41 100", "43 50"}),
            0);
  EXPECT_STREQ(text->name, "pasted");
  EXPECT_EQ(text->peakCount, 2);
  EXPECT_EQ(structure->pointCount, 7);
  EXPECT_NE(ReadClipboardMolecule(text.get(), structure.get(), kinds, {"41 100", "43 50"}), 0);
  EXPECT_STREQ(text->name, "pasted");  // untouched after a failure
}

}  // namespace
}  // namespace brenzik
