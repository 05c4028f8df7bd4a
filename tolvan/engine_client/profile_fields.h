#pragma once
// Reading and writing the option records' profile values, and the small text scanners
// their profile texts need.
//
// Integers outside a record's range are replaced by a fixed fallback (never clamped);
// flags are true for any nonzero value; reals are written as "%g" text and read back as
// the longest leading decimal number, without regard to the locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile.h"

int32_t ReadRangedInt(const platform::Profile& profile, std::string_view section, std::string_view key,
                      int32_t def, int32_t low, int32_t high, int32_t fallback);
bool ReadProfileFlag(const platform::Profile& profile, std::string_view section, std::string_view key, bool def);
double ReadProfileReal(const platform::Profile& profile, std::string_view section, std::string_view key,
                       std::string_view defText);

bool WriteProfileFlag(platform::Profile& profile, std::string_view section, std::string_view key, bool value);
bool WriteProfileReal(platform::Profile& profile, std::string_view section, std::string_view key, double value);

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
