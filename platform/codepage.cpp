/*
 * Converts text between UTF-8 and Windows-1252, cuts it to field sizes and compares names without
 * regard to case. The UTF-8 readers step through a text with DecodeUtf8At, which moves the
 * position itself and reports a bad sequence as -1; CodePointToCp1252 passes that on, so bad input
 * and characters without a byte take the same path. Pure ASCII skips the conversions, as it is the
 * same in both encodings. The functions keep no state beyond one constant table.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/ascii.h"

namespace platform {
namespace {

// Code points of bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives -1 when no byte stands for the code point, and accepts the -1 of DecodeUtf8At as input.
// U+20AC is the first table entry and becomes 0x80. U+0081 is found in the table and keeps its
// value, while U+0080 is absent and gives -1.
int CodePointToCp1252(long cp) {
  if (cp < 0) return -1;
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t k = 0; k < kHighControls.size(); ++k) {
    if (kHighControls[k] == cp) return static_cast<int>(0x80 + k);
  }
  return -1;
}

char32_t FoldCase(char32_t c) {
  // 0xD7 is the multiplication sign in the middle of the capital letters; without the exception it
  // would fold to the division sign 0xF7.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  switch (c) {
    case 0x0152: return 0x0153;  // Œ
    case 0x0160: return 0x0161;  // Š
    case 0x017D: return 0x017E;  // Ž
    case 0x0178: return 0x00FF;  // Ÿ
    default: return c;
  }
}

}  // namespace

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
// The range is not checked here, so callers pass valid code points.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The position must lie inside the text, because the lead byte is read at once; the loops here
// test that before each call.
long DecodeUtf8At(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return -1;
  }
  // A sequence cut off by the end of the text is given up one byte at a time: E2 82 at the end
  // yields -1 twice, and so two replacement characters in Utf8ToCp1252Lossy.
  if (i + len > text.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    // Only the lead byte is skipped, so a good character after it is not lost: C3 41 gives -1 and
    // then "A".
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length, the smallest value that needs that length. C0 AF would decode to
  // 0x2F, which fits in one byte, so it is refused as overlong.
  static constexpr char32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += len;
  return static_cast<long>(cp);
}

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: every line of a spectrum file passes through here.
  const char* p = text.data();
  size_t n = text.size();
  uint64_t highBits = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // memcpy reads the word without asking for an aligned address. Byte order does not matter,
    // since only the top bit of each byte is tested at the end.
    std::memcpy(&word, p, 8);
    highBits |= word;
  }
  for (; n > 0; ++p, --n) highBits |= static_cast<unsigned char>(*p);
  return (highBits & 0x8080808080808080u) == 0;
}

// Plain ASCII, most text of spectrum files, reads the same in either encoding.
std::string Cp1252ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // The call advances i, which is why the loop header has no step.
    const int b = CodePointToCp1252(DecodeUtf8At(utf8, i));
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

std::string Utf8ToCp1252Lossy(std::string_view utf8, char replacement) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const int b = CodePointToCp1252(DecodeUtf8At(utf8, i));
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

bool IsRepresentableInCp1252(std::string_view utf8) { return IsAscii(utf8) || Utf8ToCp1252(utf8).has_value(); }

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The first byte left out continues a sequence: the cut moves back to the sequence's
  // lead byte (at most three bytes).
  size_t end = maxBytes;
  // With "a€" (61 E2 82 AC) and a limit of 3, the cut moves from AC over 82 to E2 and keeps only
  // "a". Reading text[end] is within bounds because the text is longer than the limit here.
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  return text.substr(0, end);
}

// Trailing blanks go even when the text fits the field. The result is a view into `text`, so that
// storage must outlive it.
std::string_view CutUtf8Field(std::string_view text, size_t maxBytes) {
  std::string_view kept = CutUtf8(text, maxBytes);
  while (!kept.empty() && IsAsciiSpace(kept.back())) kept.remove_suffix(1);
  return kept;
}

bool IsValidUtf8(std::string_view text) {
  if (IsAscii(text)) return true;
  for (size_t i = 0; i < text.size();) {
    if (DecodeUtf8At(text, i) < 0) return false;
  }
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t i0 = i, j0 = j;
    const long x = DecodeUtf8At(a, i);
    const long y = DecodeUtf8At(b, j);
    if (x < 0 || y < 0) {
      // An invalid sequence is one byte above 0x7F, which can never equal a valid one, so mixed
      // pairs end here as different.
      if (a.substr(i0, i - i0) != b.substr(j0, j - j0)) return false;  // invalid bytes compare as they are
    } else if (FoldCase(static_cast<char32_t>(x)) != FoldCase(static_cast<char32_t>(y))) {
      return false;
    }
  }
  // Both texts must be used up, otherwise "ab" would equal "abc".
  return i == a.size() && j == b.size();
}

std::string LowerCaseNoCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const long cp = DecodeUtf8At(utf8, i);
    if (cp < 0) {
      out.append(utf8.substr(start, i - start));
    } else {
      AppendUtf8(out, FoldCase(static_cast<char32_t>(cp)));
    }
  }
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t i0 = i, j0 = j;
    const long x = DecodeUtf8At(a, i);
    const long y = DecodeUtf8At(b, j);
    // Folding to lower case decides where signs between the two alphabets go: "_" (0x5F) sorts
    // before "a" (0x61), though it would come after "A" (0x41).
    const long fx = x < 0 ? static_cast<unsigned char>(a[i0]) : static_cast<long>(FoldCase(static_cast<char32_t>(x)));
    const long fy = y < 0 ? static_cast<unsigned char>(b[j0]) : static_cast<long>(FoldCase(static_cast<char32_t>(y)));
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  // When one text is the start of the other, the shorter sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace platform
