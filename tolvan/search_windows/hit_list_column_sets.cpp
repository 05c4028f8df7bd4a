/*
 * Holds the default columns of each kind of hit list as literal lists in display order, and a
 * caption table for the score columns. Each setter replaces the caller's vector completely, so
 * nothing of an earlier set survives.
 */
#include "tolvan/search_windows/hit_list_column_sets.h"

#include <algorithm>
#include <array>

namespace tolvan {

void SetOtherSearchColumns(std::vector<int32_t>& columns) { columns = {1, 2, 23, 9, 10, 3}; }

void SetStructureSimilarityColumns(std::vector<int32_t>& columns) { columns = {1, 2, 4, 6, 19, 23, 9, 10, 3}; }

void SetLibrarySearchColumns(std::vector<int32_t>& columns, int32_t subType, bool reverse) {
  switch (subType) {
    case 0:
    case 1:
    case 2:
    case 5:
      columns = {1, 2, 4, 5, 8, 22, 23, 9, 10, 3};
      break;
    case 3:
      columns = {1, 2, 4, 5, 24, 25, 15, 16, 19, 9, 10, 3};
      break;
    case 4:
      columns = {1, 2, 4, 5, 8, 19, 22, 23, 9, 10, 3};
      break;
    case 8:
      columns = {1, 2, 4, 7, 17, 18, 12, 14, 15, 16, 19, 9, 3};
      break;
    default:
      columns = {1, 2, 4, 7, 8, 12, 14, 15, 9, 3};
      break;
  }
  // Sub-type 0 has column 8 in its list and loses it only in a reverse search, while sub-type 4
  // loses it always. For a list without column 8, such as that of sub-type 3, the erase does
  // nothing.
  const bool noProbability = (subType >= 2 && subType <= 5) || reverse;
  if (noProbability) std::erase(columns, kColumnProbability);
}

bool GetMSMSColumnCaption(int32_t column, std::string& caption) {
  static constexpr std::array<const char*, 18> kCaptions = {
      "E-Omssa", "T/F-qry",  "T/F-lib",     "Rev-Dot", "NumMP",   "o.NumMP",   "o.Score", "o.DotProd", "DeltaMass",
      "RefPeak", "SRCPeak",  "Match no RI", "RI",      "o.Match", "o.R.Match", "",        "",          ""};
  caption.clear();
  if (column < kFirstScoreColumn || column > kLastScoreColumn) return false;
  // The table starts at column 11, so column 23 reads entry 12, "RI". The range check above keeps
  // the index within the 18 entries.
  caption = kCaptions[static_cast<size_t>(column - kFirstScoreColumn)];
  return true;
}

}  // namespace tolvan
