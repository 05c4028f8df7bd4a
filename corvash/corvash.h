#pragma once
// Corvash, the common services library that Tolvan and Dalvenor load.
//
// The exported functions have C linkage and never let an exception out: they answer with
// 1/0, a count, 0 for success or a null pointer. Texts that the library hands back are
// written into the caller's buffer (nothing is kept in library-wide buffers), so every
// call is independent of every other. Wide texts are UTF-16 (char16_t); the inline
// helpers at the end give the same services on UTF-8 std::string for code of the suite.

#include <cstdint>
#include <string>
#include <string_view>

#include "corvash/corvash_chemistry.h"
#include "corvash/corvash_export.h"
#include "corvash/corvash_library_info.h"
#include "corvash/corvash_links.h"
#include "corvash/corvash_ui.h"

extern "C" {

// ---- CAS registry numbers -------------------------------------------------------------
// A CAS number is held as one integer with all its digits, the check digit last
// (7732-18-5 is 7732185).

// Room for the longest CAS text ("2147483-64-7") and its terminator.
inline constexpr int32_t kCorvashCasTextSize = 16;

// Writes "<leading digits>-<two digits>-<check digit>" (58 gives "0-05-8") into `out` and
// returns the number of characters written without the terminator. A negative number, a
// null buffer or a buffer too small writes nothing but an empty text (when there is room
// for it) and returns 0.
CORVASH_API int32_t Cas2Str(int32_t cas, char16_t* out, int32_t outSize);

// Reads a CAS number typed with or without hyphens, white space at both ends ignored.
// 0 for an empty text (or null); -1 when the text starts with "-", holds anything but
// digits and hyphens, or its value does not fit in 2147483647. The check digit is not
// tested here.
CORVASH_API int32_t Str2Cas(const char16_t* text);

// 1 when the check digit (the last digit) equals the sum of the other digits, each
// weighted by its place counted from the right (1, 2, 3 ...), modulo 10; else 0.
// 0 counts as correct; negative numbers are not CAS numbers (0).
CORVASH_API int32_t bIsCasCorrect(int32_t cas);

// ---- Other chemical databases ---------------------------------------------------------
// The libraries store with each compound a bit set of the other databases it is listed
// in: 0x1 Fine, 0x2 TSCA, 0x4 RTECS, 0x8 EPA, 0x10 USP, 0x20 HODOC, 0x40 NIH,
// 0x80 EINECS, 0x100 IRDB; other bits mean nothing.

// Room for the longest answer (all nine names) and its terminator.
inline constexpr int32_t kCorvashOtherDbsTextSize = 80;

// Writes the names of the set bits joined by ", " ("Fine, EPA" for 0x9), or "None" when
// no known bit is set; returns the number of characters written (0 and an empty text,
// when there is room for it, for a null or too small buffer).
CORVASH_API int32_t GetOtherDbsString(int32_t bits, char16_t* out, int32_t outSize);

// ---- Element symbols ------------------------------------------------------------------
// The 104 symbols that element constraints accept, the common ones first
// (C, H, D, N, O, F, Na, Si, P, S, Cl, K, Br, I), then the rest.

// 1 when `text` is exactly one of the symbols (case matters: "CL" is not "Cl"), else 0.
CORVASH_API int32_t FindElement(const char16_t* text);

CORVASH_API int32_t GetElementSymbolCount(void);
// The symbol at `index` in list order (a constant text of the library), or null.
CORVASH_API const char16_t* GetElementSymbol(int32_t index);

// Hands the symbols in list order to `addString` (a list or combo box filler); returns 0.
typedef void (*CorvashAddStringProc)(void* context, const char16_t* symbol);
CORVASH_API int32_t SetElementStrings(CorvashAddStringProc addString, void* context);

// ---- Formula normaliser ---------------------------------------------------------------
// Checks a formula of narrow characters (NUL-terminated, under 64 characters), rewrites
// it in place in canonical form (parentheses and hydrate dots expanded, each element once
// with its total count, elements in a fixed order) and returns its average mass. The text
// is rewritten only when the canonical form is not longer than the text passed in.

enum CorvashHillFlags : int32_t {
  kHillOrderWithoutCarbon = 0x1,   // H after the elements up to Gd when there is no carbon
  kHillUpperCaseRetry = 0x2,       // when unknown letters remain, retry with b c d f h n o p s upper-cased
  kHillExpandHydrates = 0x4,       // A.nB becomes A(B)n
  kHillCutAtDot = 0x8,             // keep the part before the first dot
  kHillRefuseOtherCharacters = 0x10,  // refuse characters other than letters, digits, % ( ) .
};

// Results: the mass (> 0) when the text was rewritten; otherwise one of these.
inline constexpr double kHillEmpty = 0;
inline constexpr double kHillNoMass = 1;              // valid, but the mass is not above zero
inline constexpr double kHillUnbalanced = -1;         // parentheses do not balance
inline constexpr double kHillUnknownSymbol = -2;
inline constexpr double kHillTooLong = -3;            // 64 characters or more (also after hydrate expansion)
inline constexpr double kHillBadStart = -4;           // first character not "(", "%" or a letter
inline constexpr double kHillDotLeft = -5;            // a dot and neither hydrate flag
inline constexpr double kHillNoRoom = -6;             // canonical form longer than the text (nothing written)
inline constexpr double kHillRefusedCharacter = -7;   // with kHillRefuseOtherCharacters
inline constexpr double kHillTooManyElements = -8;    // more than ten elements, or a count above 4294967295

CORVASH_API double standard_hill(char* formula, int32_t flags);

}  // extern "C"

// ---- UTF-8 helpers for the suite ------------------------------------------------------
namespace corvash {

namespace detail {
// CAS texts, database names and symbols are ASCII; any other byte (and a NUL inside the
// view) becomes U+FFFD, which none of the functions accepts.
inline std::u16string AsciiToUtf16(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    wide.push_back(byte != 0 && byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD');
  }
  return wide;
}
inline std::string Utf16AsciiToUtf8(const char16_t* text, int32_t length) {
  std::string narrow;
  for (int32_t i = 0; i < length; ++i) narrow.push_back(static_cast<char>(text[i] & 0x7F));
  return narrow;
}
}  // namespace detail

inline std::string CasToText(int32_t cas) {
  char16_t buffer[kCorvashCasTextSize];
  return detail::Utf16AsciiToUtf8(buffer, Cas2Str(cas, buffer, kCorvashCasTextSize));
}

inline int32_t TextToCas(std::string_view text) { return Str2Cas(detail::AsciiToUtf16(text).c_str()); }

inline bool IsCasCorrect(int32_t cas) { return bIsCasCorrect(cas) != 0; }

inline std::string OtherDatabasesText(int32_t bits) {
  char16_t buffer[kCorvashOtherDbsTextSize];
  return detail::Utf16AsciiToUtf8(buffer, GetOtherDbsString(bits, buffer, kCorvashOtherDbsTextSize));
}

inline bool IsElementSymbol(std::string_view text) { return FindElement(detail::AsciiToUtf16(text).c_str()) != 0; }

}  // namespace corvash
