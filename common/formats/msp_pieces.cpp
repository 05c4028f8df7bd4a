/*
 * Cuts a plain text file into consecutive byte ranges whose inner borders fall on name lines, each
 * handed out with the line count reached before it. Next finds the end of a range through the
 * TextSource, then reads the same bytes through a second descriptor to count their newlines.
 * Position and line count carry over between calls.
 */
#include "common/formats/msp_pieces.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/formats/msp_reader.h"
#include "common/formats/text_source.h"

namespace formats {
namespace {

constexpr size_t kCountBlockBytes = size_t{1} << 20;

}  // namespace

std::unique_ptr<MspPieces> MspPieces::Open(const std::filesystem::path& file, std::string* error) {
  auto source = TextSource::Open(file, error);
  if (!source) return nullptr;
  // Pieces are offsets into the stored bytes, which unpacked or converted text would not match.
  if (source->compressed() || source->encoding() != TextEncoding::kEightBit) {
    if (error) *error = "not plain eight-bit text";
    return nullptr;
  }
  std::unique_ptr<MspPieces> pieces(new MspPieces);
  pieces->fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (pieces->fd_ < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  pieces->from_ = source->position();  // after a byte-order mark
  pieces->size_ = source->fileSize();
  pieces->source_ = std::move(source);
  return pieces;
}

MspPieces::~MspPieces() {
  if (fd_ >= 0) ::close(fd_);
}

bool MspPieces::Next(uint64_t bytes, Piece* out) {
  if (failed() || from_ >= size_) return false;
  uint64_t end = size_;
  bytes = std::max<uint64_t>(bytes, 1);
  // A rest of up to one and a half pieces is taken whole, which avoids a tiny last piece. With 100
  // bytes asked and 240 in the file, a first cut at 110 leaves 130 as the final piece.
  if (from_ + bytes + bytes / 2 < size_ && !NameLineAfter(from_ + bytes, &end)) return false;
  *out = Piece{from_, end, line_};
  return CountLinesTo(end);
}

bool MspPieces::NameLineAfter(uint64_t from, uint64_t* at) {
  // The line `from` falls in may be seen from its middle: it is passed over.
  if (!source_->Seek(from, 1)) {
    failure_ = source_->failure();
    return false;
  }
  TextLine line;
  if (source_->Next(line)) {
    // Binary or truncated lines never become a border.
    while (source_->Next(line)) {
      if (!line.binary && !line.truncated && IsMspNameLine(line.text)) {
        *at = line.offset;
        return true;
      }
    }
  }
  if (source_->failed()) {
    failure_ = source_->failure();
    return false;
  }
  *at = size_;
  return true;
}

bool MspPieces::CountLinesTo(uint64_t to) {
  block_.resize(kCountBlockBytes);
  while (from_ < to) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(to - from_, block_.size()));
    const ssize_t got = ::pread(fd_, block_.data(), want, static_cast<off_t>(from_));
    // An interrupted read is repeated from the same offset.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure_ = std::string("read error: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {  // the file ended early: the readers see the same end
      from_ = to;
      break;
    }
    line_ += std::count(block_.data(), block_.data() + got, '\n');
    from_ += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace formats
