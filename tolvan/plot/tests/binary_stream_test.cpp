/*
 * Writes two strings to a byte stream, checks the exact bytes, then reads them back in the same
 * order.
 */
#include "tolvan/plot/binary_stream.h"

#include <gtest/gtest.h>

namespace {

TEST(BinaryStream, StringsRoundTripInWindows1252) {
  OutStream out;
  WriteStreamString(out, "");
  WriteStreamString(out, "\xC3\xA1-carotene");  // á, one byte on the stream
  // 18 is 4 + 4 + 10 bytes; the explicit length keeps the zero bytes from ending the literal.
  EXPECT_EQ(out.bytes(), std::string("\0\0\0\0\x0A\0\0\0\xE1-carotene", 18));
  InStream in(out.bytes());
  std::string a = "old", b;
  ReadStreamString(in, a);
  ReadStreamString(in, b);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "\xC3\xA1-carotene");
}

}  // namespace
