#pragma once
// One spectrum as a file gives it, before any import option is applied: every field the
// readers understand, peaks as doubles with their m/z text as written, the structure of an
// SD item. Texts are UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/optional_structure.h"

namespace formats {

struct ImportedPeak {
  double mz = 0;
  double abundance = 0;
  std::string mzText;       // as written in the file, for accurate m/z values
  std::string annotation;   // text in double quotes after the pair, or a JCAMP-DX assignment
  bool mzReadFromText = false;  // mz is what mzText reads as (ReadDecimal): it was read from it
};

struct SdRecordDetail;

struct ImportedRiValue {
  char column = 'U';        // 'M' semi-standard non-polar, 'N' standard non-polar, 'P' polar, 'U' unspecified
  int index = 0;
  int deviation = 0;
  int count = 0;
};

struct ImportedSpectrum {
  std::string name;
  std::vector<std::string> synonyms;
  std::string formula;
  int32_t nominalMW = 0;
  double exactMass = 0;
  int32_t casNumber = 0;
  int32_t registryNumber = 0;
  int32_t dbNumber = 0;     // a DB# field's number; it is the registry number too when no registry key gives one
  std::string comment;      // comment text with the file's unrecognised fields as key=value items
  std::string contributor;
  std::vector<std::pair<int, std::string>> extraFields;  // field number and value, in file order
  double precursorMz = 0;   // 0 when not given
  char ionMode = 0;         // 'P', 'N' or 0 when not given
  int charge = 0;           // 0 when not given
  std::vector<ImportedRiValue> riValues;
  std::vector<ImportedPeak> peaks;  // in file order
  OptionalStructure structure;
  std::string structureNote; // why an item's structure was left out, when it was
  // The SD record under the status rules of the fixed-column grammar (sdf_reader.h), when
  // the reader was asked for them.
  std::shared_ptr<const SdRecordDetail> sdDetail;

  // Where the item sits in its file: 1-based item number, first line, byte offset.
  int64_t itemNumber = 0;
  int64_t line = 0;
  uint64_t offset = 0;
  // Empty for a good item; otherwise why the item cannot be imported.
  std::string problem;
  // An SD record that the end of the file cut off before its "$$$$" line: the only problem
  // a single pasted molfile has.
  bool unterminated = false;

  const std::string* ExtraField(int number) const {
    for (const auto& [n, v] : extraFields)
      if (n == number) return &v;
    return nullptr;
  }
};

// Extra-field numbers with a meaning of their own in the import.
inline constexpr int kFieldSpectrumType = 0;
inline constexpr int kFieldPrecursorType = 3;
inline constexpr int kFieldPrecursorMz = 4;
inline constexpr int kFieldIonMode = 11;
inline constexpr int kFieldCharge = 21;
inline constexpr int kFieldInchiKey = 28;
inline constexpr int kFieldRetentionIndex = 29;

}  // namespace formats
