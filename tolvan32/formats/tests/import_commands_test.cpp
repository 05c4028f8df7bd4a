// The import commands as the client sends them: the listing of a scan, and the options that
// READ_IMPORT_ITEM applies.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing/test_support.h"
#include "common/packed_mass.h"
#include "common/formats/mass_text.h"
#include "tolvan32/formats/tests/engine_calls.h"

namespace tolvan32 {
namespace {

using testing_support::V;

// The first item has no precursor and its largest abundance is 1000, which the records scale to
// 999. Its name holds two blanks in a row, and its second synonym is UTF-8. The second item has a
// precursor and is read as a tandem spectrum.
const char* kFile =
    "Name: Item with  several blanks\nSynon: Other name\nSynon: \xE6\x9D\x80\xE8\x99\xAB\nRI: 1234\nNum Peaks: 4\n41.02 1000\n42.04 40\n43.06 4\n85.1234 500\n\n"
    "Name: Mellein\nSynon: Ochracin\nPrecursorMZ: 179.06974\nPrecursor_type: [M+H]+\nNum Peaks: 3\n"
    "133.06482 200\n161.05974 1000\n179.07031 300\n\n";

// Every test gets its own folder, engine session and scanned file. Members are destroyed in
// reverse order, so the engine is closed before the folder object goes; keep dir declared ahead of
// engine.
class ImportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir / "import.msp";
    testing_support::WriteTextFile(file, kFile);
    // A failed assertion in SetUp keeps the test body from running. After it the request still
    // holds the results of this scan, which the listing test reads directly.
    ASSERT_EQ(engine.Scan(file, dir / "TOLVAN20.TMP", &listing), 0);
  }
  int32_t ReadWith(int number, int32_t option, double multiplierMinusOne = 0, double offset = 0, double rel = 0,
                   double abs = 0, uint8_t riFlags = 0) {
    // Reset has to come before the options are set, because it zeroes the whole request, and
    // engine.Read does not call it.
    engine.Reset();
    engine.request.option = option;
    // The multiplier travels as its difference from 1, so a zeroed request means no calibration:
    // 0.01 stands for 1.01, and -1.0 for a multiplier of 0.
    engine.request.position.realValue = multiplierMinusOne;
    engine.request.userValue.realValue = offset;
    engine.request.relThreshold = rel;
    engine.request.absThreshold = abs;
    engine.request.riFlags = riFlags;
    return engine.Read(file, number, record);
  }
  std::vector<std::pair<int, int>> RecordPeaks() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < record.record.peakCount; ++i) out.emplace_back(record.record.peakMz[i], record.record.peakAbundance[i]);
    return out;
  }

  testing_support::TempDir dir;
  std::filesystem::path file;
  EngineSession engine;
  std::string listing;
  formats::OwnedEngineRecord record;
};

using Peaks = std::vector<std::pair<int, int>>;
// These flags lie above three bytes of decimals in the option word: bits 0 to 7 for product m/z, 8
// to 15 for the precursor, 16 to 23 for in-source m/z. A nonzero byte holds the number of decimals
// plus one, so 3 asks for two decimals and 0 stays free to mean that none were chosen.
constexpr int32_t kSynonyms = 1 << 24;
constexpr int32_t kInSource = 1 << 25;
constexpr int32_t kAccurate = 1 << 26;

TEST_F(ImportCommands, ScanListsNameBlankNumber) {
  EXPECT_EQ(V(engine.request.itemCount), 2);
  // Names may contain blanks, even doubled ones, so the number is what follows the last blank of a
  // line.
  EXPECT_EQ(listing, "Item with  several blanks 1\r\nMellein 2\r\n");
}

TEST_F(ImportCommands, NominalByDefaultWithoutSynonyms) {
  ASSERT_EQ(ReadWith(1, 0), 0);
  EXPECT_STREQ(record.record.name, "Item with  several blanks");
  // Abundances are scaled by 999/1000 and rounded: 500 becomes 499.5 and then 500, 40 becomes
  // 39.96 and then 40. The m/z values are rounded to whole numbers, 85.1234 to 85.
  EXPECT_EQ(RecordPeaks(), (Peaks{{41, 999}, {42, 40}, {43, 4}, {85, 500}}));
  EXPECT_EQ(formats::RecordAnnotationLines(record.record).size(), 0u);
  // The retention index comes as a string, its value 1234 written straight after the tag "$:29".
  // The two synonyms are absent because their option bit is not set.
  EXPECT_EQ(formats::RecordStrings(record.record), std::vector<std::string>{"$:291234"});
  EXPECT_EQ(V(record.record.riCountByte) >> 4, 1);
  EXPECT_EQ(V(record.record.riColumns[0]), 'U');
  // The item gives neither ion mode nor charge, so these two are the values filled in by default.
  EXPECT_EQ(record.record.ionMode, 'P');
  EXPECT_EQ(record.record.charge, 1);
}

TEST_F(ImportCommands, AccurateTypesUseTheirDecimalsAndSynonymsComeWithTheirBit) {
  // In-source accurate m/z with 2 decimals (option byte 3); product decimals are not used.
  ASSERT_EQ(ReadWith(1, kSynonyms | kInSource | (3 << 16) | 6), 0);
  // The in-source byte 3 gives two decimals, so 85.1234 is written as 85.12. The low byte 6 would
  // ask for five product decimals and must have no effect on this item.
  EXPECT_EQ(formats::RecordAnnotationLines(record.record),
            (std::vector<std::string>{"41.02\t999", "42.04\t40", "43.06\t4", "85.12\t500"}));
  // The item goes into the client's memory with its synonyms as written: the one in Chinese
  // script, which Windows-1252 cannot hold, as marked UTF-8.
  EXPECT_EQ(formats::RecordStrings(record.record),
            (std::vector<std::string>{"$:291234", "Other name", "\xEF\xBB\xBF\xE6\x9D\x80\xE8\x99\xAB"}));
  // Accurate m/z as written (decimal bytes 0 keep the file's text).
  ASSERT_EQ(ReadWith(1, kAccurate), 0);
  EXPECT_EQ(formats::RecordAnnotationLines(record.record)[3], "85.1234\t500");
}

TEST_F(ImportCommands, WholeNumberMzValuesNeedNoAccurateLines) {
  testing_support::WriteTextFile(dir / "ei.msp", "Name: EI\nNum Peaks: 2\n41 999\n43 100\n");
  engine.Reset();
  engine.request.option = kAccurate;
  // Both m/z values are whole, so the nominal peaks already say everything and no annotation lines
  // are made even with the accurate option set.
  ASSERT_EQ(engine.Read(dir / "ei.msp", 1, record), 0);
  EXPECT_EQ(V(record.record.peakCount), 2);
  EXPECT_TRUE(formats::RecordAnnotationLines(record.record).empty());
}

TEST_F(ImportCommands, TandemSpectraUseProductAndPrecursorDecimals) {
  // The low byte 5 asks for four product decimals and the next byte 3 for two precursor decimals:
  // 133.06482 becomes 133.0648 and 179.06974 becomes 179.07.
  ASSERT_EQ(ReadWith(2, (4 + 1) + (2 + 1) * 256), 0);
  EXPECT_EQ(formats::RecordAnnotationLines(record.record),
            (std::vector<std::string>{"133.0648\t200", "161.0597\t999", "179.0703\t300"}));
  EXPECT_EQ(RecordPeaks(), (Peaks{{133, 200}, {161, 999}, {179, 300}}));
  EXPECT_EQ(formats::RecordStrings(record.record), (std::vector<std::string>{"$:04179.07", "$:03[M+H]+"}));
  // The packed precursor must hold the rounded value too. The file's 179.06974 is 0.00026 away
  // from 179.07, well outside this tolerance.
  EXPECT_NEAR(UnpackMass(record.record.precursorMz), 179.07, 1e-5);
}

TEST_F(ImportCommands, CalibrationAndThresholds) {
  // m/z * 1.01 + 0.5: 41.02 -> 41.93, 85.1234 -> 86.47 (nominal 42 and 86).
  ASSERT_EQ(ReadWith(1, 0, 0.01, 0.5), 0);
  // The two middle peaks move as well: 42.04 gives 42.9604, nominal 43, and 43.06 gives 43.9906,
  // nominal 44. Abundances are untouched by the calibration.
  EXPECT_EQ(RecordPeaks(), (Peaks{{42, 999}, {43, 40}, {44, 4}, {86, 500}}));
  // 5 % of the base peak drops 40 and 4; an absolute threshold of 45 drops them too.
  ASSERT_EQ(ReadWith(1, 0, 0, 0, 0.05), 0);
  // Five percent of 999 is about 50, so 500 stays.
  EXPECT_EQ(RecordPeaks(), (Peaks{{41, 999}, {85, 500}}));
  ASSERT_EQ(ReadWith(1, 0, 0, 0, 0, 45), 0);
  EXPECT_EQ(RecordPeaks(), (Peaks{{41, 999}, {85, 500}}));
  // A multiplier that is not positive is refused.
  EXPECT_NE(ReadWith(1, 0, -1.0), 0);
}

TEST_F(ImportCommands, UnspecifiedRetentionIndexTakesTheColumnTypeOfTheFlags) {
  // With no flags the same index is stored under column type 'U'; the flag replaces only that
  // unspecified type.
  ASSERT_EQ(ReadWith(1, 0, 0, 0, 0, 0, 0x02), 0);
  EXPECT_EQ(V(record.record.riColumns[0]), 'N');
  ASSERT_EQ(ReadWith(1, 0, 0, 0, 0, 0, 0x04), 0);
  EXPECT_EQ(V(record.record.riColumns[0]), 'P');
  // The mask keeps the low 14 bits, which hold values up to 16383, and leaves the upper bits out
  // of the comparison.
  EXPECT_EQ(record.record.riValues[0] & 0x3FFF, 1234u);
}

TEST_F(ImportCommands, ItemsOutsideTheFileAreNotFound) {
  EXPECT_NE(ReadWith(3, 0), 0);
  engine.Reset();
  // engine.Read always writes a decimal number into the text field, so a text that is no number
  // has to be set by hand and sent with Call.
  std::strcpy(engine.request.text, "x");
  engine.request.record = &record.record;
  engine.request.sourcePath = "import.msp";
  EXPECT_NE(engine.Call(ENGINE_READ_IMPORT_ITEM), 0);
}

TEST_F(ImportCommands, ReadingAFileThatWasNotScannedFindsTheItem) {
  testing_support::WriteTextFile(dir / "other.msp", std::string(kFile) + "Name: Third\nNum Peaks: 1\n50 1\n");
  engine.Reset();
  // SetUp scanned import.msp, which has only two items, so item 3 can be found only by reading
  // this other file itself.
  ASSERT_EQ(engine.Read(dir / "other.msp", 3, record), 0);
  EXPECT_STREQ(record.record.name, "Third");
  // A file changed after its scan is read again rather than at stale offsets.
  testing_support::WriteTextFile(file, std::string("Name: Inserted\nNum Peaks: 1\n1 1\n\n") + kFile);
  engine.Reset();
  // The inserted record moves Mellein from number 2 to 3. The scan in SetUp knew no item 3, so
  // finding it shows that the new contents were read.
  ASSERT_EQ(engine.Read(file, 3, record), 0);
  EXPECT_STREQ(record.record.name, "Mellein");
}

TEST_F(ImportCommands, DamagedRecordsAreListedButNotRead) {
  // A record whose peak line is no pair, and binary bytes between records: the record is an
  // item the user must see (its read then fails with the reason); the bytes are none.
  testing_support::WriteTextFile(dir / "damaged.msp", std::string(kFile) + "\x01\x02\x03\x04\n\n" +
                                                          "Name: Broken peaks\nNum Peaks: 2\n41 100\n42 lots\n\n"
                                                          "Name: After\nNum Peaks: 1\n50 1\n");
  ASSERT_EQ(engine.Scan(dir / "damaged.msp", dir / "t.tmp", &listing), 0);
  // The binary bytes use up number 3 without being listed, so the numbers jump from 2 to 4. The
  // item count below is therefore the number of listed lines, 4, and not the highest item number,
  // 5.
  EXPECT_EQ(listing, "Item with  several blanks 1\r\nMellein 2\r\nBroken peaks 4\r\nAfter 5\r\n");
  EXPECT_EQ(V(engine.request.itemCount), 4);
  EXPECT_TRUE(engine.Said("record 4 \"Broken peaks\""));

  engine.Reset();
  EXPECT_NE(engine.Read(dir / "damaged.msp", 4, record), 0);
  EXPECT_TRUE(engine.Said("\"lots\" is not an abundance"));
  // Items on both sides of the damage are read by their listed numbers, which must still lead to
  // the right records across the gap.
  for (const auto& [number, name] : {std::pair{2, "Mellein"}, std::pair{5, "After"}}) {
    engine.Reset();
    ASSERT_EQ(engine.Read(dir / "damaged.msp", number, record), 0) << name;
    EXPECT_STREQ(record.record.name, name);
  }

  // A file with nothing but such bytes is no spectrum file.
  testing_support::WriteTextFile(dir / "binary.msp", "\x01\x02\x03\x04\n");
  EXPECT_NE(engine.Scan(dir / "binary.msp", dir / "t.tmp", &listing), 0);
  EXPECT_EQ(V(engine.request.itemCount), 0);
}

TEST_F(ImportCommands, SdItemsCarryTheirStructure) {
  testing_support::WriteTextFile(
      dir / "one.sdf",
      "water\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 O   0  0  0  0  0  0\n"
      "M  END\n>  <MASS SPECTRAL PEAKS>\n17 200\n18 999\n\n$$$$\n");
  engine.Reset();
  ASSERT_EQ(engine.Read(dir / "one.sdf", 1, record), 0);
  EXPECT_EQ(V(record.record.structure.pointCount), 1);
  // The file has a single oxygen atom and no hydrogens; the label shows the two that fill its free
  // valences.
  EXPECT_STREQ(record.record.structure.labelText, "OH2");
  EXPECT_EQ(V(record.record.peakCount), 2);
}

TEST_F(ImportCommands, ACancelledScanKeepsTheItemsListedSoFar) {
  std::string big;
  for (int i = 1; i <= 1500; ++i) big += "Name: S" + std::to_string(i) + "\nNum Peaks: 1\n41 1\n\n";
  testing_support::WriteTextFile(dir / "big.msp", big);
  // The answer is a static shared by all sessions. It is set back right after the scan and before
  // the first check, so that a failing assertion cannot leave later tests with cancelled scans.
  EngineSession::CancelAnswer() = true;
  std::string scanned;
  const int32_t rc = engine.Scan(dir / "big.msp", dir / "t.tmp", &scanned);
  EngineSession::CancelAnswer() = false;
  // Cancelling counts as success: the return code is 0 and the partial list can be used.
  EXPECT_EQ(rc, 0);
  const int32_t listed = V(engine.request.itemCount);
  EXPECT_GT(listed, 0);
  EXPECT_LT(listed, 1500);
  // Each listed item ends with one line break, so the temporary file must agree with the count in
  // the request.
  EXPECT_EQ(static_cast<int32_t>(std::count(scanned.begin(), scanned.end(), '\n')), listed);
}

TEST_F(ImportCommands, ExportsAppendOneSpectrumPerCall) {
  ASSERT_EQ(ReadWith(1, 0), 0);
  const auto out = dir / "export.msp";
  ASSERT_EQ(engine.Write(out, record.record, true), 0);
  // The second call must add to the file made by the first. The scan then finds the same name
  // twice, told apart only by its number.
  ASSERT_EQ(engine.Write(out, record.record, true), 0);
  std::string scanned;
  ASSERT_EQ(engine.Scan(out, dir / "t.tmp", &scanned), 0);
  EXPECT_EQ(scanned, "Item with  several blanks 1\r\nItem with  several blanks 2\r\n");
  // No path: refused, nothing written.
  engine.Reset();
  // Reset has left the target path null, and only the record is filled in before the call.
  engine.request.record = &record.record;
  EXPECT_NE(engine.Call(ENGINE_WRITE_JCAMP), 0);
  // An unwritable path is reported.
  engine.messages.clear();
  // The parent folder does not exist and is not created, so the write has to fail with a message.
  EXPECT_NE(engine.Write(dir / "no such folder" / "x.jdx", record.record, false), 0);
  EXPECT_TRUE(engine.Said("cannot write"));
}

}  // namespace
}  // namespace tolvan32
