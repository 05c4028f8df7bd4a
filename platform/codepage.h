#pragma once
// Windows-1252, the narrow code page of files, win.ini and the search engine.
// Text inside the suite is UTF-8; these functions convert at the boundary.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one code point. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 to Windows-1252; nullopt when the text is not valid UTF-8 or holds a
// character that Windows-1252 cannot represent.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// As Utf8ToCp1252, but every character that cannot be represented (and every
// invalid UTF-8 sequence) becomes `replacement`.
std::string Utf8ToCp1252Lossy(std::string_view utf8, char replacement = '?');

bool IsRepresentableInCp1252(std::string_view utf8);
// Every byte below 0x80: the same text in UTF-8 and Windows-1252.
bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);

// Decodes the UTF-8 sequence at text[i] and advances i past it. An invalid sequence
// (overlong forms, surrogates and values above U+10FFFF included) gives -1 and advances
// i by one byte, so a loop over a text always ends.
long DecodeUtf8At(std::string_view text, size_t& i);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// sequence, for texts cut to a fixed field: a character that does not fit whole is left out.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);
// What a fixed text field of `maxBytes` bytes keeps of `text`: the cut of CutUtf8 without the
// ASCII white space it would end in. Readers trim the blanks around a field, so a field that
// kept them would read back shorter than it was written.
std::string_view CutUtf8Field(std::string_view text, size_t maxBytes);

// Compares two UTF-8 names without regard to the case of the letters Windows-1252 holds
// (A-Z, the accented Latin-1 letters, Š, Œ, Ž, Ÿ), as names in profiles and file names
// that other programs write are compared.
bool EqualNoCase(std::string_view a, std::string_view b);

// The text with those letters in lower case (other characters and invalid bytes unchanged).
std::string LowerCaseNoCase(std::string_view utf8);

// Orders two UTF-8 names by their code points with those letters folded to lower case
// (so "Alpha" < "beta" and "_x" < "a"); negative, 0 or positive. Invalid bytes compare as
// their byte values.
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace platform
