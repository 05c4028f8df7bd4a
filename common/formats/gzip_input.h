#pragma once
// The text inside gzip data, unpacked as it is read, from a file or from bytes in memory:
// spectrum files are shipped compressed (MassBank's tandem spectra as msms.msp.gz), and the
// line source reads them through this without a copy on disk. Members that follow one
// another (as `cat a.gz b.gz` makes them) read as one text; anything after the last member
// that is not another member is ignored, as gzip itself ignores it.
//
// Readers come back to items they saw before, so seeking is supported: every few MB of
// text the unpacker's whole state is kept as a restart point (about 90 KB each, at most
// kMaxRestartPoints of them, spread wider as the text grows), and a seek unpacks forward
// from the nearest point at or before its offset.
//
// The unpacker is ISA-L's (igzip): it unpacks MassBank's tandem file (80 MB of text) in
// 0.08 to 0.12 s of processor time where zlib took 0.2 s, 7 % of a library build from it.
//
// Data that does not unpack (damaged, or cut short) ends the text where the damage starts;
// failed() and failure() then say so, with the amount of text read up to it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

class GzipInput {
 public:
  // Whether `firstBytes` (the start of a file) open gzip data: the bytes 1F 8B.
  static bool Recognise(std::string_view firstBytes);

  // Reads `file` from its start; the file stays the caller's and must outlive this.
  explicit GzipInput(std::FILE* file);
  // Reads the gzip data held in `bytes`.
  explicit GzipInput(std::string bytes);
  ~GzipInput();
  GzipInput(const GzipInput&) = delete;
  GzipInput& operator=(const GzipInput&) = delete;

  // Up to `size` bytes of text into `out`; 0 at the end of the text or when the data stops
  // unpacking (see failed()).
  size_t Read(char* out, size_t size);
  // Continues reading at `textOffset`. False when the text ends before it, or the data
  // does not unpack up to it.
  bool SeekTo(uint64_t textOffset);

  bool failed() const { return failed_; }
  // Why the data stopped unpacking, for a message: "gzip data that does not unpack: ...".
  const std::string& failure() const { return failure_; }
  // Bytes of the compressed data taken so far (for progress against the file's size).
  uint64_t compressedPosition() const;

  static constexpr uint64_t kFirstRestartSpacing = 4u << 20;  // bytes of text
  static constexpr size_t kMaxRestartPoints = 128;

 private:
  struct RestartPoint;

  void Start();                       // the unpacker at the start of the data
  bool RefillInput();                 // more compressed bytes; false when there are none
  bool AtAnotherMember();             // after a member: whether one follows
  void Fail(const std::string& why);
  void KeepRestartPoint();
  void RestoreFrom(const RestartPoint& point);
  bool SkipText(uint64_t bytes);

  std::FILE* file_ = nullptr;         // null for data in memory
  std::string memory_;                // the whole data, when in memory
  std::vector<unsigned char> input_;  // compressed bytes read from the file
  uint64_t inputStart_ = 0;           // file offset of input_[0]
  struct Stream;
  std::unique_ptr<Stream> stream_;    // the unpacker's state
  uint64_t textPosition_ = 0;         // text offset of the next byte Read gives
  bool inMember_ = true;              // inside a member (else between members)
  bool ended_ = false;
  bool failed_ = false;
  std::string failure_;
  std::vector<std::unique_ptr<RestartPoint>> restartPoints_;
  uint64_t restartSpacing_ = kFirstRestartSpacing;
};

}  // namespace formats
