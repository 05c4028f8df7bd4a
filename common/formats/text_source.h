#pragma once
// Line-by-line reading of spectrum text of any size, from a file or from bytes in memory,
// in UTF-8, Windows-1252 or UTF-16LE (with or without a byte-order mark), plain or
// gzip-compressed (recognised from the first bytes, whatever the file's name). Lines come
// out as UTF-8 without their line end. A file is not read ahead beyond one buffer; lines
// are capped; every line's byte offset in the text is known so that a reader can come back
// to an item later. A source that is no text at all (binary data, another compression) is
// refused at the start with what it is.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

enum class TextEncoding { kEightBit, kUtf16Le };

// Longest line kept; the rest of a longer line is skipped and the line is marked truncated.
inline constexpr size_t kMaxLineBytes = 256 * 1024;

struct TextLine {
  std::string text;            // UTF-8, no CR/LF
  uint64_t offset = 0;         // byte offset of the line's first byte in the file
  int64_t number = 0;          // 1-based line number (counted from the last seek)
  bool truncated = false;      // longer than kMaxLineBytes
  bool binary = false;         // held NUL bytes or other control characters
};

class GzipInput;

class TextSource {
 public:
  // nullptr when the file cannot be opened or is no text (reason in `error`: "binary
  // data, not spectrum text", "gzip data that does not unpack: ...").
  static std::unique_ptr<TextSource> Open(const std::filesystem::path& file, std::string* error);
  // The same reading over `bytes` (a whole file's contents); offsets count from the start
  // of the text. Bytes that are no text give a source without lines whose failure() says
  // what they are.
  static std::unique_ptr<TextSource> FromMemory(std::string bytes);
  ~TextSource();
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  // The next line; false at the end of the file or on a read error (see failed()).
  bool Next(TextLine& line);
  // Continues reading at `offset` (a line start returned earlier), numbering lines from
  // `lineNumber`.
  bool Seek(uint64_t offset, int64_t lineNumber);

  TextEncoding encoding() const { return encoding_; }
  bool failed() const { return failed_; }
  // Why reading stopped before the end ("read error", "gzip data that does not unpack
  // after ..."); empty unless failed().
  const std::string& failure() const { return failure_; }
  bool compressed() const { return gzip_ != nullptr; }
  uint64_t fileSize() const { return fileSize_; }  // of the file, or of the bytes in memory
  uint64_t position() const { return bufferStart_ + pos_; }  // text offset of the next unread byte
  // How far into the file (its compressed bytes, for gzip) reading has come: progress
  // against fileSize().
  uint64_t filePosition() const;

 private:
  explicit TextSource(std::FILE* file);
  // Starts reading: the gzip layer when the first bytes ask for it, the first buffer, the
  // encoding. False with `failure_` set when the source is no text.
  bool Begin(std::string_view firstBytes, std::string memoryBytes);
  void DetectEncoding();       // from the first bytes: byte-order marks, else UTF-16LE by its zeros
  bool LooksBinary() const;    // the first line holds bytes no text file has
  void Fail(std::string why);
  bool Fill();                 // moves unread bytes to the front and reads more; false at EOF
  bool NextRaw(std::string& raw, bool& truncated);
  bool NextRaw16(std::string& raw, bool& truncated);

  std::FILE* file_;            // null for bytes in memory, which buffer_ holds whole unless compressed
  std::unique_ptr<GzipInput> gzip_;  // the text inside gzip data, over file_ or bytes in memory
  TextEncoding encoding_ = TextEncoding::kEightBit;
  std::vector<char> buffer_;
  size_t pos_ = 0;             // next unread byte in buffer_
  size_t end_ = 0;             // bytes valid in buffer_
  uint64_t bufferStart_ = 0;   // file offset of buffer_[0]
  uint64_t fileSize_ = 0;
  int64_t lineNumber_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  std::string failure_;
  std::string raw_;
};

// What is wrong with a line a reader cannot take: "line 12 holds binary data", "line 12 is
// longer than 256 KiB".
std::string LineFault(const TextLine& line);

// Turns one line of an eight-bit file into UTF-8: valid UTF-8 stays, anything else is read
// as Windows-1252.
std::string EightBitLineToUtf8(std::string_view bytes);

}  // namespace formats
