#pragma once
// The ASCII character classes the suite's text formats are defined in (element symbols,
// formulas, numbers, fixed-column records). Unlike <cctype> they do not depend on the
// locale, and any char may be passed: a byte above 0x7F belongs to none of them.

namespace platform {

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiUpper(c) || IsAsciiLower(c) || IsAsciiDigit(c); }
// A blank, a tab, or a line or page end: what strtol and the C locale's isspace skip.
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace platform
