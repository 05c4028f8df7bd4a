#pragma once
// The text forms of a hit list: the result block of each query in the result file of
// calling programs and in the hit log, as file bytes (Windows-1252, every
// line ended by CR LF); the hit summaries of printed reports and the score captions are
// members of CHitsCB.

#include <cstdint>
#include <string>
#include <string_view>

#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

// The hit lines of a result block, appended to `out` in UTF-8 with "\n" line ends.
void WriteHitLines(const HitVector& hits, std::string& out, int32_t hitsToPrint, bool structureSearch,
                   int32_t riPosition, int32_t matchNoRiPosition, bool convertedNames, HitListServices& services);

// The summary of the n-th visible hit (0-based) of a list of `searchType`; empty when
// there is none.
std::string FormatHitSummaryText(const HitVector& hits, int32_t n, int32_t searchType, HitListServices& services);

// Text with "\n" line ends as a Windows text file holds it: Windows-1252 (characters it
// lacks become '?') and CR LF.
std::string ToWindowsTextFile(std::string_view utf8);

}  // namespace tolvan
