#include "tolvan/base/binary_stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"

namespace tolvan {

namespace {

std::string Int32Bytes(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// A small record as record readers and writers handle them: fields in order, and a reader
// that changes nothing on a stream that has already failed.
struct Peak {
  int32_t mz = 0;
  double abundance = 0;
  std::string label;
  bool operator==(const Peak&) const = default;
};

void WritePeak(OutStream& out, const Peak& p) {
  out.WriteInt32(p.mz).WriteDouble(p.abundance);
  WriteStreamString(out, p.label);
}

void ReadPeak(InStream& in, Peak& p) {
  if (!in.good()) return;
  Peak tmp = p;
  in.ReadInt32(tmp.mz);
  in.ReadDouble(tmp.abundance);
  ReadStreamString(in, tmp.label);
  p = tmp;
}

constexpr size_t kMinPeakBytes = 4 + 8 + 4;

TEST(BinaryStream, EncodingIsLittleEndianWithoutPadding) {
  OutStream out;
  out.WriteInt32(-2).WriteDouble(1.5).WriteByte(7);
  WriteStreamString(out, "");
  WriteStreamString(out, "\xC3\xA1-carotene");  // á, one byte on the stream
  WriteStreamStringArray(out, {"a", "bc"});
  WriteStreamByteArray(out, {1, 2, 3});
  WriteRecordVector(out, std::vector<Peak>{{41, 99.5, "x"}}, WritePeak);
  const std::string expected = std::string("\xFE\xFF\xFF\xFF", 4) + std::string("\0\0\0\0\0\0\xF8\x3F", 8) + "\x07" +
                               std::string("\0\0\0\0", 4) + std::string("\x0A\0\0\0\xE1-carotene", 14) +
                               std::string("\x02\0\0\0\x01\0\0\0a\x02\0\0\0bc", 15) +
                               std::string("\x03\0\0\0\x01\x02\x03", 7) + std::string("\x01\0\0\0\x29\0\0\0", 8) +
                               std::string("\0\0\0\0\0\xE0\x58\x40", 8) + std::string("\x01\0\0\0x", 5);
  EXPECT_EQ(out.bytes(), expected);

  InStream in(out.bytes());
  int32_t i = 0;
  double d = 0;
  uint8_t b = 0;
  std::string empty = "old", name;
  std::vector<std::string> array;
  std::vector<uint8_t> bytes;
  std::vector<Peak> peaks;
  in.ReadInt32(i);
  in.ReadDouble(d);
  in.ReadByte(b);
  ReadStreamString(in, empty);
  ReadStreamString(in, name);
  ReadStreamStringArray(in, array);
  ReadStreamByteArray(in, bytes);
  ReadRecordVector(in, peaks, ReadPeak, kMinPeakBytes);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(name, "\xC3\xA1-carotene");
  EXPECT_EQ(array, (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(peaks, (std::vector<Peak>{{41, 99.5, "x"}}));
}

TEST(BinaryStream, StringOf4096BytesReadsBackAnd4097FailsTheStream) {
  OutStream out;
  WriteStreamString(out, std::string(4096, 'a'));
  out.WriteInt32(4097);
  out.WriteBytes(std::string(4097, 'b').data(), 4097);
  InStream in(out.bytes());
  std::string s, t = "unchanged";
  ReadStreamString(in, s);
  EXPECT_EQ(s, std::string(4096, 'a'));
  EXPECT_TRUE(in.good());
  ReadStreamString(in, t);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(t, "unchanged");
}

// Texts too long for the readers are cut by the writers, so that the rest of the file
// still reads back.
TEST(BinaryStream, WritersCutLongStringsSoEveryWrittenStreamReadsBack) {
  const std::string longText(5000, 'x');
  OutStream out;
  WriteStreamString(out, longText);
  WriteStreamStringAppCP(out, longText);
  WriteStreamStringArray(out, std::vector<std::string>(5000, "s"));
  WriteStringArrayAppCP(out, {longText});
  WriteStreamByteArray(out, std::vector<uint8_t>(5000, 1));
  out.WriteInt32(1234);

  InStream in(out.bytes());
  std::string thread, configured;
  std::vector<std::string> many, one;
  std::vector<uint8_t> bytes;
  int32_t after = 0;
  ReadStreamString(in, thread);
  ReadStreamStringAppCP(in, configured);
  ReadStreamStringArray(in, many);
  ReadStringArrayAppCP(in, one);
  ReadStreamByteArray(in, bytes);
  in.ReadInt32(after);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(thread.size(), 4096u);
  EXPECT_EQ(configured.size(), 4095u);
  EXPECT_EQ(many.size(), 4096u);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), 4095u);
  EXPECT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(after, 1234);
}

// Configured-flavour texts keep every character: what Windows-1252 holds is written in it, as
// files were always written, and the rest as UTF-8 behind the bytes EF BB BF.
TEST(BinaryStream, ConfiguredTextsKeepEveryCharacterAndOlderFilesReadAsBefore) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    std::string bytes;  // after the count
  } cases[] = {
      {"Latin-1 letters", "Unknown 2 \xC3\xBCmlaut caf\xC3\xA9 \xC2\xB5g \xE2\x80\x93",
       "Unknown 2 \xFCmlaut caf\xE9 \xB5g \x96"},
      {"a Greek letter", "Unknown \xCE\xB1-1 (\xC2\xB5g/mL)", mark + "Unknown \xCE\xB1-1 (\xC2\xB5g/mL)"},
      {"Greek and Cyrillic", "\xCE\xB2-\xD0\x96", mark + "\xCE\xB2-\xD0\x96"},
      {"a text that reads as the mark in Windows-1252", "\xC3\xAF\xC2\xBB\xC2\xBF" "abc", mark + "\xC3\xAF\xC2\xBB\xC2\xBF" "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutStream out;
    WriteStreamStringAppCP(out, c.text);
    WriteStringArrayAppCP(out, {c.text});
    EXPECT_EQ(out.bytes().substr(0, 4 + c.bytes.size()), Int32Bytes(static_cast<int32_t>(c.bytes.size())) + c.bytes);
    InStream in(out.bytes());
    std::string read;
    std::vector<std::string> array;
    ReadStreamStringAppCP(in, read);
    ReadStringArrayAppCP(in, array);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(read, c.text);
    EXPECT_EQ(array, std::vector<std::string>{c.text});
  }

  // Older files: Windows-1252 bytes, also ones that begin with the mark but go on in bytes
  // that are no UTF-8.
  for (const std::string& old : {std::string("caf\xE9"), mark + "\xE9t\xE9"}) {
    OutStream out;
    out.WriteInt32(static_cast<int32_t>(old.size())).WriteBytes(old.data(), old.size());
    InStream in(out.bytes());
    std::string read;
    ReadStreamStringAppCP(in, read);
    EXPECT_EQ(read, platform::Cp1252ToUtf8(old));
  }

  // A long text is cut before the character that would not fit whole.
  std::string greek;
  for (int i = 0; i < 3000; ++i) greek += "\xCE\xB1";
  OutStream out;
  WriteStreamStringAppCP(out, greek);
  InStream in(out.bytes());
  std::string read;
  ReadStreamStringAppCP(in, read);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(read, greek.substr(0, 4092));
}

// Every counted reader refuses a count of -1 (and one just above its limit): the stream
// fails, the target keeps its value and every later read does nothing.
TEST(BinaryStream, RefusedCountsFailTheStreamAndChangeNothing) {
  struct Case {
    const char* reader;
    int32_t count;
  } cases[] = {{"string", -1},       {"string", 4097},      {"configured string", -1},
               {"string array", -1}, {"string array", 4097}, {"configured array", -1},
               {"byte array", -1},   {"byte array", 4097},  {"record vector", -1},
               {"record vector", 0x7FFFFFFF}};
  for (const auto& c : cases) {
    OutStream out;
    out.WriteInt32(c.count);
    WriteStreamString(out, "next");
    out.WriteBytes(std::string(64, 'z').data(), 64);  // plenty of bytes for a small count
    InStream in(out.bytes());
    std::string s = "old";
    std::vector<std::string> strings{"old"};
    std::vector<uint8_t> bytes{9};
    std::vector<Peak> peaks{{1, 2, "old"}};
    const std::string reader = c.reader;
    if (reader == "string") ReadStreamString(in, s);
    if (reader == "configured string") ReadStreamStringAppCP(in, s);
    if (reader == "string array") ReadStreamStringArray(in, strings);
    if (reader == "configured array") ReadStringArrayAppCP(in, strings);
    if (reader == "byte array") ReadStreamByteArray(in, bytes);
    if (reader == "record vector") ReadRecordVector(in, peaks, ReadPeak, kMinPeakBytes);
    EXPECT_TRUE(in.failed()) << c.reader << " " << c.count;
    EXPECT_EQ(s, "old");
    EXPECT_EQ(strings, std::vector<std::string>{"old"});
    EXPECT_EQ(bytes, std::vector<uint8_t>{9});
    EXPECT_EQ(peaks, (std::vector<Peak>{{1, 2, "old"}}));
    std::string next = "untouched";
    ReadStreamString(in, next);
    EXPECT_EQ(next, "untouched") << c.reader;
  }
}

// A count that the rest of the stream cannot hold is refused before anything is allocated.
TEST(BinaryStream, RecordCountsBeyondTheRemainingBytesAreRefused) {
  OutStream out;
  out.WriteInt32(3);
  WritePeak(out, {1, 1, ""});
  WritePeak(out, {2, 2, ""});  // 32 bytes: room for two peaks of at least 16 bytes, not three
  {
    InStream in(out.bytes());
    std::vector<Peak> peaks{{7, 7, "kept"}};
    ReadRecordVector(in, peaks, ReadPeak, kMinPeakBytes);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(peaks, (std::vector<Peak>{{7, 7, "kept"}}));
  }
  {
    // With the default of one byte a record, the count passes and the third record runs
    // past the end: the stream fails and the records read so far stay.
    InStream in(out.bytes());
    std::vector<Peak> peaks;
    ReadRecordVector(in, peaks, ReadPeak);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(peaks, (std::vector<Peak>{{1, 1, ""}, {2, 2, ""}, {}}));
  }
}

TEST(BinaryStream, ZeroByteEndsTheStringWhenRead) {
  const std::string data = Int32Bytes(5) + std::string("ab\0cd", 5) + Int32Bytes(1);
  InStream in(data);
  std::string s;
  int32_t after = 0;
  ReadStreamString(in, s);
  in.ReadInt32(after);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(after, 1);
}

TEST(BinaryStream, FailedElementReadLeavesTheRestOfTheArrayEmpty) {
  {
    // The second element's count is refused: elements 2 and 3 stay empty.
    const std::string data = Int32Bytes(3) + Int32Bytes(1) + "a" + Int32Bytes(5000) + Int32Bytes(1) + "c";
    InStream in(data);
    std::vector<std::string> items{"x", "y", "z", "w"};
    ReadStreamStringArray(in, items);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(items, (std::vector<std::string>{"a", "", ""}));
  }
  {
    // The file ends inside the second element: what was there is kept, the third stays empty.
    const std::string data = Int32Bytes(3) + Int32Bytes(1) + "a" + Int32Bytes(4) + "bb";
    InStream in(data);
    std::vector<std::string> items;
    ReadStringArrayAppCP(in, items);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(items, (std::vector<std::string>{"a", "bb", ""}));
  }
}

TEST(BinaryStream, CutOffByteArrayKeepsTheOldValue) {
  const std::string data = Int32Bytes(4) + "\x01\x02";
  InStream in(data);
  std::vector<uint8_t> bytes{9};
  ReadStreamByteArray(in, bytes);
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(bytes, std::vector<uint8_t>{9});
}

TEST(BinaryStream, TruncatedStreamKeepsOldValues) {
  OutStream out;
  out.WriteInt32(5).WriteByte(1).WriteByte(2);  // six bytes: the double after them is cut off
  InStream in(out.bytes());
  int32_t i = 0;
  double d = 3.25;
  uint8_t b = 0;
  EXPECT_TRUE(in.ReadInt32(i));
  EXPECT_FALSE(in.ReadDouble(d));
  EXPECT_EQ(d, 3.25);
  EXPECT_TRUE(in.failed());
  EXPECT_FALSE(in.ReadByte(b));
  EXPECT_EQ(b, 0);

  // Readers called on the failed stream change nothing.
  std::vector<Peak> peaks{{1, 2, "kept"}};
  std::vector<std::string> strings{"kept"};
  std::vector<uint8_t> bytes{4};
  std::string text = "kept";
  ReadRecordVector(in, peaks, ReadPeak);
  ReadStreamStringArray(in, strings);
  ReadStreamByteArray(in, bytes);
  ReadStreamString(in, text);
  EXPECT_EQ(peaks, (std::vector<Peak>{{1, 2, "kept"}}));
  EXPECT_EQ(strings, std::vector<std::string>{"kept"});
  EXPECT_EQ(bytes, std::vector<uint8_t>{4});
  EXPECT_EQ(text, "kept");
}

TEST(BinaryStream, NulSeparatedEngineBuffers) {
  const char buffer[] = "alpha\0caf\xE9\0last";  // the last text has no terminator in the buffer
  const size_t size = sizeof buffer - 1;
  struct Case {
    const char* buf;
    int n;
    std::vector<std::string> expected;
  } cases[] = {
      {buffer, 2, {"alpha", "caf\xC3\xA9"}},
      {buffer, 3, {"alpha", "caf\xC3\xA9", "last"}},
      {buffer, 9, {"alpha", "caf\xC3\xA9", "last"}},  // never past the buffer
      {buffer, 0, {}},
      {nullptr, 2, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out{"stale"};
    SplitNulSeparatedStrings(c.buf, size, out, c.n);
    EXPECT_EQ(out, c.expected) << c.n;
  }
  EXPECT_EQ(AppCodePageToUnicode("\x80 5\0ignored"), "\xE2\x82\xAC 5");
  EXPECT_EQ(AppCodePageToUnicode("abcdef", 3), "abc");
  EXPECT_EQ(AppCodePageToUnicode(nullptr), "");
}

}  // namespace

}  // namespace tolvan
