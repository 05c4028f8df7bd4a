#pragma once
// A plain MSP file (eight-bit text, not compressed) cut into pieces that each begin at a
// record's Name line. A record ends where the next Name line begins, whatever came before
// it, so a reader started at a piece's first line (SpectrumFileReader::SeekToItem with the
// piece's offset and line number) reads the items a reader of the whole file reads there,
// with the same line numbers; the items of the pieces put end to end are the file's items.
// That lets several threads read one large file at once.
//
//   auto pieces = formats::MspPieces::Open(file, &error);
//   for (formats::MspPieces::Piece p; pieces && pieces->Next(1 << 20, &p);)
//     ... reader.SeekToItem(p.offset, p.line, 1); read while item.offset < p.end ...

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace formats {

class TextSource;

class MspPieces {
 public:
  struct Piece {
    uint64_t offset = 0;  // of its first line
    uint64_t end = 0;     // where the next piece begins (the file's size for the last)
    int64_t line = 1;     // the number of its first line
  };

  // nullptr (with the reason) when the file cannot be read or is not plain eight-bit text;
  // the caller knows it holds MSP records (SpectrumFileReader::format).
  static std::unique_ptr<MspPieces> Open(const std::filesystem::path& file, std::string* error);
  ~MspPieces();
  MspPieces(const MspPieces&) = delete;
  MspPieces& operator=(const MspPieces&) = delete;

  // The next piece, of `bytes` or somewhat more (up to the first Name line after them); a
  // rest shorter than half of `bytes` goes with the last piece. False once the file is cut
  // whole, or when it cannot be read (failed()).
  bool Next(uint64_t bytes, Piece* out);
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }  // why the file could not be read

 private:
  MspPieces() = default;
  // The offset of the first Name line that begins after `from` (the size when there is
  // none); false when the file cannot be read.
  bool NameLineAfter(uint64_t from, uint64_t* at);
  // Adds the line ends in [from_, to) to line_ and moves from_ to `to`; false when the file
  // cannot be read.
  bool CountLinesTo(uint64_t to);

  std::unique_ptr<TextSource> source_;  // finds the Name lines
  int fd_ = -1;                         // counts the lines
  uint64_t size_ = 0;
  uint64_t from_ = 0;                   // where the next piece begins
  int64_t line_ = 1;                    // and its line number
  std::vector<char> block_;
  std::string failure_;
};

}  // namespace formats
