#pragma once
// SD files: each record is a molfile followed by data items ("> <LABEL>" and value lines)
// and a "$$$$" line. The mass spectrum is the data item "MASS SPECTRAL PEAKS"; the other
// items are read as the fields of the MSP header.

#include "common/formats/spectrum_file_reader.h"

namespace tolvan32 {

class SdfReader : public SpectrumFileReader {
 public:
  explicit SdfReader(std::unique_ptr<TextSource> source) : SpectrumFileReader(std::move(source)) {}
  SpectrumFileFormat format() const override { return SpectrumFileFormat::kSdf; }

 protected:
  bool ReadItem(ImportedSpectrum& out) override;

 private:
  void SkipPastRecordEnd();
};

}  // namespace tolvan32
