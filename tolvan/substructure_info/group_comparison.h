#pragma once
// What "Structure Search Info" lists for a structure-similarity hit: the query structure's
// groups with the hit's count beside each, then the hit's groups the query lacks.

#include <string>
#include <vector>

#include "tolvan/engine_client/structure_groups.h"

namespace tolvan {

struct GroupComparisonRow {
  std::string number;  // from 1
  std::string sample;  // the query's count
  std::string hit;     // the hit's count
  std::string name;
  bool operator==(const GroupComparisonRow&) const = default;
};

// The query's rows alone (hit column empty).
std::vector<GroupComparisonRow> QueryGroupRows(const std::vector<GroupCount>& query,
                                               const std::vector<std::string>& names);
// The query's rows with the hit's count of the same group, then a row for each of the hit's
// other groups, numbered on (sample column empty). A group beyond the names has no name.
std::vector<GroupComparisonRow> CompareGroups(const std::vector<GroupCount>& query, std::vector<GroupCount> hit,
                                              const std::vector<std::string>& names);

}  // namespace tolvan
