/*
 * Turns the bytes of a profile into classified lines and back. Reading decodes the bytes to UTF-8,
 * notes their form, then splits at line feeds and classifies each piece; writing joins the stored
 * texts and line ends, encodes them and decodes each attempt again to see that the same text comes
 * back. Only a line's text and end reach the file, so code that changes a name or value must
 * rebuild the text too, as MakeEntry does.
 */
#include "platform/profile_lines.h"

#include <optional>

#include "platform/codepage.h"

namespace platform::profile_lines {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct DecodedText {
  std::string utf8;
  FileForm form;
};

DecodedText Decode(std::string_view bytes) {
  DecodedText decoded;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
    decoded.form.byteOrderMark = true;
  }
  if (IsValidUtf8(bytes)) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII after a byte-order mark counts as UTF-8, so that WriteProfileText does not try
    // Windows-1252 for it.
    decoded.form.encoding = ascii && !decoded.form.byteOrderMark ? FileForm::kAsciiOnly : FileForm::kUtf8;
    decoded.utf8 = std::string(bytes);
  } else {
    decoded.form.encoding = FileForm::kWindows1252;
    decoded.utf8 = Cp1252ToUtf8(bytes);
  }
  return decoded;
}

// The line end written after line `i`: its own, except that a line that is no longer the
// last needs a line feed.
std::string_view EndOf(const std::vector<Line>& lines, size_t i) {
  const std::string& end = lines[i].end;
  // A last line that ended in a lone "\r" gets "\r\n" in its place once another line follows, not
  // a second "\r".
  if (i + 1 == lines.size() || end.find('\n') != std::string::npos) return end;
  return "\r\n";
}

std::optional<std::string> Encode(std::string_view utf8, FileForm::Encoding encoding, bool byteOrderMark) {
  std::string bytes = byteOrderMark ? std::string(kByteOrderMark) : std::string();
  if (encoding == FileForm::kWindows1252) {
    auto narrow = Utf8ToCp1252(utf8);
    if (!narrow) return std::nullopt;
    bytes += *narrow;
  } else {
    bytes += utf8;
  }
  return bytes;
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

Line MakeEntry(std::string name, std::string value) {
  Line line;
  line.kind = Line::kEntry;
  // Built before the moves below, which leave `name` and `value` unspecified.
  line.text = name + "=" + value;
  line.name = std::move(name);
  line.value = std::move(value);
  line.hasValue = true;
  return line;
}

Line ParseLine(std::string_view raw) {
  Line line;
  line.text = std::string(raw);
  const std::string_view t = Trim(raw);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    // The name runs to the last "]"; a header without one is read as a key, as Windows does.
    if (const size_t close = t.rfind(']'); close != std::string_view::npos) {
      // "[a]b] x" names the section "a]b"; what follows the last "]" survives only in `text`.
      line.kind = Line::kSection;
      line.name = std::string(Trim(t.substr(1, close - 1)));
      return line;
    }
  }
  line.kind = Line::kEntry;
  const size_t eq = t.find('=');
  // Without "=", `eq` is npos and the whole trimmed line becomes the name; "a = b=c" splits at the
  // first "=" into "a" and "b=c".
  line.name = std::string(Trim(t.substr(0, eq)));
  if (eq != std::string_view::npos) {
    line.value = std::string(Trim(t.substr(eq + 1)));
    line.hasValue = true;
  }
  return line;
}

ProfileText ReadProfileText(std::string_view bytes) {
  DecodedText decoded = Decode(bytes);
  ProfileText text;
  text.form = decoded.form;
  const std::string_view content = decoded.utf8;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    const bool lineFeed = end != std::string_view::npos;
    if (!lineFeed) end = content.size();
    std::string_view raw = content.substr(pos, end - pos);
    const bool carriageReturn = !raw.empty() && raw.back() == '\r';
    if (carriageReturn) raw.remove_suffix(1);
    // After a last line without a line feed this passes the end and stops the loop; a file that
    // ends in "\n" gives no extra empty line.
    pos = end + 1;
    Line line = ParseLine(raw);
    line.end = std::string(carriageReturn ? "\r" : "") + (lineFeed ? "\n" : "");
    text.lines.push_back(std::move(line));
  }
  return text;
}

std::string WriteProfileText(const ProfileText& text) {
  std::string utf8;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    utf8 += text.lines[i].text;
    utf8 += EndOf(text.lines, i);
  }
  // The forms to try, the file's own first; the last one always reads back (after its
  // byte-order mark, valid UTF-8 is read as UTF-8).
  struct Choice {
    FileForm::Encoding encoding;
    bool byteOrderMark;
  };
  std::vector<Choice> choices;
  if (text.form.encoding != FileForm::kUtf8) choices.push_back({FileForm::kWindows1252, text.form.byteOrderMark});
  choices.push_back({FileForm::kUtf8, text.form.byteOrderMark});
  choices.push_back({FileForm::kUtf8, true});
  for (const Choice& choice : choices) {
    std::optional<std::string> bytes = Encode(utf8, choice.encoding, choice.byteOrderMark);
    // For example, the text "Ã©" becomes the Windows-1252 bytes C3 A9, which Decode reads as "é";
    // the texts differ, so the next form is tried.
    if (bytes && Decode(*bytes).utf8 == utf8) return std::move(*bytes);
  }
  return std::string(kByteOrderMark) + utf8;
}

}  // namespace platform::profile_lines
