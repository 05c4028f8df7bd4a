#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// glibc's CP1252 table as the outside reference; nullopt for the bytes it leaves undefined.
std::optional<std::string> IconvCp1252ToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::nullopt;
  return std::string(out, sizeof out - outLeft);
}

TEST(CodePage, EveryByteMatchesIconvAndRoundTrips) {
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = platform::Cp1252ToUtf8(byte);
    if (auto reference = IconvCp1252ToUtf8(static_cast<unsigned char>(b))) {
      EXPECT_EQ(utf8, *reference) << "byte " << b;
    } else {
      // Undefined in Windows-1252: Windows maps these bytes to the C1 control of that value.
      ++undefined;
      EXPECT_EQ(static_cast<uint32_t>(platform::Cp1252ToCodePoint(static_cast<unsigned char>(b))), static_cast<uint32_t>(b));
    }
    EXPECT_EQ(platform::Utf8ToCp1252(utf8), byte) << "byte " << b;
  }
  EXPECT_EQ(undefined, 5);
}

TEST(CodePage, TextOutsideTheCodePageIsNotRepresentable) {
  struct Case {
    const char* utf8;
    bool representable;
    const char* lossy;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC", true, "Caf\xE9 \x80"},     // é and the euro sign
      {"\xD0\x96ir", false, "?ir"},                          // Cyrillic Zhe
      {"\xCE\xB1-pinene", false, "?-pinene"},                 // Greek alpha
      {"bad \xC3", false, "bad ?"},                          // truncated sequence
      {"\xC0\x80", false, "??"},                             // overlong NUL
      {"\xED\xA0\x80", false, "???"},                        // surrogate
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsRepresentableInCp1252(c.utf8), c.representable) << c.utf8;
    EXPECT_EQ(platform::Utf8ToCp1252Lossy(c.utf8), c.lossy) << c.utf8;
  }
}

TEST(CodePage, NamesCompareWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Settings", "sETTINGS", true},
      {"Caf\xC3\xA9", "CAF\xC3\x89", true},               // é, É
      {"\xC5\x92uvre \xC5\xB8", "\xC5\x93UVRE \xC3\xBF", true},  // Œ œ, Ÿ ÿ
      {"\xC3\x97", "\xC3\xB7", false},                    // × and ÷ are not a letter pair
      {"\xD0\x96", "\xD0\xB6", false},                    // outside Windows-1252: exact only
      {"abc", "abcd", false},
      {"a\xC3", "A\xC3", true},                            // invalid bytes compare as they are
      {"a\xC3", "A\xC4", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(CodePage, NamesOrderWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Alpha", "beta", -1},
      {"beta", "Alpha", 1},
      {"ALPHA", "alpha", 0},
      {"_x", "a", -1},                    // folded to lower case, as the names are listed
      {"Caf\xC3\xA9", "CAF\xC3\x89", 0},  // é, É
      {"Cafe", "Caf\xC3\xA9", -1},
      {"abc", "ABCD", -1},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const int r = platform::CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(CodePage, NamesInLowerCase) {
  EXPECT_EQ(platform::LowerCaseNoCase("KESP_MSMS"), "kesp_msms");
  EXPECT_EQ(platform::LowerCaseNoCase("Caf\xC3\x89 \xC5\x92 \xC5\xB8 \xD0\x96 a\xC3"),
            "caf\xC3\xA9 \xC5\x93 \xC3\xBF \xD0\x96 a\xC3");  // É Œ Ÿ folded; Ж and a stray byte kept
  EXPECT_EQ(platform::LowerCaseNoCase(""), "");
}

// A text cut to a fixed field keeps whole letters and ends in no blank, wherever the cut
// falls: inside a letter of two, three or four bytes, on a blank, after blanks, or beyond
// the text.
TEST(CodePage, AFieldCutKeepsWholeLettersAndEndsInNoBlank) {
  const struct {
    const char* text;
    size_t maxBytes;
    const char* kept;
  } cases[] = {
      {"Benzene", 20, "Benzene"},
      {"Benzene  \t", 20, "Benzene"},
      {"Ben zene", 4, "Ben"},
      {"Ben   zene", 5, "Ben"},
      {"ab\xC3\xA9", 3, "ab"},                   // é
      {"ab\xE2\x80\x94x", 4, "ab"},              // — cut after its second byte
      {"ab\xE2\x80\x94x", 5, "ab\xE2\x80\x94"},  // — whole
      {"a \xF0\x9F\x98\x80", 4, "a"},            // an emoji cut, then the blank before it
      {"\xC3\xA9 \xC3\xA9", 3, "\xC3\xA9"},
      {"   ", 2, ""},
      {"x", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::CutUtf8Field(c.text, c.maxBytes), c.kept);
  }
}

}  // namespace
