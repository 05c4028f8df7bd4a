#pragma once
// Retention-index correction of the library search score (profile section
// "RI Search Options").

#include <cstdint>
#include <string_view>

#include "platform/profile.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

inline constexpr const char* kRiSearchSection = "RI Search Options";

struct RiSearchOptions {
  int32_t useRi = 0;                  // correct the match factor by RI comparison
  int32_t overrideColumn = 0;         // a column type in the search spectrum overrides the selection
  int32_t useOtherNonPolar = 1;       // use the other non-polar column type's data when absent
  int32_t unspecifiedAsSelected = 1;  // user spectra without column type count as the selected type
  int32_t columnType = 0;             // 0 standard non-polar, 1 semi-standard non-polar, 2 standard polar
  int32_t window = 0;                 // RI tolerance
  int32_t penaltyRate = 0;            // 0 "Very weak" .. 4 "Very strong", 5 "Infinite"

  bool operator==(const RiSearchOptions&) const = default;
};

void LoadRiSearchOptions(std::string_view section, RiSearchOptions& options, const platform::Profile& profile);
bool SaveRiSearchOptions(const RiSearchOptions& options, std::string_view section, platform::Profile& profile);

void WriteRiOptionsToStream(const RiSearchOptions& options, OutStream& out);
void ReadRiOptionsFromStream(RiSearchOptions& options, InStream& in);

}  // namespace tolvan
