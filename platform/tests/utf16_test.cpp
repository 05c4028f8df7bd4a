/*
 * Checks the conversions in both directions for characters of one to four UTF-8 bytes, for
 * malformed text and for a null pointer.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string utf8 = "A \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";  // A é € 😀
  const std::u16string utf16 = u"A \u00e9 \u20ac \U0001F600";
  EXPECT_EQ(platform::Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(platform::Utf16ToUtf8(utf16), utf8);
}

TEST(Utf16, BrokenInputBecomesReplacementCharacters) {
  // The lead byte C3 has no continuation byte after it, so it is replaced on its own.
  EXPECT_EQ(platform::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(platform::Utf8ToUtf16("\xFF\xFE"), u"\uFFFD\uFFFD");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(platform::Utf16ToUtf8(lone), "x\xEF\xBF\xBDy");
  const char16_t trailing[] = {0xDC00, 0};
  EXPECT_EQ(platform::Utf16ToUtf8(trailing), "\xEF\xBF\xBD");
}

TEST(Utf16, NullViewIsEmpty) {
  EXPECT_TRUE(platform::Utf16View(nullptr).empty());
  EXPECT_EQ(platform::Utf16View(u"abc"), u"abc");
}

}  // namespace
