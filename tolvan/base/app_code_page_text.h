#pragma once
// Texts in the configured code page of Tolvan's files (AppCodePage, Windows-1252 here). A
// text that Windows-1252 can hold is written in it; one that it cannot hold (a name with a
// Greek letter) is written whole instead: the three bytes EF BB BF, then its UTF-8. In
// Windows-1252 those bytes read "ï»¿", which no text of an older file begins with before
// valid UTF-8, so files written before in Windows-1252 alone read as they did.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvan {

// The bytes a file holds for `utf8`, at most `maxBytes` of them (at least 3); a cut never
// splits a character of a marked text. A text that is not valid UTF-8 is written in
// Windows-1252 with '?' for what that cannot hold.
std::string AppCodePageBytes(std::string_view utf8, size_t maxBytes);

// The text of such bytes, as UTF-8: marked UTF-8 without its mark, anything else read as
// Windows-1252.
std::string AppCodePageText(std::string_view bytes);

// The bytes for `utf8` always marked, at most `maxBytes` (at least 3): for a text whose
// Windows-1252 bytes would be read otherwise. Reads back with AppCodePageText.
std::string MarkedUtf8Bytes(std::string_view utf8, size_t maxBytes);

// Whether AppCodePageText reads `bytes` as marked UTF-8.
bool IsMarkedUtf8(std::string_view bytes);

}  // namespace tolvan
