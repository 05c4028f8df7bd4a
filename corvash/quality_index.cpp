// GetQualInd: the formula quality index of an EI spectrum, for outside callers.

#include <span>
#include <string>

#include "common/chem/spectrum_quality.h"
#include "corvash/corvash_chemistry.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

static_assert(static_cast<int>(kQualityRecordSize) == static_cast<int>(chem::kQualityFieldCount));

int32_t GetQualInd(const char16_t* formula, int32_t molecularWeight, int32_t peakCount, const int32_t* mz,
                   const int32_t* abundance, int32_t* quality) {
  try {
    if (formula == nullptr || mz == nullptr || abundance == nullptr || quality == nullptr || peakCount <= 0) return 0;
    const std::string text = platform::Utf8ToCp1252Lossy(platform::Utf16ToUtf8(platform::Utf16View(formula)));
    chem::QualityScores scores{};
    const auto n = static_cast<size_t>(peakCount);
    const int32_t index = chem::SpectrumQuality(text, molecularWeight, std::span(mz, n), std::span(abundance, n), scores);
    // A refused input writes only the first field, as the record starts.
    if (index == 0 && scores[chem::kQualityConstant1] == 0) {
      quality[kQualityConstant1] = 0;
      return 0;
    }
    std::copy(scores.begin(), scores.end(), quality);
    return index;
  } catch (...) {
    return 0;
  }
}
