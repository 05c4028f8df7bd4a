#pragma once
// Small text readers and writers of the option records: numbers the way the profile and
// scanf formats read them, line-break conversions, and single wide characters (kind
// letters, comparisons) in UTF-8 and Windows-1252.

#include <cstdint>
#include <string>
#include <string_view>

// "%g" in the C locale: 1.6 -> "1.6", 0 -> "0", 1e-7 -> "1e-07".
std::string FormatRealG(double value);
// The longest leading decimal number (leading blanks skipped, optional sign, fraction and
// exponent); 0 when the text does not start with one.
double ParseLeadingReal(std::string_view text);
// The leading decimal integer the way atoi reads it (blanks, sign, digits up to the first
// other character; 0 when there are none), saturated to the 32-bit range.
int32_t ParseLeadingInt(std::string_view text);

// Reads one decimal integer at `pos` after skipping blanks, as the "%d" of a scanf format
// does; false when no digit is there or the value does not fit 32 bits.
bool ScanInt(std::string_view text, size_t& pos, int32_t& value);

// Line breaks ("\r\n" or "\n") become `separator`, and back ("\n").
std::string LineBreaksTo(std::string_view text, std::string_view separator);
std::string ToLineBreaks(std::string_view text, std::string_view separator);

// A UTF-16 unit (a kind letter or comparison character) appended as UTF-8; surrogate
// halves, which cannot stand alone, become "?".
void AppendUtf16Unit(std::string& out, char16_t unit);
// The single character of `text` as a UTF-16 unit, 0 when it is not one BMP character.
char16_t FirstUtf16Unit(std::string_view text, size_t& length);
// A UTF-16 unit as one Windows-1252 byte for the engine ("?" when it has none).
char Utf16UnitToCp1252(char16_t unit);
