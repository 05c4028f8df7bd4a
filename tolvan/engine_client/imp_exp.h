#pragma once
// The remembered folder and file-type filter of a file dialog, and for spectrum import
// and export the conversion options as well; each record lives in its own profile section.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/profile.h"

namespace tolvan {

class CImpExp {
 public:
  virtual ~CImpExp() = default;
  virtual bool Save(platform::Profile& profile, std::string_view section) const;
  virtual void Load(const platform::Profile& profile, std::string_view section);
  bool operator==(const CImpExp&) const = default;

  int32_t filter = 1;  // 1-based index of the file-type filter last used
  std::string folder;  // folder last used, with its trailing separator
};

class CImpExpSpect : public CImpExp {
 public:
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void Load(const platform::Profile& profile, std::string_view section) override;

  bool synonyms = false;
  int32_t ms1AccurateMass = 0;                       // 0 EI (nominal m/z), 1 in-source, 2 accurate m/z
  std::pair<double, double> coeff{1.0, 0.0};         // EI m/z multiplier and addend
  int32_t addToSpecList = 0;                         // 0 prepend, 1 overwrite, 2 ask
  int32_t precursorAccuracy = 4;                     // decimal places
  int32_t peakAccuracy = 4;
  int32_t insourcePeakAccuracy = 4;
  bool thresholdPercentActive = false;
  bool thresholdAbsoluteActive = false;
  double thresholdPercent = 0.0;
  double thresholdAbsolute = 0.0;
  int32_t riType = 3;  // 0 standard non-polar, 1 semi-standard non-polar, 2 polar, 3 unspecified

  bool operator==(const CImpExpSpect&) const = default;

  // "Intensity threshold =" with the active, positive thresholds (absolute first); empty
  // when none is.
  std::string FormatThresholdNote() const;
};

// A file dialog's answer kept in the record: the folder of `path` (with its separator) and
// the filter index. Returns `path`.
std::string StoreDialogChoice(CImpExp& record, const std::string& path, int32_t filterIndex);

// The export type of a file name's extension, without regard to case: JDX 2, MOL 3, SDF 4,
// anything else 1 (MSP text).
int32_t ExportTypeOf(std::string_view path);

}  // namespace tolvan
