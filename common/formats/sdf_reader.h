#pragma once
// SD files: each record is a molfile followed by data items ("> <LABEL>" and value lines)
// and a "$$$$" line. The mass spectrum is the data item "MASS SPECTRAL PEAKS"; the other
// items are read as the fields of the MSP header.

#include <memory>
#include <string>
#include <vector>

#include "common/formats/molfile_structure.h"
#include "common/formats/spectrum_file_reader.h"

namespace formats {

// Statuses of the data-item part of an SD record under the status rules.
enum SdItemStatus {
  kSdItemsRead = 0,
  kSdLineTooLong = 1,     // a line after the MOL block longer than 200 characters
  kSdUnexpectedLine = 3,  // a non-empty line outside any data item
  kSdUnterminated = 4,    // the source ended before "$$$$"
  kSdOnlyEmptyLines = 5,  // the source ended, and every line after the MOL block was empty
};

// What the status rules found in one record.
struct SdRecordDetail {
  int molStatus = 0;  // the fixed-column grammar's status (molfile_grammar.h), 19: no MOL block
  int itemStatus = kSdItemsRead;
  size_t longestItemLine = 0;  // of the lines after the MOL block
  std::shared_ptr<const ParsedMolecule> molecule;  // the MOL block as read, when it was
  std::vector<std::string> spectrumItem;           // the value lines of a "<MASS SPECTRUM>" item
};

// How an SD reader reads: the engine's way (lines of any length, the structure built into
// the item's `structure`), or with status rules: the MOL block read by the fixed-column
// grammar with 80-column lines and alias marks, data item lines of at most 200 characters,
// a "<MASS SPECTRUM>" item (a spectrum text inside the record) kept as its lines, and every
// outcome in the item's `sdDetail`, with the parsed MOL block for the caller to build.
struct SdReadRules {
  bool statusRules = false;
};

class SdfReader : public SpectrumFileReader {
 public:
  explicit SdfReader(std::unique_ptr<TextSource> source, SdReadRules rules = {})
      : SpectrumFileReader(std::move(source)), rules_(rules) {}
  SpectrumFileFormat format() const override { return SpectrumFileFormat::kSdf; }

 protected:
  bool ReadItem(ImportedSpectrum& out) override;

 private:
  void SkipPastRecordEnd();
  void ReadMolUnderRules(const std::vector<std::string>& mol, ImportedSpectrum& out, SdRecordDetail& detail);
  SdReadRules rules_;
};

}  // namespace formats
