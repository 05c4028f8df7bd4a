#include "common/formats/gzip_input.h"

#include <isa-l/igzip_lib.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace formats {
namespace {

constexpr size_t kInputBufferSize = 256 * 1024;
constexpr size_t kSkipBufferSize = 64 * 1024;

uint32_t ChunkSize(uint64_t bytes) { return static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)); }

// The unpacker at the start of a member: it reads the gzip header and trailer itself and
// checks the trailer's check sum and length.
void StartMember(inflate_state& state) {
  isal_inflate_reset(&state);
  state.crc_flag = ISAL_GZIP;
}

const char* Failure(int rc) {
  switch (rc) {
    case ISAL_INVALID_BLOCK:
      return "invalid block";
    case ISAL_INVALID_SYMBOL:
      return "invalid code";
    case ISAL_INVALID_LOOKBACK:
      return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
      return "incorrect header";
    case ISAL_UNSUPPORTED_METHOD:
      return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
      return "incorrect data check";
    default:
      return "damaged data";
  }
}

}  // namespace

// The unpacker's state is plain data (its own buffers, no pointers but the caller's input
// and output), so that a copy of it is a restart point.
struct GzipInput::Stream {
  inflate_state state{};
};

// The unpacker's whole state at one text offset, with the compressed offset it reads on from.
// Each is kept in pages of its own, apart from the heap: a library build reads its file
// while the heap grows under it, and points left among the heap's blocks (about 20 of 87 KB
// for MassBank's tandem file) split the room that freed blocks leave, which raised the
// build's peak resident memory by some 10 MB.
struct GzipInput::RestartPoint {
  uint64_t text = 0;
  uint64_t compressed = 0;
  inflate_state state{};

  static void* operator new(size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* p, size_t size) { ::munmap(p, size); }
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
  inflate_state& z = stream_->state;
  isal_inflate_init(&z);
  StartMember(z);
  if (file_) {
    std::rewind(file_);
    inputStart_ = 0;
    z.next_in = input_.data();
    z.avail_in = 0;
  } else {
    z.next_in = reinterpret_cast<uint8_t*>(memory_.data());
    z.avail_in = ChunkSize(memory_.size());
  }
  textPosition_ = 0;
  inMember_ = true;
  ended_ = false;
  failed_ = false;
  failure_.clear();
}

uint64_t GzipInput::compressedPosition() const {
  const inflate_state& z = stream_->state;
  if (file_) return inputStart_ + static_cast<uint64_t>(z.next_in - input_.data());
  return static_cast<uint64_t>(reinterpret_cast<const char*>(z.next_in) - memory_.data());
}

bool GzipInput::RefillInput() {
  inflate_state& z = stream_->state;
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
  z.avail_in = static_cast<uint32_t>(kept + got);
  if (got == 0 && std::ferror(file_)) Fail(std::string("read error: ") + std::strerror(errno));
  return got > 0;
}

bool GzipInput::AtAnotherMember() {
  inflate_state& z = stream_->state;
  while (z.avail_in < 2 && RefillInput()) {
  }
  if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) return false;
  StartMember(z);
  return true;
}

void GzipInput::Fail(const std::string& why) {
  failed_ = true;
  failure_ = "gzip data that does not unpack";
  if (textPosition_ > 0) failure_ += " after " + std::to_string(textPosition_) + " bytes of text";
  failure_ += ": " + why;
}

size_t GzipInput::Read(char* out, size_t size) {
  inflate_state& z = stream_->state;
  size_t produced = 0;
  while (produced < size && !failed_ && !ended_) {
    if (!inMember_) {
      if (!AtAnotherMember()) {
        ended_ = true;
        break;
      }
      inMember_ = true;
    }
    // Without input the unpacker may still have text to give (held from its last call).
    const bool inputLeft = z.avail_in > 0 || RefillInput();
    if (failed_) break;
    const uint8_t* const inputBefore = z.next_in;
    z.next_out = reinterpret_cast<uint8_t*>(out + produced);
    z.avail_out = ChunkSize(size - produced);
    const int rc = isal_inflate(&z);
    const size_t made = static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - (out + produced));
    produced += made;
    textPosition_ += made;
    const bool progress = made > 0 || z.next_in != inputBefore;
    if (rc < 0) Fail(Failure(rc));
    else if (z.block_state == ISAL_BLOCK_FINISH) inMember_ = false;  // the trailer checked, the bytes after it left
    else if (!progress && !inputLeft) Fail("the compressed data ends early");
    else if (!progress) Fail("the unpacker made no progress");
  }
  const uint64_t due = restartPoints_.empty() ? restartSpacing_ : restartPoints_.back()->text + restartSpacing_;
  if (inMember_ && !failed_ && !ended_ && textPosition_ >= due) KeepRestartPoint();
  return produced;
}

void GzipInput::KeepRestartPoint() {
  auto point = std::make_unique<RestartPoint>();
  point->state = stream_->state;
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
  inflate_state& z = stream_->state;
  z = point.state;
  textPosition_ = point.text;
  inMember_ = true;
  ended_ = false;
  failed_ = false;
  failure_.clear();
  if (file_) {
    if (fseeko(file_, static_cast<off_t>(point.compressed), SEEK_SET) != 0) Fail("cannot seek in the file");
    inputStart_ = point.compressed;
    z.next_in = input_.data();
    z.avail_in = 0;
  } else {
    z.next_in = reinterpret_cast<uint8_t*>(memory_.data() + point.compressed);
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
