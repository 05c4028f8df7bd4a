#pragma once
// The lines of a profile file and the form its bytes take (internal to platform/profile):
// reading classifies each line and notes the file's encoding, byte-order mark and line
// ends; writing puts the lines back in that same form, so that changing one key leaves
// the bytes and values of every other line as they were.

#include <string>
#include <string_view>
#include <vector>

namespace platform::profile_lines {

// One line of the file, classified. Texts are UTF-8 without the line end.
struct Line {
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string text;
  std::string name;       // section or key name, trimmed
  std::string value;      // entry value, trimmed
  bool hasValue = false;  // the entry line holds "="
  // The bytes that ended the line in the file: "\r\n", "\n", or for a last line without
  // a line feed "" or "\r". Lines made here end with "\r\n".
  std::string end = "\r\n";
};

// How the file held its text. A file that is valid UTF-8 and holds a byte above 0x7F (or
// starts with a byte-order mark) is UTF-8; one that is not valid UTF-8 is Windows-1252;
// a file of ASCII bytes only could be either, and takes today's rule for new files.
struct FileForm {
  enum Encoding { kAsciiOnly, kUtf8, kWindows1252 } encoding = kAsciiOnly;
  bool byteOrderMark = false;
};

struct ProfileText {
  std::vector<Line> lines;
  FileForm form;
};

bool IsBlank(char c);
std::string_view Trim(std::string_view s);
std::string_view TrimRight(std::string_view s);

Line ParseLine(std::string_view raw);
// A key line "name=value", ending with "\r\n".
Line MakeEntry(std::string name, std::string value);

// The lines of a file's bytes, and the form they were in.
ProfileText ReadProfileText(std::string_view bytes);

// The bytes of `text`: in the form it was read in, as long as those bytes read back as the
// same lines. A Windows-1252 or ASCII file stays Windows-1252 unless some text cannot be
// held there, or its Windows-1252 bytes would read as other UTF-8 text (a file without a
// byte of an invalid UTF-8 sequence is read as UTF-8); it is then written as UTF-8. A
// UTF-8 file stays UTF-8; a byte-order mark is kept, and added only where the first line
// itself begins with U+FEFF. The lines must be valid UTF-8.
std::string WriteProfileText(const ProfileText& text);

}  // namespace platform::profile_lines
