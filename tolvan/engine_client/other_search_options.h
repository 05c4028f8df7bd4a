#pragma once
// The last inputs of the ID, CAS, registry-number, formula, MW and sequential searches
// (profile section "Other Searches Options"), and the display settings for peptide and
// MS/MS spectra (section "Peptide Search Options").

#include <cstdint>
#include <string>

#include "platform/profile.h"

namespace tolvan {

inline constexpr const char* kOtherSearchesSection = "Other Searches Options";
inline constexpr const char* kPeptideSearchSection = "Peptide Search Options";

struct OtherSearchOptions {
  std::string casText;
  std::string idText;
  std::string registryText;
  std::string formulaText;
  int32_t mw = 1;                      // nominal MW of the MW search
  int32_t sequentialHitListSize = 100;

  bool operator==(const OtherSearchOptions&) const = default;
};

struct PeptideSearchOptions {
  std::string commentFields;           // comment tags shown as lines of their own, one per line
  bool showFieldsOnPlot = true;
  bool showTfQuery = false;            // "T/F -qry (log)"
  bool showMatchedPeakCount = false;   // "Num. Matched Peaks"
  bool showReverseImpure = false;      // "Reverse/Impure"

  bool operator==(const PeptideSearchOptions&) const = default;
};

void InitOtherSearchOptions(OtherSearchOptions& options);
// A stored CAS text that is not a CAS number loads empty.
void LoadOtherSearchOptions(OtherSearchOptions& options, const platform::Profile& profile);
bool SaveOtherSearchOptions(const OtherSearchOptions& options, platform::Profile& profile);

// The comment fields are stored on one line with a tab between the tags.
void LoadPeptideSearchOptions(PeptideSearchOptions& options, const platform::Profile& profile);
bool SavePeptideSearchOptions(const PeptideSearchOptions& options, platform::Profile& profile);

}  // namespace tolvan
