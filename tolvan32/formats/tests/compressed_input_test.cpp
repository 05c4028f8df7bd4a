// gzip-compressed spectrum files read as the text inside them: the same items at the same
// positions, items found again by seeking back and forth through a large file, and data
// that does not unpack or is no text at all refused with what it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/formats/gzip_input.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "common/formats/tests/read_helpers.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan32 {
namespace {

// The text of the first `n` records of an MSP file.
std::string FirstRecords(const std::filesystem::path& msp, int n) {
  // A file that cannot be read becomes an empty text here; the size check or the item count in the
  // tests then fails.
  const std::string text = platform::ReadWholeFile(msp).value_or("");
  size_t at = 0;
  // The search starts at offset 1 and wants a line break before "Name:", so a record at the very
  // start of the file is not counted. For n = 1 the first hit is the break before the second
  // record, and the cut falls just after that break. With n records or fewer the search ends at
  // npos, which stops the loop before npos + 1 could wrap to 0, and the whole text is returned.
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find("\nName:", at + 1);
  return text.substr(0, at == std::string::npos ? text.size() : at + 1);
}

// Next returns false at the end of the data and also on a fault, so the list alone does not tell
// the two apart. Callers look at readFailed or readError afterwards.
std::vector<formats::ImportedSpectrum> ReadAll(formats::SpectrumFileReader& reader) {
  std::vector<formats::ImportedSpectrum> items;
  for (formats::ImportedSpectrum s; reader.Next(s);) items.push_back(s);
  return items;
}

TEST(CompressedInput, ItemsReadAsFromThePlainText) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const std::string text = FirstRecords(msp, 300);
  ASSERT_GT(text.size(), 100000u);
  // Both split cases cut the text here, so one line is spread over two gzip members and has to be
  // joined again by the reader.
  const size_t cut = text.size() / 3 + 17;  // inside a line
  const struct {
    const char* title;
    std::string bytes;
    size_t ignoredAtEnd;  // bytes after the last member
  } cases[] = {
      {"one member", testing_support::GzipBytes(text), 0},
      {"two members, the second starting inside a line",
       testing_support::GzipBytes(text.substr(0, cut)) + testing_support::GzipBytes(text.substr(cut)), 0},
      {"an empty member first", testing_support::GzipBytes("") + testing_support::GzipBytes(text), 0},
      {"a name, a comment, an extra field and a header check",
       testing_support::GzipBytesWithHeaderFields(text.substr(0, cut)) +
           testing_support::GzipBytesWithHeaderFields(text.substr(cut)),
       0},
      {"zero bytes after the data", testing_support::GzipBytes(text) + std::string(1000, '\0'), 1000},
  };
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "plain.msp", text);
  // The uncompressed text, read from a file of its own, is the reference for every packed case
  // below.
  const std::vector<formats::ImportedSpectrum> plain = formats::ReadFile(dir / "plain.msp");
  ASSERT_EQ(plain.size(), 300u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    testing_support::WriteTextFile(dir / "packed.gz", c.bytes);
    std::string error;
    auto fromFile = formats::SpectrumFileReader::Open(dir / "packed.gz", &error);
    ASSERT_TRUE(fromFile) << error;
    auto fromMemory = formats::SpectrumFileReader::FromMemory(c.bytes);
    // The file reader and the memory reader get the same bytes and must pass the same checks.
    for (formats::SpectrumFileReader* reader : {fromFile.get(), fromMemory.get()}) {
      const auto items = ReadAll(*reader);
      ASSERT_EQ(items.size(), plain.size());
      for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(formats::ItemDifference(items[i], plain[i]), "") << "item " << i + 1;
      EXPECT_FALSE(reader->readFailed()) << reader->readError();
      EXPECT_EQ(reader->position(), text.size());  // text offsets, not offsets in the packed bytes
      // This position counts packed bytes and stops at the end of the last gzip member. In the
      // case with zero bytes it must therefore be 1000 less than the file size, while in the
      // others it is the full size.
      EXPECT_EQ(reader->filePosition(), c.bytes.size() - c.ignoredAtEnd);
    }
  }
}

// MassBank's tandem file as it ships: long enough for the unpacker's restart points, so
// that seeks go back to one of them, forward past several, and back to the start.
TEST(CompressedInput, ItemsAreFoundAgainAfterSeeksAcrossTheFile) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(gz, &error);
  ASSERT_TRUE(reader) << error;
  std::vector<formats::ImportedSpectrum> seen;
  // The size is tested before Next is called, so the reader stops right after item 30000 and does
  // not consume one more.
  for (formats::ImportedSpectrum s; seen.size() < 30000 && reader->Next(s);) seen.push_back(s);
  ASSERT_EQ(seen.size(), 30000u);
  // Makes sure the items reach beyond three times the first restart spacing. In a shorter text the
  // seeks below could all be served without using several restart points.
  ASSERT_GT(seen.back().offset, 3 * formats::GzipInput::kFirstRestartSpacing);
  EXPECT_EQ(seen[0].name, "Mellein");
  // One reader is used for all seeks, so each starts where the previous read ended. The order
  // mixes a step back over the item just read (29999, and 24999 after 25000), long jumps back
  // (12345, 0, 5) and long jumps forward (25000, 17000).
  for (const size_t i : {29999u, 12345u, 0u, 25000u, 24999u, 5u, 17000u}) {
    SCOPED_TRACE(i);
    const formats::ImportedSpectrum& want = seen[i];
    ASSERT_TRUE(reader->SeekToItem(want.offset, want.line, want.itemNumber));
    formats::ImportedSpectrum got;
    ASSERT_TRUE(reader->Next(got));
    EXPECT_EQ(formats::ItemDifference(got, want), "");
  }
  EXPECT_FALSE(reader->readFailed()) << reader->readError();
}

TEST(CompressedInput, DataThatIsNoTextSaysWhatItIs) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const std::string text = FirstRecords(msp, 200);
  const std::string packed = testing_support::GzipBytes(text);
  std::string damaged = packed;
  // An exclusive or with a nonzero value changes the byte whatever it held, so the data is sure to
  // differ.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  std::string trailerDamaged = packed;
  // A gzip member ends with four bytes of CRC-32 and four bytes of length, so the sixth byte from
  // the end belongs to the check sum. The compressed data itself stays intact, and the fault shows
  // only once all the text has been unpacked.
  trailerDamaged[trailerDamaged.size() - 6] = static_cast<char>(trailerDamaged[trailerDamaged.size() - 6] ^ 1);
  // Byte strings with zeros in them are given with an explicit length, since a plain literal would
  // end at the first zero. "\x7F" stands apart from "ELF" because E is a hex digit and would be
  // taken into the escape.
  const struct {
    const char* title;
    std::string bytes;
    const char* openError;  // the whole file is refused with this, before any item
    const char* readError;  // else the items before the fault are read, then this
  } cases[] = {
      {"a gzip header and then no deflate data", std::string("\x1F\x8B\x08\x00", 4) + "no deflate data here",
       "gzip data that does not unpack: ", ""},
      {"only the signature", "\x1F\x8B", "gzip data that does not unpack: the compressed data ends early", ""},
      {"cut in the middle", packed.substr(0, packed.size() / 2), "",
       "the compressed data ends early"},
      {"a byte changed in the middle", damaged, "", "gzip data that does not unpack after "},
      {"the check sum changed", trailerDamaged, "", "incorrect data check"},
      {"bzip2 data", "BZh91AY&SY" + std::string(200, '\x17'), "bzip2-compressed data, not spectrum text", ""},
      {"a zip archive", std::string("PK\x03\x04\x14\x00", 6) + std::string(300, 'x'), "a zip archive, not spectrum text", ""},
      {"a program", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10) + text, "binary data, not spectrum text", ""},
      {"gzip data holding a program", testing_support::GzipBytes(std::string("\x7F" "ELF\x02\x01\x01\x00", 8) + text),
       "binary data, not spectrum text", ""},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    testing_support::WriteTextFile(dir / "input", c.bytes);
    std::string error;
    auto reader = formats::SpectrumFileReader::Open(dir / "input", &error);
    auto fromMemory = formats::SpectrumFileReader::FromMemory(c.bytes);
    // A case with an openError takes this branch and ends there; the others must open and fail
    // later, while reading.
    if (*c.openError) {
      EXPECT_FALSE(reader);
      EXPECT_NE(error.find(c.openError), std::string::npos) << error;
      // FromMemory has no error argument, so the same refusal is seen only through readError,
      // after a read that yields no items.
      EXPECT_TRUE(ReadAll(*fromMemory).empty());
      EXPECT_NE(fromMemory->readError().find(c.openError), std::string::npos) << fromMemory->readError();
      continue;
    }
    ASSERT_TRUE(reader) << error;
    for (formats::SpectrumFileReader* r : {reader.get(), fromMemory.get()}) {
      const auto items = ReadAll(*r);
      EXPECT_GE(items.size(), 1u);
      EXPECT_EQ(items[0].problem, "");
      EXPECT_TRUE(r->readFailed());
      EXPECT_NE(r->readError().find(c.readError), std::string::npos) << r->readError();
      // The text breaks off where the unpacking fails, and the error must name that fault rather
      // than speak of something overlong.
      EXPECT_EQ(r->readError().find("overlong"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tolvan32
