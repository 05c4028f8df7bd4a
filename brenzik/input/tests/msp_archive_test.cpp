#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "brenzik/input/clipboard_input.h"
#include "brenzik/input/msp_archive.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "brenzik/testing/tandem_file.h"

namespace brenzik {
namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

std::unique_ptr<SpectrumTextRecord> SmallRecord() {
  auto r = std::make_unique<SpectrumTextRecord>();
  std::memset(r.get(), 0, sizeof *r);
  std::strcpy(r->name, "Benzene");
  std::strcpy(r->formula, "C6H6");
  std::strcpy(r->comment, "from a test");
  r->molecularWeight = 78;
  r->casNumber = 71432;
  r->registryNumber = 1234;
  r->databaseId = 17;
  const double peaks[][2] = {{39, 120}, {50, 0}, {51, 150}, {52, 190}, {77, 140}, {78, 999}};
  for (const auto& p : peaks) {
    r->mz[r->peakCount] = p[0];
    r->abundance[r->peakCount++] = p[1];
  }
  return r;
}

// A saved file opened as File > Open opens it: the record through the file reader, the
// structure from the side file when the file itself gives none.
struct Opened {
  int status = -99;  // of the file reader
  bool sideFile = false;
  std::unique_ptr<SpectrumTextRecord> record = std::make_unique<SpectrumTextRecord>();
  std::unique_ptr<StructureRecord> structure = std::make_unique<StructureRecord>();
};
Opened OpenSaved(const std::filesystem::path& msp) {
  Opened o;
  std::memset(o.record.get(), 0x5A, sizeof *o.record);  // must be overwritten
  o.status = ReadSpectrumOrStructureFile(o.record.get(), o.structure.get(), msp);
  if (!(o.status == 0 && o.structure->pointCount > 0)) o.sideFile = ReadStructureSideFile(msp, o.structure.get());
  return o;
}

// The bytes as the file reader takes them from an .msp file.
Opened ReadBack(const TempDir& dir, const std::string& bytes) {
  WriteTextFile(dir / "back.msp", bytes);
  return OpenSaved(dir / "back.msp");
}

TEST(MspArchive, WriterBytesAndWhatTheFileReaderTakesFromThem) {
  const auto record = SmallRecord();
  const std::string written = WriteMspRecord(*record);
  EXPECT_EQ(written,
            "Name: Benzene\r\nComments: from a test\r\nFormula: C6H6\r\nMW: 78\r\nCAS#: 71-43-2;  EPA#: 1234\r\n"
            "DB#: 17\r\nNum Peaks: 6\r\n39 120; 50 0; 51 150; 52 190; 77 140; \r\n78 999; \r\n\r\n");
  EXPECT_EQ(FormatMspCas(50000), "50-00-0");
  EXPECT_EQ(FormatMspCas(0), "-----");
  EXPECT_EQ(FormatMspCas(-5), "-----");

  // Every field comes back; the peak of no abundance (which the document never saves) is
  // left out.
  TempDir dir;
  const Opened back = ReadBack(dir, written);
  ASSERT_EQ(back.status, 0);
  EXPECT_FALSE(back.sideFile);
  const SpectrumTextRecord& r = *back.record;
  EXPECT_STREQ(r.name, "Benzene");
  EXPECT_STREQ(r.comment, "from a test");
  EXPECT_STREQ(r.formula, "C6H6");
  EXPECT_STREQ(r.contributor, "");
  EXPECT_EQ(r.molecularWeight, 78);
  EXPECT_EQ(r.casNumber, 71432);
  EXPECT_EQ(r.registryNumber, 1234);
  EXPECT_EQ(r.databaseId, 17);
  const std::vector<double> mz(r.mz, r.mz + r.peakCount), abundance(r.abundance, r.abundance + r.peakCount);
  EXPECT_EQ(mz, (std::vector<double>{39, 51, 52, 77, 78}));
  EXPECT_EQ(abundance, (std::vector<double>{120, 150, 190, 140, 999}));
}

// How the file reader takes a record: its peaks in m/z order with equal m/z merged, a
// "Contrib:" line as the contributor; a record without a peak above zero is refused with
// nothing read.
TEST(MspArchive, TheFileReaderSortsAndMergesPeaksAndRefusesRecordsWithoutThem) {
  TempDir dir;
  {
    // Duplicate m/z merge to the larger abundance, unsorted pairs come back sorted; a
    // "Contrib:" line is the contributor, beside the comment.
    const Opened o = ReadBack(dir, "Name: x\r\nComment: a\r\nContrib: b\r\nNum Peaks: 3\r\n43 999; 41 100; 41 50;\r\n");
    ASSERT_EQ(o.status, 0);
    EXPECT_STREQ(o.record->comment, "a");
    EXPECT_STREQ(o.record->contributor, "b");
    ASSERT_EQ(o.record->peakCount, 2);
    EXPECT_EQ(o.record->mz[0], 41);
    EXPECT_EQ(o.record->abundance[0], 100);
    EXPECT_EQ(o.record->mz[1], 43);
    EXPECT_EQ(o.record->abundance[1], 999);
  }
  const struct {
    const char* what;
    const char* bytes;
  } refused[] = {
      {"no peaks declared", "Name: z\r\nNum Peaks: 0\r\n"},
      {"only zero abundances", "Name: z\r\nNum Peaks: 2\r\n40 0; 41 0;\r\n"},
      {"cut before its peaks", "Name: cut\r\nFormula: C6H6\r\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const Opened o = ReadBack(dir, c.bytes);
    EXPECT_NE(o.status, 0);
    EXPECT_FALSE(o.sideFile);
    EXPECT_EQ(o.record->peakCount, 0);
    EXPECT_STREQ(o.record->name, "");
    EXPECT_STREQ(o.record->formula, "");
  }
}

// The registry number as the file reader takes it: an EPA# wherever it stands, else the DB#
// number, which the writer then leaves alone. What is read writes the same bytes again, and
// the file reader reads them to the same record.
TEST(MspArchive, TheDbNumberStandsForAMissingRegistryNumber) {
  TempDir dir;
  const struct {
    const char* header;
    int32_t registry, db;
  } cases[] = {
      {"DB#: 4711", 4711, 4711},
      {"CAS#: -----;  EPA#: 1234\r\nDB#: 4711", 1234, 4711},
      {"DB#: 4711\r\nEPA#: 1234", 1234, 4711},
      {"DB#: 0", 0, 0},
      {"CAS#: -----;  EPA#: 1234\r\nDB#: 0", 1234, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const Opened first = ReadBack(dir, std::string("Name: x\r\n") + c.header + "\r\nNum Peaks: 1\r\n41 999\r\n");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.record->peakCount, 1);
    EXPECT_EQ(first.record->registryNumber, c.registry);
    EXPECT_EQ(first.record->databaseId, c.db);
    const std::string written = WriteMspRecord(*first.record);
    EXPECT_EQ(written.find("EPA#") != std::string::npos, c.registry != c.db) << written;
    const Opened again = ReadBack(dir, written);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(std::memcmp(again.record.get(), first.record.get(), sizeof *first.record), 0);
    EXPECT_EQ(again.record->registryNumber, c.registry);
    EXPECT_EQ(again.record->databaseId, c.db);
    EXPECT_EQ(WriteMspRecord(*again.record), written);
  }
}

// What the file reader gives reads back the same once written: a zero abundance is left out,
// and these values scaled from another scale or from tiny ones do not move again: the
// writer's digits parse back to the value exactly, and the reader leaves a spectrum whose
// largest is 999 as it is.
TEST(MspArchive, WhatIsReadIsWrittenAndReadAgainUnchanged) {
  TempDir dir;
  const struct {
    const char* what;
    int declared;
    const char* peaks;
    std::vector<double> mz, abundances;  // as read the first time
  } cases[] = {
      {"a zero on the scale of 999", 3, "41 0; 43 999; 50 12", {43, 50}, {999, 12}},
      {"whole numbers with a peak small for the scale", 3, "41 1; 43 5000; 50 2500", {41, 43, 50}, {0.1998, 999, 499.5}},
      {"tiny values", 2, "41 2.1645000000000002e-102; 43 3.1e-101", {41, 43}, {2.1645000000000002e-102 * 999 / 3.1e-101, 999}},
      {"values whose largest rescales inexactly", 3, "41 0.7; 43 2.3; 50 1.1", {41, 43, 50}, {0.7 * 999 / 2.3, 999, 1.1 * 999 / 2.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Opened first = ReadBack(dir, std::string("Name: x\r\nNum Peaks: ") + std::to_string(c.declared) +
                                           "\r\n" + c.peaks + "\r\n");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.record->peakCount, static_cast<int>(c.mz.size()));
    for (size_t i = 0; i < c.mz.size(); ++i) {
      EXPECT_EQ(first.record->mz[i], c.mz[i]) << i;
      EXPECT_DOUBLE_EQ(first.record->abundance[i], c.abundances[i]) << i;
    }
    const std::string written = WriteMspRecord(*first.record);
    const Opened again = ReadBack(dir, written);
    ASSERT_EQ(again.status, 0);
    ASSERT_EQ(again.record->peakCount, first.record->peakCount);
    for (int i = 0; i < first.record->peakCount; ++i) {
      EXPECT_EQ(again.record->mz[i], first.record->mz[i]);
      EXPECT_EQ(again.record->abundance[i], first.record->abundance[i]) << "peak " << first.record->mz[i];
    }
    EXPECT_EQ(WriteMspRecord(*again.record), written) << "the second save writes the same bytes";
  }
}

// Save, open as File > Open does, save again: the second file is the first byte for byte and
// opens to the same record. Pasted text (an MSP record of eleven peaks whose highest is
// 360.14, three of which scaled by 999 / 999 on reopening used to move by their last digit;
// a bare peak list), a record a caller filled on
// another scale, a file an earlier version wrote off the scale of 999, and the first
// records of the public EI and tandem files (accurate m/z, fractional abundances).
TEST(MspArchive, SaveOpenSaveWritesTheSameBytes) {
  TempDir dir;
  const std::vector<std::string> pastedMsp = {
      "Name: Pasted compound", "Num Peaks: 11", "27 12.5; 29 45.75877587758776; 41 360.14; 42 20.1;",
      "43 150.33; 55 88.8; 56 33.3; 57 210.7; 69 3.14; 70 5.01; 85 1.17;"};
  std::vector<std::pair<std::string, std::unique_ptr<SpectrumTextRecord>>> cases;
  const auto add = [&cases](std::string what) {
    auto record = std::make_unique<SpectrumTextRecord>();
    std::memset(record.get(), 0, sizeof *record);
    return cases.emplace_back(std::move(what), std::move(record)).second.get();
  };
  {
    static constexpr int kSpectrumText[3] = {kRecordSpectrumText, kRecordNone, kRecordNone};
    auto structure = std::make_unique<StructureRecord>();
    ASSERT_EQ(ReadClipboardMolecule(add("pasted MSP record"), structure.get(), kSpectrumText, pastedMsp), 0);
    PeakListNotice notice;
    ASSERT_EQ(ReadClipboardPeakList({"41 360.14", "43 74.925", "57 1.17"}, add("pasted peak list"), &notice),
              0);
  }
  {
    SpectrumTextRecord* r = add("filled by a caller on its own scale");
    std::strcpy(r->name, "Own scale");
    for (const auto& [mz, abundance] : {std::pair{41.0, 360.14}, {43.0, 74.925}, {57.0, 45.75877587758776}}) {
      r->mz[r->peakCount] = mz;
      r->abundance[r->peakCount++] = abundance;
    }
  }
  {
    WriteTextFile(dir / "older.msp", "Name: Older\r\nDB#: 0\r\nNum Peaks: 3\r\n41 360.14; 43 74.925; 57 45.75877587758776; \r\n");
    const Opened older = OpenSaved(dir / "older.msp");
    ASSERT_EQ(older.status, 0);
    std::memcpy(add("written off the scale by an earlier version"), older.record.get(), sizeof *older.record);
  }
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const auto tandem = UnpackedTandemFile();
  ASSERT_TRUE(tandem);
  for (const auto& [what, file] : {std::pair{"the first EI record", ei}, {"the first tandem record", *tandem}}) {
    const Opened real = OpenSaved(file);
    ASSERT_EQ(real.status, 0) << what;
    std::memcpy(add(what), real.record.get(), sizeof *real.record);
  }

  for (const auto& [what, record] : cases) {
    SCOPED_TRACE(what);
    ASSERT_GT(record->peakCount, 0);
    std::string error;
    ASSERT_TRUE(SaveSpectrumArchive(dir / "first.msp", *record, nullptr, &error)) << error;
    const Opened first = OpenSaved(dir / "first.msp");
    ASSERT_EQ(first.status, 0);
    // The peaks keep their m/z and their share of the largest, which is now 999.
    ASSERT_EQ(first.record->peakCount, record->peakCount);
    const double largest = *std::max_element(record->abundance, record->abundance + record->peakCount);
    EXPECT_EQ(*std::max_element(first.record->abundance, first.record->abundance + first.record->peakCount), 999);
    for (int i = 0; i < record->peakCount; ++i) {
      EXPECT_EQ(first.record->mz[i], record->mz[i]) << i;
      EXPECT_NEAR(first.record->abundance[i] / 999, record->abundance[i] / largest, 1e-15) << "m/z " << record->mz[i];
    }
    EXPECT_STREQ(first.record->name, record->name);

    ASSERT_TRUE(SaveSpectrumArchive(dir / "second.msp", *first.record, nullptr, &error)) << error;
    EXPECT_EQ(testing_support::ReadTextFile(dir / "second.msp"), testing_support::ReadTextFile(dir / "first.msp"));
    const Opened second = OpenSaved(dir / "second.msp");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(std::memcmp(second.record.get(), first.record.get(), sizeof *first.record), 0);
  }
}

// A real tandem spectrum with more than 800 accurate m/z values, held as the document holds
// it (its first 800 peaks), and a real drawing: saved and opened again, both are identical.
TEST(MspArchive, SavedSpectrumAndStructureReopenIdentical) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  TempDir dir;
  const auto tandem = UnpackedTandemFile();
  ASSERT_TRUE(tandem);
  auto text = std::make_unique<SpectrumTextRecord>();
  auto structure = std::make_unique<StructureRecord>();
  {
    std::string error;
    auto items = formats::SpectrumFileReader::Open(*tandem, &error);
    ASSERT_TRUE(items) << error;
    formats::ImportedSpectrum item;
    while (items->Next(item) && item.peaks.size() <= 900) {
    }
    ASSERT_GT(item.peaks.size(), 900u);
    auto record = std::make_unique<SpectrumReadRecord>();
    LineSource source;
    source.file = *tandem;
    source.offset = item.offset;
    source.lineNumber = item.line;
    ASSERT_EQ(ReadSpectrumText(&source, record.get(), kTextMsp), kTextMsp) << source.problem;
    ToSpectrumTextRecord(text.get(), record.get());
  }
  ASSERT_EQ(text->peakCount, 800);
  // The document saves whole abundances from 1 to 999; the first 800 of a larger spectrum
  // may lack the base peak.
  const double largest = *std::max_element(text->abundance, text->abundance + 800);
  for (double& a : text->abundance) a = std::max(1.0, std::round(a * 999 / largest));
  text->abundance[0] = 999;
  EXPECT_NE(text->mz[0], std::trunc(text->mz[0]));  // accurate m/z
  text->databaseId = 4711;
  text->registryNumber = 1234;  // its own: none, or the DB# number, reads back as the DB# number
  std::memset(text->name, 'n', sizeof text->name - 1);  // the longest name
  std::strcpy(text->contributor, "a contributor");
  auto none = std::make_unique<SpectrumTextRecord>();
  ASSERT_EQ(ReadSpectrumOrStructureFile(none.get(), structure.get(), sdf), 0);
  ASSERT_GT(structure->pointCount, 0);

  std::string error;
  ASSERT_TRUE(SaveSpectrumArchive(dir / "saved.msp", *text, structure.get(), &error)) << error;
  ASSERT_TRUE(std::filesystem::exists(dir / "saved.STB"));
  const Opened opened = OpenSaved(dir / "saved.msp");
  ASSERT_EQ(opened.status, 0);
  ASSERT_TRUE(opened.sideFile);
  const SpectrumTextRecord* back = opened.record.get();
  const StructureRecord* backStructure = opened.structure.get();
  EXPECT_EQ(std::memcmp(back, text.get(), sizeof *text), 0);
  EXPECT_STREQ(back->name, text->name);
  EXPECT_STREQ(back->formula, text->formula);
  EXPECT_STREQ(back->comment, text->comment);
  EXPECT_STREQ(back->contributor, text->contributor);
  EXPECT_EQ(back->casNumber, text->casNumber);
  EXPECT_EQ(back->registryNumber, text->registryNumber);
  EXPECT_EQ(back->databaseId, text->databaseId);
  EXPECT_EQ(back->molecularWeight, text->molecularWeight);
  for (int i = 0; i < 800; ++i) ASSERT_EQ(back->abundance[i], text->abundance[i]) << i;
  for (int i = 0; i < 800; ++i) ASSERT_EQ(back->mz[i], text->mz[i]) << i;
  EXPECT_EQ(back->precursorMz, text->precursorMz);
  EXPECT_STREQ(back->precursorType, text->precursorType);
  EXPECT_EQ(back->ionMode, text->ionMode);
  EXPECT_EQ(std::memcmp(backStructure, structure.get(), sizeof *structure), 0);

  // Saving elsewhere than an .msp file, or nothing at all, is refused.
  EXPECT_FALSE(SaveSpectrumArchive(dir / "x.txt", *text, nullptr, &error));
  EXPECT_EQ(error, "Cannot save to " + (dir / "x.txt").string() + " file");
  auto empty = std::make_unique<SpectrumTextRecord>();
  std::memset(empty.get(), 0, sizeof *empty);
  EXPECT_FALSE(SaveSpectrumArchive(dir / "e.msp", *empty, nullptr, &error));
  EXPECT_EQ(error, "Nothing to save");
}

// Saving decides before it writes: nothing to save touches nothing, a structure alone is
// kept beside an empty spectrum file, a save without a structure removes the old side file,
// and coordinates the side file cannot hold are refused, not wrapped.
TEST(MspArchive, SavesNeverLoseOrMisplaceData) {
  TempDir dir;
  auto text = std::make_unique<SpectrumTextRecord>();
  std::memset(text.get(), 0, sizeof *text);
  std::strcpy(text->name, "ETHANOL");
  text->peakCount = 2;
  text->mz[0] = 31;
  text->abundance[0] = 999;
  text->mz[1] = 46;
  text->abundance[1] = 200;
  auto empty = std::make_unique<SpectrumTextRecord>();
  std::memset(empty.get(), 0, sizeof *empty);
  auto structure = std::make_unique<StructureRecord>();
  std::memset(structure.get(), 0, sizeof *structure);
  structure->pointCount = 2;
  structure->bondEndCount = 2;
  structure->pointX[1] = 20;
  auto none = std::make_unique<StructureRecord>();
  std::memset(none.get(), 0, sizeof *none);
  const auto msp = dir / "x.msp", stb = dir / "x.STB";
  std::string error;

  ASSERT_TRUE(SaveSpectrumArchive(msp, *text, structure.get(), &error)) << error;
  const std::string saved = testing_support::ReadTextFile(msp);
  EXPECT_FALSE(SaveSpectrumArchive(msp, *empty, none.get(), &error));
  EXPECT_EQ(error, "Nothing to save");
  EXPECT_EQ(testing_support::ReadTextFile(msp), saved);  // not truncated
  EXPECT_TRUE(std::filesystem::exists(stb));

  // Coordinates beyond 16 bits: refused before anything is written.
  auto wide = std::make_unique<StructureRecord>(*structure);
  wide->pointX[1] = 40000;
  EXPECT_FALSE(SaveSpectrumArchive(msp, *text, wide.get(), &error));
  EXPECT_NE(error.find("Cannot save structure to"), std::string::npos);
  const Opened kept = OpenSaved(msp);
  ASSERT_EQ(kept.status, 0);
  EXPECT_EQ(kept.record->peakCount, 2);
  ASSERT_TRUE(kept.sideFile);
  EXPECT_EQ(kept.structure->pointX[1], 20);

  // A structure alone: the file reader finds nothing in the empty file, the side file gives
  // the structure.
  ASSERT_TRUE(SaveSpectrumArchive(msp, *empty, structure.get(), &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(msp), 0u);
  const Opened alone = OpenSaved(msp);
  EXPECT_NE(alone.status, 0);
  EXPECT_EQ(alone.record->peakCount, 0);
  ASSERT_TRUE(alone.sideFile);
  EXPECT_EQ(alone.structure->pointCount, 2);

  // A spectrum saved without a structure takes the old structure's side file with it.
  ASSERT_TRUE(SaveSpectrumArchive(msp, *text, none.get(), &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(stb));
  const Opened spectrum = OpenSaved(msp);
  ASSERT_EQ(spectrum.status, 0);
  EXPECT_EQ(spectrum.record->peakCount, 2);
  EXPECT_FALSE(spectrum.sideFile);
  EXPECT_EQ(spectrum.structure->pointCount, 0);

  // An empty spectrum file with no structure beside it opens nothing.
  WriteTextFile(dir / "blank.msp", "");
  const Opened blank = OpenSaved(dir / "blank.msp");
  EXPECT_NE(blank.status, 0);
  EXPECT_FALSE(blank.sideFile);
  EXPECT_EQ(blank.record->peakCount, 0);
  EXPECT_EQ(blank.structure->pointCount, 0);
}

TEST(StructureSideFile, InconsistentFilesAreRefused) {
  const auto put16 = [](std::string& b, int v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto file = [&](int bondEnds, int points, int labelPoint) {
    std::string b;
    put16(b, bondEnds);
    put16(b, points);
    for (int i = 0; i < points; ++i) {
      put16(b, 0);
      put16(b, 20 * i);
      b += '\0';
    }
    put16(b, 0);
    put16(b, 10);
    put16(b, 1);
    put16(b, 6);
    put16(b, 0);
    put16(b, 0);
    b += static_cast<char>(labelPoint);
    b += std::string("OH\0\0\0\0", 6);
    return b;
  };
  auto s = std::make_unique<StructureRecord>();
  EXPECT_TRUE(ReadStbStructure(file(2, 2, 1), s.get()));
  EXPECT_FALSE(ReadStbStructure(file(3, 2, 1), s.get()));  // an odd number of bond ends
  EXPECT_FALSE(ReadStbStructure(file(4, 2, 1), s.get()));  // more bond ends than points
  EXPECT_FALSE(ReadStbStructure(file(-2, 2, 1), s.get()));
  EXPECT_FALSE(ReadStbStructure(file(2, 2, 2), s.get()));  // a label of a point not there
}

TEST(StructureSideFile, CountsBeyondTheRecordAreReadAndDropped) {
  std::string body;
  const auto put16 = [&body](int v) {
    body += static_cast<char>(v & 0xFF);
    body += static_cast<char>((v >> 8) & 0xFF);
  };
  put16(4);
  put16(300);
  for (int i = 0; i < 300; ++i) {
    put16(-i);  // y, negative: sign-extended back
    put16(i);
    body += static_cast<char>(1);
  }
  put16(0);
  put16(12);
  put16(1);
  put16(40);  // a label slot of 40 bytes, of which five are kept
  put16(7);
  put16(8);
  body += static_cast<char>(2);
  body += std::string("ABCDEFG") + std::string(33, '\0');
  auto s = std::make_unique<StructureRecord>();
  ASSERT_TRUE(ReadStbStructure(body, s.get()));
  EXPECT_EQ(s->pointCount, 254);
  EXPECT_EQ(s->pointY[253], -253);
  EXPECT_EQ(s->bondEndCount, 4);
  EXPECT_EQ(int32_t{s->mode}, 12);
  ASSERT_EQ(int32_t{s->labelCount}, 1);
  EXPECT_STREQ(s->labelText, "ABCDE");
  EXPECT_FALSE(ReadStbStructure(body.substr(0, body.size() - 3), s.get()));  // cut short
}

TEST(StructureSideFile, OldImageCountsAreClamped) {
  std::string image(6420, '\0');
  const auto put32 = [&image](size_t at, int32_t v) { std::memcpy(&image[at], &v, 4); };
  put32(0, 10);
  put32(800, 20);
  put32(1600, 9999);  // bonds beyond the points
  put32(1604, 3);
  put32(3408, -7);    // a negative ring count
  put32(5012, 100000);
  std::memset(&image[5020], 50, 200);  // labels of a point the image does not have: dropped
  image[5020] = 1;                      // label 0: point 1, kept
  std::memcpy(&image[5220], "OH\0\0\0\0", 6);
  auto s = std::make_unique<StructureRecord>();
  ASSERT_EQ(ConvertOldStructureRecord(s.get(), image), 1);
  EXPECT_EQ(s->pointCount, 3);
  EXPECT_EQ(s->pointX[0], 10);
  EXPECT_EQ(s->pointY[0], 20);
  EXPECT_EQ(s->bondEndCount, 2);
  EXPECT_EQ(int32_t{s->ringCount}, 0);
  EXPECT_EQ(int32_t{s->labelCount}, 1);  // of the 200 the image holds at most, only one names a point it has
  EXPECT_STREQ(s->labelText, "OH");
}

}  // namespace
}  // namespace brenzik
