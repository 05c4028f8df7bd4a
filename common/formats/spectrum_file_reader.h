#pragma once
// Reading the items of a spectrum file one at a time: MSP text, JCAMP-DX or SD files, plain
// or gzip-compressed, from a file or from the bytes of one in memory. The format is
// recognised from the contents. A damaged item comes back with its `problem` set and
// reading goes on with the next item, so one bad record costs only itself.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/formats/imported_spectrum.h"
#include "common/formats/text_source.h"

namespace formats {

enum class SpectrumFileFormat { kMsp, kJcamp, kSdf };

class SpectrumFileReader {
 public:
  virtual ~SpectrumFileReader() = default;
  SpectrumFileReader(const SpectrumFileReader&) = delete;
  SpectrumFileReader& operator=(const SpectrumFileReader&) = delete;

  // nullptr with the reason in `error` when the file cannot be opened.
  static std::unique_ptr<SpectrumFileReader> Open(const std::filesystem::path& file, std::string* error);
  // The reader of the format of `bytes`, reading them as Open reads a file.
  static std::unique_ptr<SpectrumFileReader> FromMemory(std::string bytes);

  // The next item (the spectrum is reset first); false at the end of the file.
  bool Next(ImportedSpectrum& out);
  // Continues with an item seen before (its offset, first line and number).
  bool SeekToItem(uint64_t offset, int64_t line, int64_t itemNumber);

  virtual SpectrumFileFormat format() const = 0;
  // Where the next item would start reading: the offset and number of the next line not yet
  // taken. False at the end of the file.
  bool NextLinePosition(uint64_t& offset, int64_t& line);
  // The text offset of the next unread byte (at the end: the length of the text).
  uint64_t position() const { return source_->position(); }
  // How far reading has come in the file (in its compressed bytes, for gzip) and the
  // file's size: progress.
  uint64_t filePosition() const { return source_->filePosition(); }
  uint64_t size() const { return source_->fileSize(); }
  // Reading stopped before the end of the file, for the reason readError() gives.
  bool readFailed() const { return source_->failed(); }
  // Plain eight-bit text, neither compressed nor UTF-16: text MspPieces can cut.
  bool plainEightBitText() const { return !source_->compressed() && source_->encoding() == TextEncoding::kEightBit; }
  const std::string& readError() const { return source_->failure(); }

 protected:
  explicit SpectrumFileReader(std::unique_ptr<TextSource> source) : source_(std::move(source)) {}
  // Reads one item; false at the end of the file.
  virtual bool ReadItem(ImportedSpectrum& out) = 0;

  const TextLine* Peek();   // the next line without taking it; nullptr at the end
  void Take();              // consumes the line Peek returned
  bool TakeLine(TextLine& line);

  std::unique_ptr<TextSource> source_;

 private:
  // The reader of the format the first lines of `source` show.
  static std::unique_ptr<SpectrumFileReader> ForSource(std::unique_ptr<TextSource> source);

  TextLine pending_;
  bool havePending_ = false;
  int64_t nextItemNumber_ = 1;
};

// "ei.msp, record 17 "Benzene" (line 523)": how messages name an item.
std::string DescribeItem(const std::filesystem::path& file, const ImportedSpectrum& item);

}  // namespace formats
