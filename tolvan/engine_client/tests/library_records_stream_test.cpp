/*
 * Tests how library records are written to and read from a byte stream. The stream holds a 32-bit
 * count, then for each record its name, its path, a rank count and the ranks. Strings carry a
 * length in front and are stored as Windows-1252. A reader meets two kinds of bad data: a bad
 * record count leaves the target vector as it was, while damage further on fails the stream but
 * keeps the records already read.
 */
#include "tolvan/engine_client/library_records_stream.h"

#include <gtest/gtest.h>

#include "tolvan/testing/library_test_support.h"

namespace tolvan {

namespace {

using namespace librarian_testing;

// The rank order differs from the record order and a flag is set, so the round trip can show that
// ranks survive and flags do not.
std::vector<LibraryRecord> SampleRecords() {
  LibraryList list = LoadedList({Main(), Replicate(), User("caf\xC3\xA9")});
  list.SetSelectionFromNames({"caf\xC3\xA9", "baseref"}, 9);
  list.record(2).flags = kLibraryReadOnly;
  return list.records();
}

TEST(LibraryRecordsStream, RoundTripKeepsNamesPathsAndOrders) {
  const std::vector<LibraryRecord> records = SampleRecords();
  OutStream out;
  // baseref and twinref take 80 bytes each, café 74, and the count 4, in all 238. In Windows-1252
  // é is one byte, so the name is 4 bytes long and the path 10.
  WriteLibraryRecords(out, records);
  // count, then per record: name, path, 12, twelve ranks
  EXPECT_EQ(out.size(), 4u + (4 + 7 + 4 + 13 + 4 + 48) + (4 + 7 + 4 + 13 + 4 + 48) + (4 + 4 + 4 + 10 + 4 + 48));
  // The length 15 is given because the text contains zero bytes: 4 for the count, 4 for the name's
  // length and 7 for the name.
  EXPECT_EQ(out.bytes().substr(0, 15), std::string("\x03\0\0\0\x07\0\0\0baseref", 15));
  EXPECT_NE(out.bytes().find("caf\xE9"), std::string::npos);  // Windows-1252 on the stream

  // Starts with an old record to show that reading replaces the content.
  std::vector<LibraryRecord> read{LibraryRecord("/old", "old", kLibraryKindMain)};
  InStream in(out.bytes());
  ReadLibraryRecords(in, read);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(in.remaining(), 0u);
  ASSERT_EQ(read.size(), records.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, records[i].name);
    EXPECT_EQ(read[i].path, records[i].path);
    EXPECT_EQ(read[i].order, records[i].order);
    EXPECT_EQ(read[i].kind, 0);   // not stored
    EXPECT_EQ(read[i].flags, 0);
  }
}

TEST(LibraryRecordsStream, RankCountsOtherThanTwelve) {
  OutStream out;
  out.WriteInt32(2);
  WriteStreamString(out, "short");
  WriteStreamString(out, "/p");
  // Two ranks only, 3 and 4; the ten others must read as 0.
  out.WriteInt32(2).WriteInt32(3).WriteInt32(4);
  WriteStreamString(out, "long");
  WriteStreamString(out, "");
  // Ranks 13 and 14 do not fit the record, but they still have to be read past, or the next data
  // would start in the wrong place.
  out.WriteInt32(14);
  for (int k = 1; k <= 14; ++k) out.WriteInt32(k);
  std::vector<LibraryRecord> read;
  InStream in(out.bytes());
  ReadLibraryRecords(in, read);
  ASSERT_TRUE(in.good());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].order, (std::array<int32_t, 12>{3, 4}));
  EXPECT_EQ(read[1].order, (std::array<int32_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(LibraryRecordsStream, BadCountsFailTheStream) {
  const std::vector<LibraryRecord> before{LibraryRecord("/keep", "keep", kLibraryKindUser)};
  struct Case {
    const char* what;
    int32_t count;
  } cases[] = {{"negative", -1}, {"more than a list holds", 128}, {"huge", 0x7FFFFFFF}};
  for (const Case& c : cases) {
    OutStream out;
    out.WriteInt32(c.count);
    // Enough well-formed records follow that a count of 128 can fail only because of the limit,
    // not for lack of data.
    for (int i = 0; i < 130; ++i) {
      WriteStreamString(out, "x");
      WriteStreamString(out, "");
      out.WriteInt32(0);
    }
    std::vector<LibraryRecord> read = before;
    InStream in(out.bytes());
    ReadLibraryRecords(in, read);
    EXPECT_TRUE(in.failed()) << c.what;
    EXPECT_EQ(read, before) << c.what;
  }
  // 127 is the most a list holds, and reads.
  OutStream out;
  std::vector<LibraryRecord> many(127, LibraryRecord("/p", "n", kLibraryKindUser));
  WriteLibraryRecords(out, many);
  std::vector<LibraryRecord> read;
  InStream in(out.bytes());
  ReadLibraryRecords(in, read);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(read.size(), 127u);

  // A writer given more writes what reads back.
  OutStream capped;
  // 130 records are given, but the writer stops at 127 and its count says so, since the reader
  // would refuse a larger one.
  WriteLibraryRecords(capped, std::vector<LibraryRecord>(130));
  InStream back(capped.bytes());
  ReadLibraryRecords(back, read);
  EXPECT_TRUE(back.good());
  EXPECT_EQ(read.size(), 127u);
}

TEST(LibraryRecordsStream, DamagedRecordKeepsWhatWasReadBefore) {
  OutStream out;
  WriteLibraryRecords(out, SampleRecords());
  const std::string whole = out.bytes();

  // A negative rank count in the second record.
  std::string bad = whole;
  // Skips the count (4), the first record (28 + 4 + 48) and the second record's strings (28),
  // which gives offset 112.
  const size_t secondCount = 4 + (4 + 7 + 4 + 13) + 4 + 48 + (4 + 7 + 4 + 13);
  bad.replace(secondCount, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  std::vector<LibraryRecord> read;
  InStream in(bad);
  ReadLibraryRecords(in, read);
  EXPECT_TRUE(in.failed());
  // The vector already has its announced size when the damage is met, so the third record is there
  // with default values.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].name, "baseref");
  EXPECT_EQ(read[0].order[0], 1);
  EXPECT_EQ(read[1].name, "twinref");
  EXPECT_EQ(read[2], LibraryRecord());

  // Cut off at every length: never more than was there, and always failed.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<LibraryRecord> part;
    InStream cut(std::string_view(whole).substr(0, n));
    ReadLibraryRecords(cut, part);
    EXPECT_TRUE(cut.failed()) << n;
    EXPECT_LE(part.size(), 3u);
  }
}

}  // namespace

}  // namespace tolvan
