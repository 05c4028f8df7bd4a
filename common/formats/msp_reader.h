#pragma once
// MSP text: a record is a "Name:" line, header lines "key: value", a "Num Peaks:" line and
// the peak pairs; records are separated by blank lines or simply follow each other.

#include "common/formats/spectrum_file_reader.h"

namespace formats {

class MspReader : public SpectrumFileReader {
 public:
  explicit MspReader(std::unique_ptr<TextSource> source) : SpectrumFileReader(std::move(source)) {}
  SpectrumFileFormat format() const override { return SpectrumFileFormat::kMsp; }

 protected:
  bool ReadItem(ImportedSpectrum& out) override;

 private:
  void SkipToNextRecord();
  bool ReadPeaks(ImportedSpectrum& out, const struct HeaderState& state);
};

// True for a "Name:" line (any case, blanks allowed before the colon).
bool IsMspNameLine(std::string_view line);

}  // namespace formats
