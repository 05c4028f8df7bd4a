/*
 * Turns a file or a block of bytes into numbered UTF-8 lines. Begin looks at the first bytes to
 * refuse other packings, put a gzip layer in between if needed and settle the encoding; from then
 * on Next takes lines out of one buffer, which Fill tops up. The methods share one rule:
 * buffer_[i] is the byte at text offset bufferStart_ + i, with pos_ to end_ still unread. Offsets
 * given out with lines rest on that rule, and Seek uses them to return to a line.
 */
#include "common/formats/text_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/formats/gzip_input.h"
#include "platform/codepage.h"

namespace formats {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kSignatureBytes = 8;      // enough for every signature looked for
constexpr size_t kBinaryCheckBytes = 4096;  // of the first line

// A CR counts as a control byte here: the one in a CR LF line end is taken off before lines are
// scanned, so one that is left stands inside the line.
bool IsControlByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\f' && c != '\v' && c != 0x1A; }

// What a line's bytes hold, found in one pass eight bytes at a time (every line of a file
// passes through here): bytes of 0x80 and up (the line is not ASCII), control bytes.
struct LineBytes {
  bool ascii;
  bool control;
};

// All bytes are OR-ed into `high`, so a single test at the end tells whether one was 0x80 or
// above. The subtraction picks out words worth a closer look: a tab gives 0x09 - 0x20 = 0xE9 with
// the high bit set, and IsControlByte then lets it pass. Once a control byte is found, further
// words only add to `high`.
LineBytes ScanLine(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
  uint64_t high = 0;
  bool control = false;
  const auto scan = [&](uint64_t word, const char* bytes) {
    high |= word;
    // A byte below 0x20 sets its high bit here (bytes above it may too): then each byte is
    // looked at, as only some control bytes count.
    if (control || ((word - kOnes * 0x20) & ~word & kHighBits) == 0) return;
    for (int i = 0; i < 8; ++i) control = control || IsControlByte(static_cast<unsigned char>(bytes[i]));
  };
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    scan(word, p);
  }
  // For 11 bytes the loop takes 0 to 7 and this step reads 3 to 10, which stays inside the string.
  // Shorter lines have no eight bytes to read and go through the padded copy.
  if (n > 0 && s.size() >= 8) {
    // The last eight bytes: those looked at already count the same again.
    const char* last = s.data() + s.size() - 8;
    uint64_t word;
    std::memcpy(&word, last, 8);
    scan(word, last);
  } else if (n > 0) {
    char tail[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // blanks: neither high nor control
    std::memcpy(tail, p, n);
    uint64_t word;
    std::memcpy(&word, tail, 8);
    scan(word, tail);
  }
  return {(high & kHighBits) == 0, control};
}

// UTF-16LE text without a byte-order mark shows as zero high bytes in most units: text of
// spectrum files is mostly ASCII.
bool LooksLikeUtf16Le(const char* data, size_t size) {
  size_t units = size / 2;
  if (units < 2) return false;
  size_t zeroHigh = 0, zeroLow = 0;
  for (size_t i = 0; i < units; ++i) {
    if (data[2 * i + 1] == 0) ++zeroHigh;
    if (data[2 * i] == 0) ++zeroLow;
  }
  // At least 70% of the high bytes must be zero and fewer than 10% of the low bytes. With 10
  // units, 7 zero high bytes and no zero low byte pass, but one zero low byte (10 < 10) fails. The
  // second condition keeps out data that is mostly zeros.
  return zeroHigh * 10 >= units * 7 && zeroLow * 10 < units;
}

// Packings other than gzip, by their signatures: the reader does not unpack them, so it
// says what they are instead of reading their bytes as text.
const char* OtherPacking(std::string_view head) {
  const auto starts = [&](std::string_view signature) { return head.substr(0, signature.size()) == signature; };
  if (starts("PK\x03\x04")) return "a zip archive";
  // "BZh" alone could begin an ordinary text line, so the digit from 1 to 9 that follows it in
  // bzip2 data is required as well.
  if (starts("BZh")) return head.size() >= 4 && head[3] >= '1' && head[3] <= '9' ? "bzip2-compressed data" : nullptr;
  // The length is given because the signature ends in a NUL, which would otherwise be cut off. The
  // literal is split so that the 7 is not read as part of the hex escape.
  if (starts(std::string_view("\xFD" "7zXZ\0", 6))) return "xz-compressed data";
  if (starts("\x28\xB5\x2F\xFD")) return "zstd-compressed data";
  if (starts("7z\xBC\xAF\x27\x1C")) return "a 7-Zip archive";
  return nullptr;
}

}  // namespace

// Meant for a line with one of the two marks set: anything not truncated is reported as binary,
// and a line with both is reported as too long.
std::string LineFault(const TextLine& line) {
  const std::string at = "line " + std::to_string(line.number);
  if (line.truncated) return at + " is longer than " + std::to_string(kMaxLineBytes / 1024) + " KiB";
  return at + " holds binary data";
}

// The choice is made for each line by itself, so one file may mix both encodings. A lone byte 0xE9
// is not valid UTF-8 and becomes é, the two bytes C3 A9.
std::string EightBitLineToUtf8(std::string_view bytes) {
  if (platform::IsAscii(bytes) || platform::IsValidUtf8(bytes)) return std::string(bytes);
  return platform::Cp1252ToUtf8(bytes);
}

std::unique_ptr<TextSource> TextSource::Open(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  // Checked first because opening a folder for reading can succeed on POSIX systems and fail only
  // at the first read.
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = "is a folder, not a file";
    return nullptr;
  }
  std::FILE* f = std::fopen(file.c_str(), "rbe");
  if (f == nullptr) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  // From here on the source owns `f`, and its destructor closes it on each return below.
  std::unique_ptr<TextSource> source(new TextSource(f));
  source->fileSize_ = std::filesystem::file_size(file, ec);
  if (ec) source->fileSize_ = 0;
  char head[kSignatureBytes];
  const size_t n = std::fread(head, 1, sizeof head, f);
  // The signature bytes belong to the text too, or to the gzip stream, so reading has to start
  // again at the beginning.
  std::rewind(f);
  if (!source->Begin(std::string_view(head, n), {})) {
    if (error) *error = source->failure_;
    return nullptr;
  }
  return source;
}

std::unique_ptr<TextSource> TextSource::FromMemory(std::string bytes) {
  std::unique_ptr<TextSource> source(new TextSource(nullptr));
  source->fileSize_ = bytes.size();
  // The head is copied before `bytes` is moved from; Begin still looks at it while it takes the
  // bytes over.
  const std::string head = bytes.substr(0, kSignatureBytes);
  // The result is not needed: after a refusal the source is still returned, without lines and with
  // failure() set.
  source->Begin(head, std::move(bytes));
  return source;
}

bool TextSource::Begin(std::string_view firstBytes, std::string memoryBytes) {
  if (const char* kind = OtherPacking(firstBytes)) {
    Fail(std::string(kind) + ", not spectrum text: unpack it first (gzip files are read as they are)");
    eof_ = true;
    return false;
  }
  if (GzipInput::Recognise(firstBytes)) {
    // The gzip layer reads from the same FILE or takes over the bytes. A source over memory starts
    // with an empty buffer, hence the resize before the first Fill.
    gzip_ = file_ ? std::make_unique<GzipInput>(file_) : std::make_unique<GzipInput>(std::move(memoryBytes));
    buffer_.resize(kBufferSize);
    Fill();
  } else if (file_) {
    Fill();
  } else {
    buffer_.assign(memoryBytes.begin(), memoryBytes.end());
    end_ = buffer_.size();
    eof_ = true;
  }
  // An empty file is no failure: Fill meets the end without an error, and the source simply has no
  // lines. Gzip data that breaks off after some text also passes here, and the failure shows up
  // later when Fill reaches it.
  if (failed_ && end_ == 0) return false;  // nothing unpacked at all
  DetectEncoding();
  if (LooksBinary()) {
    Fail("binary data, not spectrum text");
    pos_ = end_ = 0;
    eof_ = true;
    return false;
  }
  return true;
}

// A byte-order mark is skipped by moving pos_, so the first line's offset is 2 or 3 and not 0. The
// UTF-8 mark leaves the encoding at eight-bit, where valid UTF-8 is kept as it is.
void TextSource::DetectEncoding() {
  const char* d = buffer_.data();
  const size_t n = end_;
  if (n >= 2 && static_cast<unsigned char>(d[0]) == 0xFF && static_cast<unsigned char>(d[1]) == 0xFE) {
    encoding_ = TextEncoding::kUtf16Le;
    pos_ = 2;
  } else if (n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0) {
    pos_ = 3;
  } else if (LooksLikeUtf16Le(d, std::min<size_t>(n, 4096))) {
    encoding_ = TextEncoding::kUtf16Le;
  }
}

// Needs the encoding settled first, since the zero bytes of UTF-16 text would count as binary.
// Just the first line is judged, up to 4096 bytes; control bytes in later lines mark those lines
// and do not refuse the source.
bool TextSource::LooksBinary() const {
  if (encoding_ != TextEncoding::kEightBit) return false;
  const size_t stop = std::min(end_, pos_ + kBinaryCheckBytes);
  for (size_t i = pos_; i < stop && buffer_[i] != '\n'; ++i) {
    const auto c = static_cast<unsigned char>(buffer_[i]);
    if (c < 0x20 && c != '\r' && c != '\t' && c != '\f' && c != '\v' && c != 0x1A) return true;
  }
  return false;
}

void TextSource::Fail(std::string why) {
  failed_ = true;
  failure_ = std::move(why);
}

uint64_t TextSource::filePosition() const { return gzip_ ? gzip_->compressedPosition() : position(); }

TextSource::TextSource(std::FILE* file) : file_(file), buffer_(file ? kBufferSize : 0) {}

TextSource::~TextSource() {
  gzip_.reset();  // reads file_ until here
  if (file_) std::fclose(file_);
}

// Moving the unread bytes to the front lowers pos_ by as much as it raises bufferStart_, so
// position() stays the same. Callers come here with at most one unread byte, which leaves room to
// read into; a full buffer would make a read of 0 bytes look like the end.
bool TextSource::Fill() {
  if (eof_ || (!file_ && !gzip_)) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    bufferStart_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  char* into = buffer_.data() + end_;
  const size_t room = buffer_.size() - end_;
  const size_t got = gzip_ ? gzip_->Read(into, room) : std::fread(into, 1, room, file_);
  if (got == 0) {
    if (gzip_ && gzip_->failed()) Fail(gzip_->failure());
    else if (!gzip_ && std::ferror(file_)) Fail(std::string("read error: ") + std::strerror(errno));
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool TextSource::Seek(uint64_t offset, int64_t lineNumber) {
  // The end of the buffer is included: pos_ then equals end_, and the next read goes on from
  // there. Plain bytes in memory are held whole, so every offset inside them is served here.
  if (offset >= bufferStart_ && offset <= bufferStart_ + end_) {
    pos_ = static_cast<size_t>(offset - bufferStart_);
  } else {
    if (gzip_) {
      if (!gzip_->SeekTo(offset)) {
        Fail(gzip_->failed() ? gzip_->failure() : "the text ends before offset " + std::to_string(offset));
        return false;
      }
    } else if (!file_ || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
      Fail("cannot seek to offset " + std::to_string(offset));
      return false;
    }
    bufferStart_ = offset;
    pos_ = end_ = 0;
    // Without this, Fill would refuse to read after a seek back from the end of the file.
    eof_ = false;
  }
  // Next adds one before it hands out a number, so the line at `offset` gets exactly `lineNumber`.
  lineNumber_ = lineNumber - 1;
  return true;
}

bool TextSource::NextRaw(std::string& raw, bool& truncated) {
  raw.clear();
  truncated = false;
  for (;;) {
    // A last line without a newline is still returned; false means that nothing was left to read.
    if (pos_ >= end_ && !Fill()) return !raw.empty() || truncated;
    const char* start = buffer_.data() + pos_;
    const size_t avail = end_ - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : avail;
    // This cannot wrap below zero, as no more than `room` is ever appended. A line of 300 KiB
    // keeps its first 262144 bytes and is marked truncated, while one of exactly 262144 is kept
    // whole. pos_ moves past the dropped bytes too, so the next line starts at the right offset.
    const size_t room = kMaxLineBytes - raw.size();
    if (take > room) truncated = true;
    raw.append(start, std::min(take, room));
    pos_ += take;
    if (nl) {
      ++pos_;
      break;
    }
  }
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  return true;
}

bool TextSource::NextRaw16(std::string& out, bool& truncated) {
  out.clear();
  truncated = false;
  bool any = false;
  char16_t pendingHigh = 0;
  for (;;) {
    // A unit may be split between two reads: its first byte stays unread, and Fill moves it to the
    // front and puts the second one behind it.
    if (end_ - pos_ < 2) {
      if (!Fill() || end_ - pos_ < 2) {
        pos_ = end_;  // an odd last byte is dropped
        return any;
      }
    }
    // Set before the newline test, so that an empty line counts as a line and not as the end.
    any = true;
    const auto lo = static_cast<unsigned char>(buffer_[pos_]);
    const auto hi = static_cast<unsigned char>(buffer_[pos_ + 1]);
    pos_ += 2;
    const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == u'\n') break;
    // The cap is measured in UTF-8 bytes already written, not in units read. Units past it are
    // still consumed up to the newline, so that the next line begins in the right place.
    if (out.size() >= kMaxLineBytes) {
      truncated = true;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      pendingHigh = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low half with no high
      // half before it becomes the replacement character U+FFFD.
      if (pendingHigh) platform::AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
      else platform::AppendUtf8(out, 0xFFFD);
      pendingHigh = 0;
      continue;
    }
    if (pendingHigh) platform::AppendUtf8(out, 0xFFFD);
    pendingHigh = 0;
    platform::AppendUtf8(out, unit);
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

bool TextSource::Next(TextLine& line) {
  // Taken before reading, because position() moves on with the line; this is the value Seek
  // expects back.
  line.offset = position();
  bool ok;
  if (encoding_ == TextEncoding::kUtf16Le) {
    ok = NextRaw16(line.text, line.truncated);
  } else {
    ok = NextRaw(raw_, line.truncated);
    if (ok) {
      const LineBytes bytes = ScanLine(raw_);
      // Swapping avoids a copy for ASCII lines and hands the old text's storage to raw_, which
      // NextRaw clears before it uses it.
      if (bytes.ascii) line.text.swap(raw_);
      else line.text = EightBitLineToUtf8(raw_);
      // The UTF-8 form changes only bytes of 0x80 and up, into bytes of 0x80 and up.
      line.binary = bytes.control;
    }
  }
  if (!ok) return false;
  line.number = ++lineNumber_;
  // UTF-16 lines are scanned after conversion, since in the raw units the zero high bytes of plain
  // ASCII text would all count as control bytes.
  if (encoding_ == TextEncoding::kUtf16Le) line.binary = ScanLine(line.text).control;
  return true;
}

}  // namespace formats
