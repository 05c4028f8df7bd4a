#pragma once
// Small text readers and writers of the option records: integers the way a scanf format
// reads them, line-break conversions, and single wide characters (kind letters,
// comparisons) in UTF-8 and Windows-1252. Leading numbers and "%g" reals are in
// tolvan/shell/number_text.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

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

}  // namespace tolvan
