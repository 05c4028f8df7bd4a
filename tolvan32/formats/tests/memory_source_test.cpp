// Spectrum text read from memory reads exactly as the same bytes read from a file: real
// records of each format, UTF-16LE text, and lines beyond the cap.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/formats/tests/engine_calls.h"
#include "common/formats/tests/read_helpers.h"
#include "common/formats/text_source.h"

namespace tolvan32 {
namespace {

// The bytes of the first item of `file`: up to where its second item starts.
std::string FirstItemBytes(const std::filesystem::path& file) {
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(file, &error);
  if (!reader) return {};
  formats::ImportedSpectrum item;
  if (!reader->Next(item) || !reader->Next(item)) return {};
  std::ifstream in(file, std::ios::binary);
  std::string bytes(item.offset, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Reads every item of `bytes` from a file holding them and from memory and compares them.
void ExpectSameFromMemory(const std::string& bytes, formats::SpectrumFileFormat format, size_t expectedItems) {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "items", bytes);
  std::string error;
  auto fromFile = formats::SpectrumFileReader::Open(dir / "items", &error);
  auto fromMemory = formats::SpectrumFileReader::FromMemory(bytes);
  ASSERT_TRUE(fromFile && fromMemory) << error;
  EXPECT_EQ(fromMemory->format(), format);
  EXPECT_EQ(fromFile->format(), format);
  EXPECT_EQ(fromMemory->size(), bytes.size());
  formats::ImportedSpectrum a, b, last;
  size_t items = 0;
  while (fromFile->Next(a)) {
    ASSERT_TRUE(fromMemory->Next(b)) << "item " << a.itemNumber;
    EXPECT_TRUE(a.problem.empty()) << a.problem;
    EXPECT_FALSE(a.peaks.empty());
    EXPECT_EQ(formats::ItemDifference(a, b), "") << "item " << a.itemNumber;
    last = a;
    ++items;
  }
  EXPECT_FALSE(fromMemory->Next(b));
  EXPECT_EQ(items, expectedItems);

  // Coming back to the item by its position works in memory as in a file.
  ASSERT_TRUE(fromMemory->SeekToItem(last.offset, last.line, last.itemNumber));
  ASSERT_TRUE(fromMemory->Next(b));
  EXPECT_EQ(formats::ItemDifference(last, b), "");
}

TEST(MemorySource, RealRecordsReadAsFromAFile) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const std::string mspRecord = FirstItemBytes(msp);
  const std::string sdfRecord = FirstItemBytes(sdf);
  ASSERT_FALSE(mspRecord.empty());
  ASSERT_FALSE(sdfRecord.empty());
  {
    SCOPED_TRACE("MSP");
    ExpectSameFromMemory(mspRecord, formats::SpectrumFileFormat::kMsp, 1);
  }
  {
    SCOPED_TRACE("SD");
    ExpectSameFromMemory(sdfRecord, formats::SpectrumFileFormat::kSdf, 1);
  }
  {
    // The engine's JCAMP-DX export of the same MSP record.
    SCOPED_TRACE("JCAMP-DX");
    testing_support::TempDir dir;
    EngineSession engine;
    ASSERT_EQ(engine.Scan(msp, dir / "scan.tmp", nullptr), 0);
    formats::OwnedEngineRecord record;
    engine.Reset();
    ASSERT_EQ(engine.Read(msp, 1, record), 0);
    ASSERT_EQ(engine.Write(dir / "one.jdx", record.record, false), 0);
    ExpectSameFromMemory(platform::ReadWholeFile(dir / "one.jdx").value_or(""), formats::SpectrumFileFormat::kJcamp, 1);
  }
}

TEST(MemorySource, Utf16TextReadsAsItsUtf8Form) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const std::string record = FirstItemBytes(msp);
  ASSERT_FALSE(record.empty());
  std::string utf16 = "\xFF\xFE";
  for (unsigned char c : record) {  // the record is ASCII
    ASSERT_LT(c, 0x80);
    utf16.push_back(static_cast<char>(c));
    utf16.push_back('\0');
  }
  auto plain = formats::SpectrumFileReader::FromMemory(record);
  auto wide = formats::SpectrumFileReader::FromMemory(utf16);
  formats::ImportedSpectrum a, b;
  ASSERT_TRUE(plain->Next(a));
  ASSERT_TRUE(wide->Next(b));
  EXPECT_FALSE(a.peaks.empty());
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.peaks.size(), b.peaks.size());
  EXPECT_EQ(a.formula, b.formula);
}

TEST(MemorySource, LinesAreCappedAndEndsAreFound) {
  const std::string longLine(formats::kMaxLineBytes + 100, 'x');
  auto source = formats::TextSource::FromMemory("first\r\n" + longLine + "\nlast");
  formats::TextLine line;
  ASSERT_TRUE(source->Next(line));
  EXPECT_EQ(line.text, "first");
  EXPECT_FALSE(line.truncated);
  ASSERT_TRUE(source->Next(line));
  EXPECT_EQ(line.text.size(), formats::kMaxLineBytes);
  EXPECT_TRUE(line.truncated);
  EXPECT_EQ(line.offset, 7u);
  ASSERT_TRUE(source->Next(line));
  EXPECT_EQ(line.text, "last");
  EXPECT_EQ(line.number, 3);
  EXPECT_FALSE(source->Next(line));
  EXPECT_FALSE(source->failed());
  EXPECT_FALSE(source->Seek(longLine.size() * 2, 1));  // past the end: refused, nothing read
}

// A line is binary when it holds a control byte other than tab, form feed, vertical tab and
// the end-of-file mark, wherever the byte sits (the check reads eight bytes at a time);
// Windows-1252 letters are text, read as UTF-8 wherever they sit, in an ASCII line too.
TEST(MemorySource, ALineIsBinaryWhenItHoldsAControlByteAnywhere) {
  // 27 bytes: three words and a tail; the first line has Windows-1252 letters, the second none.
  for (const std::string line : {"133.0648 21905.3 \xE9t\xE9 \"C8H9+\"", "133.0648 21905.3 ete \"C8H9+\""}) {
    struct Case {
      char byte;
      bool binary;
    };
    for (const Case c : {Case{'\0', true}, Case{'\x01', true}, Case{'\x1B', true}, Case{'\x1F', true}, Case{'\x08', true},
                         Case{'\t', false}, Case{'\f', false}, Case{'\v', false}, Case{'\x1A', false}, Case{' ', false},
                         Case{'\x7F', false}, Case{'\x80', false}, Case{'\xFF', false}}) {
      for (size_t at = 0; at <= line.size(); ++at) {
        std::string text = line;
        text.insert(at, 1, c.byte);
        auto source = formats::TextSource::FromMemory("Name: x\n" + text + "\n");
        formats::TextLine read;
        ASSERT_TRUE(source->Next(read) && source->Next(read));
        const std::string where = "byte " + std::to_string(static_cast<unsigned char>(c.byte)) + " at " + std::to_string(at);
        EXPECT_EQ(read.binary, c.binary) << where;
        EXPECT_EQ(read.text, formats::EightBitLineToUtf8(text)) << where;
      }
    }
  }
}

}  // namespace
}  // namespace tolvan32
