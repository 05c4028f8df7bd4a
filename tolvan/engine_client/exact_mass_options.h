#pragma once
// Options of the exact-mass search, also embedded in the search constraints as the
// exact-mass window. The profile section is the caller's ("Exact Mass Search Options",
// or "Constraints" for the embedded record).

#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "tolvan/engine_client/mass_tolerance.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

inline constexpr const char* kExactMassSearchSection = "Exact Mass Search Options";

// Kinds of a searched value.
inline constexpr int32_t kValueMass = 0;
inline constexpr int32_t kValueMz = 1;
inline constexpr int32_t kValueFormula = 2;

struct ExactMassOptions {
  int32_t valueKind = kValueMass;
  std::string value;              // "Search value": the mass, m/z or formula
  int32_t units = kUnitsPpm;
  std::string tolerance;          // "Uncertainty", may be empty
  int32_t gainKind = 0;           // 0 gain, 1 loss
  std::string gainFormula;        // may be empty
  int32_t charge = 1;
  bool noElectronMass = true;     // no electron-mass correction in calibration
  int32_t isotopeMatching = 0;    // 0 the monoisotopic mass, 1 among the most abundant isotopes
  int32_t isotopeIndex = 1;       // 0..15 for 1..16 isotopes; -1 means not set

  bool operator==(const ExactMassOptions&) const = default;
};

void InitExactMassOptions(ExactMassOptions& options);
void LoadExactMassOptions(std::string_view section, ExactMassOptions& options, const platform::Profile& profile);
bool SaveExactMassOptions(const ExactMassOptions& options, std::string_view section, platform::Profile& profile);

// The query text for the engine (see common/mass_query.h).
std::string FormatExactMassQuery(const ExactMassOptions& options);
// The isotope count sent with a query: isotopeIndex + 1 with isotope matching, else 0.
int32_t ExactMassIsotopeCount(const ExactMassOptions& options);
// One line, e.g. "m/z = 300.1(+2) ±5 ppm, m(e) = 0".
std::string DescribeExactMassOptions(const ExactMassOptions& options);

void WriteExactMassOptionsToStream(const ExactMassOptions& options, OutStream& out);
void ReadExactMassOptionsFromStream(ExactMassOptions& options, InStream& in);

}  // namespace tolvan
