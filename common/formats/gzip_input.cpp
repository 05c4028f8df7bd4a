#include "common/formats/gzip_input.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace formats {
namespace {

constexpr size_t kInputBufferSize = 256 * 1024;
constexpr size_t kSkipBufferSize = 64 * 1024;
constexpr int kGzipOnly = 16 + MAX_WBITS;  // inflate reads gzip headers and trailers, nothing else

uInt ChunkSize(uint64_t bytes) { return static_cast<uInt>(std::min<uint64_t>(bytes, UINT_MAX)); }

}  // namespace

struct GzipInput::Stream {
  z_stream z{};
  bool live = false;  // initialised (inflateEnd owed)
  ~Stream() {
    if (live) inflateEnd(&z);
  }
};

// The unpacker's whole state at one text offset, with the compressed offset it reads on from.
struct GzipInput::RestartPoint {
  uint64_t text = 0;
  uint64_t compressed = 0;
  z_stream state{};
  bool live = false;
  ~RestartPoint() {
    if (live) inflateEnd(&state);
  }
};

bool GzipInput::Recognise(std::string_view firstBytes) {
  return firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1F &&
         static_cast<unsigned char>(firstBytes[1]) == 0x8B;
}

GzipInput::GzipInput(std::FILE* file) : file_(file), input_(kInputBufferSize), stream_(std::make_unique<Stream>()) {
  Start();
}

GzipInput::GzipInput(std::string bytes) : memory_(std::move(bytes)), stream_(std::make_unique<Stream>()) { Start(); }

GzipInput::~GzipInput() = default;

void GzipInput::Start() {
  z_stream& z = stream_->z;
  if (stream_->live) inflateEnd(&z);
  z = z_stream{};
  stream_->live = inflateInit2(&z, kGzipOnly) == Z_OK;
  if (file_) {
    std::rewind(file_);
    inputStart_ = 0;
    z.next_in = input_.data();
    z.avail_in = 0;
  } else {
    z.next_in = reinterpret_cast<Bytef*>(memory_.data());
    z.avail_in = ChunkSize(memory_.size());
  }
  textPosition_ = 0;
  inMember_ = true;
  ended_ = false;
  failed_ = false;
  failure_.clear();
  if (!stream_->live) Fail("out of memory");
}

uint64_t GzipInput::compressedPosition() const {
  const z_stream& z = stream_->z;
  if (file_) return inputStart_ + static_cast<uint64_t>(z.next_in - input_.data());
  return static_cast<uint64_t>(reinterpret_cast<const char*>(z.next_in) - memory_.data());
}

bool GzipInput::RefillInput() {
  z_stream& z = stream_->z;
  if (!file_) {
    const uint64_t end = compressedPosition() + z.avail_in;
    if (end >= memory_.size()) return false;
    z.avail_in = ChunkSize(memory_.size() - compressedPosition());
    return true;
  }
  // Bytes not taken yet move to the front (a member's first bytes may straddle two reads).
  const size_t kept = z.avail_in;
  const size_t taken = static_cast<size_t>(z.next_in - input_.data());
  if (kept > 0 && taken > 0) std::memmove(input_.data(), z.next_in, kept);
  inputStart_ += taken;
  const size_t got = std::fread(input_.data() + kept, 1, input_.size() - kept, file_);
  z.next_in = input_.data();
  z.avail_in = static_cast<uInt>(kept + got);
  if (got == 0 && std::ferror(file_)) Fail(std::string("read error: ") + std::strerror(errno));
  return got > 0;
}

bool GzipInput::AtAnotherMember() {
  z_stream& z = stream_->z;
  while (z.avail_in < 2 && RefillInput()) {
  }
  if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) return false;
  return inflateReset(&z) == Z_OK;
}

void GzipInput::Fail(const std::string& why) {
  failed_ = true;
  failure_ = "gzip data that does not unpack";
  if (textPosition_ > 0) failure_ += " after " + std::to_string(textPosition_) + " bytes of text";
  failure_ += ": " + why;
}

size_t GzipInput::Read(char* out, size_t size) {
  z_stream& z = stream_->z;
  size_t produced = 0;
  while (produced < size && !failed_ && !ended_) {
    if (!inMember_) {
      if (!AtAnotherMember()) {
        ended_ = true;
        break;
      }
      inMember_ = true;
    }
    // Without input inflate may still have text to give (a copy it is in the middle of).
    const bool inputLeft = z.avail_in > 0 || RefillInput();
    if (failed_) break;
    z.next_out = reinterpret_cast<Bytef*>(out + produced);
    z.avail_out = ChunkSize(size - produced);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t made = static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - (out + produced));
    produced += made;
    textPosition_ += made;
    if (rc == Z_STREAM_END) inMember_ = false;
    else if (rc == Z_BUF_ERROR && !inputLeft) Fail("the compressed data ends early");
    else if (rc == Z_BUF_ERROR && z.avail_in > 0) Fail("the unpacker made no progress");
    else if (rc != Z_OK && rc != Z_BUF_ERROR)
      Fail(rc == Z_MEM_ERROR ? "out of memory" : z.msg ? z.msg : "error " + std::to_string(rc));
  }
  const uint64_t due = restartPoints_.empty() ? restartSpacing_ : restartPoints_.back()->text + restartSpacing_;
  if (inMember_ && !failed_ && !ended_ && textPosition_ >= due) KeepRestartPoint();
  return produced;
}

void GzipInput::KeepRestartPoint() {
  auto point = std::make_unique<RestartPoint>();
  if (inflateCopy(&point->state, &stream_->z) != Z_OK) return;  // no memory: seeks just unpack further
  point->live = true;
  point->text = textPosition_;
  point->compressed = compressedPosition();
  if (restartPoints_.size() >= kMaxRestartPoints) {
    // Every other point goes and the rest stand twice as far apart: memory stays bounded.
    size_t kept = 0;
    for (size_t i = 1; i < restartPoints_.size(); i += 2) restartPoints_[kept++] = std::move(restartPoints_[i]);
    restartPoints_.resize(kept);
    restartSpacing_ *= 2;
  }
  restartPoints_.push_back(std::move(point));
}

void GzipInput::RestoreFrom(const RestartPoint& point) {
  z_stream& z = stream_->z;
  if (stream_->live) inflateEnd(&z);
  stream_->live = inflateCopy(&z, const_cast<z_stream*>(&point.state)) == Z_OK;
  textPosition_ = point.text;
  inMember_ = true;
  ended_ = false;
  failed_ = false;
  failure_.clear();
  if (!stream_->live) {
    Fail("out of memory");
    return;
  }
  if (file_) {
    if (fseeko(file_, static_cast<off_t>(point.compressed), SEEK_SET) != 0) Fail("cannot seek in the file");
    inputStart_ = point.compressed;
    z.next_in = input_.data();
    z.avail_in = 0;
  } else {
    z.next_in = reinterpret_cast<Bytef*>(memory_.data() + point.compressed);
    z.avail_in = ChunkSize(memory_.size() - point.compressed);
  }
}

bool GzipInput::SkipText(uint64_t bytes) {
  std::vector<char> scratch(static_cast<size_t>(std::min<uint64_t>(bytes, kSkipBufferSize)));
  while (bytes > 0) {
    const size_t got = Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(bytes, scratch.size())));
    if (got == 0) return false;
    bytes -= got;
  }
  return true;
}

bool GzipInput::SeekTo(uint64_t textOffset) {
  if (textOffset == textPosition_ && !failed_) return true;
  const RestartPoint* nearest = nullptr;  // the last point at or before the offset
  for (const auto& p : restartPoints_) {
    if (p->text > textOffset) break;
    nearest = p.get();
  }
  if (textOffset < textPosition_ || failed_) {
    if (nearest) RestoreFrom(*nearest);
    else Start();
  } else if (nearest && nearest->text > textPosition_) {
    RestoreFrom(*nearest);
  }
  return !failed_ && SkipText(textOffset - textPosition_);
}

}  // namespace formats
