#pragma once
// Peak lists written as text: m/z and abundance pairs separated by blanks, tabs, commas,
// colons or semicolons, any number of pairs a line, each pair optionally followed by an
// annotation in double quotes.

#include <string>
#include <string_view>
#include <vector>

#include "common/formats/imported_spectrum.h"

namespace formats {

// Most peaks one item may have; an item with more is refused rather than held in memory.
inline constexpr size_t kMaxPeaksPerItem = 100000;

// Appends the pairs of one line. False with a reason in `error` when the line holds
// something other than pairs; the pairs before the fault are appended.
bool ParsePeakLine(std::string_view line, std::vector<ImportedPeak>& peaks, std::string& error);

// True when a line starts like peak data (a digit, or a point and a digit).
bool LooksLikePeakLine(std::string_view line);

}  // namespace formats
