#pragma once
// JCAMP-DX mass spectra: blocks from "##TITLE=" to "##END=", the peaks in
// "##PEAK TABLE=(XY..XY)" or "##XYDATA=(XY..XY)", peak texts in
// "##PEAK ASSIGNMENTS=(XYA)". Linked files (##BLOCKS=) give one item per inner block that
// holds a spectrum.

#include "common/formats/spectrum_file_reader.h"

namespace formats {

class JcampReader : public SpectrumFileReader {
 public:
  explicit JcampReader(std::unique_ptr<TextSource> source) : SpectrumFileReader(std::move(source)) {}
  SpectrumFileFormat format() const override { return SpectrumFileFormat::kJcamp; }

 protected:
  bool ReadItem(ImportedSpectrum& out) override;

 private:
  void SkipBlock();
};

}  // namespace formats
