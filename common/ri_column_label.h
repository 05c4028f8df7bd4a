#pragma once
// The label of a retention-index column letter as the spectrum texts show it: each ends in a
// TAB, the blanks line the values up. Any other letter has no label.

inline constexpr const char* RiColumnLabel(int column) {
  switch (column) {
    case 'M': return "Semi-standard non-polar:\t";
    case 'N': return "Standard non-polar:     \t";
    case 'P': return "Polar:                  \t";
    case 'S': return "Definition:        \t";
    case 'U': return "Unspecified:            \t";
    default: return "";
  }
}
