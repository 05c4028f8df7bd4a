#pragma once
// Options of the MS/MS precursor m/z search (profile section "Precursor Search Options").

#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "tolvan/engine_client/exact_mass_options.h"

namespace tolvan {

inline constexpr const char* kPrecursorSearchSection = "Precursor Search Options";

struct PrecursorOptions {
  int32_t valueKind = kValueMass;  // 0 mass, 1 m/z, 2 formula
  std::string value;
  int32_t units = kUnitsPpm;   // 0 ppm, 1 mmu
  std::string tolerance;
  int32_t charge = 1;
  int32_t polarity = 0;            // 0 positive, 1 negative
  bool matchPolarity = true;       // "Match polarity (ion mode)"
  bool protonation = false;        // "Charge due to (de)protonation"
  int32_t isotopeMatching = 0;     // 0 monoisotopic, 1 isotope
  int32_t isotopeIndex = 0;        // 0..15

  bool operator==(const PrecursorOptions&) const = default;
};

// Reads the profiles of every version: older ones kept matchPolarity under "Polarity"
// and isotopeMatching under "Type", where the value kind and polarity now live.
void LoadPrecursorOptions(std::string_view section, PrecursorOptions& options, const platform::Profile& profile);
bool SavePrecursorOptions(const PrecursorOptions& options, std::string_view section, platform::Profile& profile);

// The query text for the engine (see common/mass_query.h).
std::string FormatPrecursorQuery(const PrecursorOptions& options);

}  // namespace tolvan
