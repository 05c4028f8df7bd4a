#include "common/formats/text_source.h"

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"

namespace tolvan32 {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool HasControlBytes(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 && c != '\t' && c != '\f' && c != '\v' && c != 0x1A) return true;
  return false;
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
  return zeroHigh * 10 >= units * 7 && zeroLow * 10 < units;
}

}  // namespace

std::string EightBitLineToUtf8(std::string_view bytes) {
  if (IsAscii(bytes) || platform::IsValidUtf8(bytes)) return std::string(bytes);
  return platform::Cp1252ToUtf8(bytes);
}

std::unique_ptr<TextSource> TextSource::Open(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = "is a folder, not a file";
    return nullptr;
  }
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<TextSource> source(new TextSource(f));
  source->fileSize_ = std::filesystem::file_size(file, ec);
  if (ec) source->fileSize_ = 0;
  source->Fill();
  source->DetectEncoding();
  return source;
}

std::unique_ptr<TextSource> TextSource::FromMemory(std::string bytes) {
  std::unique_ptr<TextSource> source(new TextSource(nullptr));
  source->buffer_.assign(bytes.begin(), bytes.end());
  source->end_ = source->buffer_.size();
  source->fileSize_ = source->end_;
  source->eof_ = true;
  source->DetectEncoding();
  return source;
}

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

TextSource::TextSource(std::FILE* file) : file_(file), buffer_(file ? kBufferSize : 0) {}

TextSource::~TextSource() {
  if (file_) std::fclose(file_);
}

bool TextSource::Fill() {
  if (eof_ || !file_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    bufferStart_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (got == 0) {
    if (std::ferror(file_)) failed_ = true;
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool TextSource::Seek(uint64_t offset, int64_t lineNumber) {
  if (offset >= bufferStart_ && offset <= bufferStart_ + end_) {
    pos_ = static_cast<size_t>(offset - bufferStart_);
  } else {
    if (!file_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
      failed_ = true;
      return false;
    }
    bufferStart_ = offset;
    pos_ = end_ = 0;
    eof_ = false;
  }
  lineNumber_ = lineNumber - 1;
  return true;
}

bool TextSource::NextRaw(std::string& raw, bool& truncated) {
  raw.clear();
  truncated = false;
  for (;;) {
    if (pos_ >= end_ && !Fill()) return !raw.empty() || truncated;
    const char* start = buffer_.data() + pos_;
    const size_t avail = end_ - pos_;
    const void* nl = std::memchr(start, '\n', avail);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : avail;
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
    if (end_ - pos_ < 2) {
      if (!Fill() || end_ - pos_ < 2) {
        pos_ = end_;  // an odd last byte is dropped
        return any;
      }
    }
    any = true;
    const auto lo = static_cast<unsigned char>(buffer_[pos_]);
    const auto hi = static_cast<unsigned char>(buffer_[pos_ + 1]);
    pos_ += 2;
    const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == u'\n') break;
    if (out.size() >= kMaxLineBytes) {
      truncated = true;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      pendingHigh = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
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
  line.offset = position();
  bool ok;
  if (encoding_ == TextEncoding::kUtf16Le) {
    ok = NextRaw16(line.text, line.truncated);
  } else {
    ok = NextRaw(raw_, line.truncated);
    if (ok) {
      if (IsAscii(raw_)) line.text.swap(raw_);
      else line.text = EightBitLineToUtf8(raw_);
    }
  }
  if (!ok) return false;
  line.number = ++lineNumber_;
  line.binary = HasControlBytes(line.text);
  return true;
}

}  // namespace tolvan32
