#pragma once
// Line-by-line reading of spectrum text of any size, from a file or from bytes in memory,
// in UTF-8, Windows-1252 or UTF-16LE (with or without a byte-order mark). Lines come out as
// UTF-8 without their line end. A file is not read ahead beyond one buffer; lines are
// capped; every line's byte offset is known so that a reader can come back to an item
// later.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolvan32 {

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

class TextSource {
 public:
  // nullptr when the file cannot be opened (reason in `error`).
  static std::unique_ptr<TextSource> Open(const std::filesystem::path& file, std::string* error);
  // The same reading over `bytes` (a whole file's contents); offsets count from its start.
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
  uint64_t fileSize() const { return fileSize_; }  // of the file, or of the bytes in memory
  uint64_t position() const { return bufferStart_ + pos_; }  // offset of the next unread byte

 private:
  explicit TextSource(std::FILE* file);
  void DetectEncoding();       // from the first bytes: byte-order marks, else UTF-16LE by its zeros
  bool Fill();                 // moves unread bytes to the front and reads more; false at EOF
  bool NextRaw(std::string& raw, bool& truncated);
  bool NextRaw16(std::string& raw, bool& truncated);

  std::FILE* file_;            // null for bytes in memory, which buffer_ holds whole
  TextEncoding encoding_ = TextEncoding::kEightBit;
  std::vector<char> buffer_;
  size_t pos_ = 0;             // next unread byte in buffer_
  size_t end_ = 0;             // bytes valid in buffer_
  uint64_t bufferStart_ = 0;   // file offset of buffer_[0]
  uint64_t fileSize_ = 0;
  int64_t lineNumber_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  std::string raw_;
};

// Turns one line of an eight-bit file into UTF-8: valid UTF-8 stays, anything else is read
// as Windows-1252.
std::string EightBitLineToUtf8(std::string_view bytes);

}  // namespace tolvan32
