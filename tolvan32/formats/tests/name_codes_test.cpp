// Greek letters in imported names: stored in the library form (its single-byte codes), so
// that the client's decoding shows them again and exports read back to the same record.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/name_codec.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan32/formats/tests/engine_calls.h"
#include "tolvan32/testing/gunzip.h"
#include "common/formats/tests/read_helpers.h"

namespace tolvan32 {
namespace {

// What the client shows for a record text: Windows-1252 to UTF-8, then the codes decoded.
std::string AsTheClientShows(const std::string& recordText) { return DecodeNameCodes(platform::Cp1252ToUtf8(recordText)); }

TEST(ImportedNameCodes, GreekLettersAreStoredAsLibraryCodes) {
  struct Case {
    const char* name;       // as the file has it, UTF-8
    const char* stored;     // the record's Windows-1252 bytes
    const char* shown;      // what the client shows; the file's name when null
  } cases[] = {
      {"\xCE\xB1-Pinene", "\xE0-Pinene", nullptr},
      {"(\xC2\xB1)-\xCE\xB2-Pinene", "(\xF1)-\xE1-Pinene", nullptr},
      {"\xCE\x94" "9-Tetrahydrocannabinol", "\x7F" "9-Tetrahydrocannabinol", nullptr},
      {"5\xCE\xB2-Cholestane-3\xCE\xB1,7\xCE\xB1-diol", "5\xE1-Cholestane-3\xE0,7\xE0-diol", nullptr},
      {"\xCF\x89-Hydroxy \xCE\xBC-\xCF\x80 \xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB7\xCF\x83", "\xEA-Hydroxy \xE6-\xE3 \xE7\xEB\xEE\xFC\xE5",
       nullptr},
      // Zero-width spaces go; letters outside the table stay as they were.
      {"Pi\xE2\x80\x8Bnene", "Pinene", "Pinene"},
      {"Gl\xC3\xB6" "ckner", "Gl\xF6" "ckner", nullptr},
      // What Windows-1252 cannot hold even in the library form stays a question mark.
      {"\xCE\xB1-\xE7\xBE\x9F\xE5\x9F\xBA", "\xE0-??", "\xCE\xB1-??"},
  };
  std::string text;
  for (const auto& c : cases) text += std::string("Name: ") + c.name + "\nNum Peaks: 1\n41 100\n\n";
  const auto items = formats::ReadText(text);
  ASSERT_EQ(items.size(), std::size(cases));
  for (size_t i = 0; i < items.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    formats::OwnedEngineRecord rec;
    formats::ImportedToEngineRecord(items[i], formats::ImportOptions{}, rec.record);
    EXPECT_EQ(std::string(rec.record.name), c.stored);
    EXPECT_EQ(AsTheClientShows(rec.record.name), c.shown ? c.shown : c.name);
  }
}

TEST(ImportedNameCodes, SynonymsAreEncodedAndOnlyTheUnrepresentableLeftOut) {
  const auto items = formats::ReadText(
      "Name: \xCE\xB1-Pinene\nSynon: \xCE\xB2-Pinene\nSynon: \xCE\xB1-\xE7\xBE\x9F\xE5\x9F\xBA\nSynon: 2-Pinene\n"
      "Num Peaks: 1\n93 999\n\n");
  ASSERT_EQ(items.size(), 1u);
  formats::OwnedEngineRecord rec;
  std::vector<std::string> notes;
  formats::ImportedToEngineRecord(items[0], formats::ImportOptions{}, rec.record, &notes);
  EXPECT_EQ(formats::RecordStrings(rec.record), (std::vector<std::string>{"\xE1-Pinene", "2-Pinene"}));
  EXPECT_EQ(AsTheClientShows(formats::RecordStrings(rec.record)[0]), "\xCE\xB2-Pinene");
  EXPECT_EQ(notes, std::vector<std::string>{"1 synonyms outside Windows-1252 left out"});
}

// The public tandem spectra: D-lactic acid's synonyms include "α-Hydroxypropanoic acid",
// kept now, beside names in Chinese script that stay left out.
TEST(ImportedNameCodes, PublicSpectraKeepTheirGreekSynonym) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  testing_support::TempDir dir;
  ASSERT_TRUE(testing_support::GunzipFile(gz, dir / "msms.msp"));
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(dir / "msms.msp", &error);
  ASSERT_TRUE(reader) << error;
  formats::ImportedSpectrum item;
  int found = 0;
  while (reader->Next(item)) {
    if (item.name != "D-Lactic acid") continue;
    ++found;
    formats::OwnedEngineRecord rec;
    std::vector<std::string> notes;
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, rec.record, &notes);
    const auto strings = formats::RecordStrings(rec.record);
    const auto synonym = std::find(strings.begin(), strings.end(), "\xE0-Hydroxypropanoic acid");
    ASSERT_NE(synonym, strings.end());
    EXPECT_EQ(AsTheClientShows(*synonym), "\xCE\xB1-Hydroxypropanoic acid");
    EXPECT_NE(std::find(strings.begin(), strings.end(), "(-)-Lactic acid"), strings.end());
    EXPECT_EQ(notes, std::vector<std::string>{"4 synonyms outside Windows-1252 left out"});
  }
  EXPECT_EQ(found, 3);
}

// The scan lists the names as the file writes them, in UTF-8 (a user's "\u00fc" is no code for
// "\u03b7", and "\u03b1" needs no code there), and the item read for the client's memory
// holds its synonyms as written: in Windows-1252 where it holds them, else marked UTF-8.
// A library record, in the library form, is written by both exports as it is held, so that
// the file written imports to the same bytes.
TEST(ImportedNameCodes, ScanListsNamesAsWrittenAndExportsKeepTheLibraryForm) {
  testing_support::TempDir dir;
  const std::string file =
      "Name: \xCE\xB1-Pinene\nSynon: \xCE\xB2-Pinene\nSynon: syn M\xC3\xBCller \xC3\xA7 \xC3\xB1\n"
      "Synon: \xE4\xB8\xAD\xE6\x96\x87\nNum Peaks: 1\n93 999\n\n"
      "Name: Unknown 2 \xC3\xBCmlaut\nNum Peaks: 1\n93 999\n\n";
  testing_support::WriteTextFile(dir / "in.msp", file);
  EngineSession engine;
  std::string listing;
  ASSERT_EQ(engine.Scan(dir / "in.msp", dir / "scan.tmp", &listing), 0);
  EXPECT_EQ(listing, "\xCE\xB1-Pinene 1\r\nUnknown 2 \xC3\xBCmlaut 2\r\n");
  formats::OwnedEngineRecord item;
  engine.Reset();
  engine.request.option = 1 << 24;  // with synonyms
  ASSERT_EQ(engine.Read(dir / "in.msp", 1, item), 0);
  EXPECT_STREQ(item.record.name, "\xE0-Pinene");
  EXPECT_EQ(formats::RecordStrings(item.record),
            (std::vector<std::string>{"\xEF\xBB\xBF\xCE\xB2-Pinene", "syn M\xFCller \xE7 \xF1",
                                      "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87"}));

  const auto items = formats::ReadText(file);
  ASSERT_EQ(items.size(), 2u);
  formats::OwnedEngineRecord rec;
  formats::ImportedToEngineRecord(items[0], formats::ImportOptions{}, rec.record);
  for (const char* name : {"out.msp", "out.jdx"}) {
    SCOPED_TRACE(name);
    const bool msp = name[4] == 'm';
    ASSERT_EQ(engine.Write(dir / name, rec.record, msp), 0);
    const std::string written = platform::ReadWholeFile(dir / name).value_or("");
    EXPECT_NE(written.find(msp ? "Name: \xE0-Pinene\r\n" : "##TITLE=\xE0-Pinene\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\xE1-Pinene"), std::string::npos) << written;
    formats::OwnedEngineRecord back;
    engine.Reset();
    engine.request.option = 1 << 24;
    ASSERT_EQ(engine.Read(dir / name, 1, back), 0);
    EXPECT_STREQ(back.record.name, "\xE0-Pinene");
    EXPECT_EQ(formats::RecordStrings(back.record), formats::RecordStrings(rec.record));
  }
}

}  // namespace
}  // namespace tolvan32
