/*
 * Lays two lists of group counts side by side as rows of text. The query's rows come first and
 * keep its order, so rows[i] still belongs to query[i] while the hit's counts are filled in; what
 * is left of the hit follows with the numbering continued.
 */
#include "tolvan/substructure_info/group_comparison.h"

#include <algorithm>

namespace tolvan {

namespace {

std::string NameOf(int32_t group, const std::vector<std::string>& names) {
  return group >= 0 && static_cast<size_t>(group) < names.size() ? names[static_cast<size_t>(group)] : std::string();
}

}  // namespace

std::vector<GroupComparisonRow> QueryGroupRows(const std::vector<GroupCount>& query,
                                               const std::vector<std::string>& names) {
  std::vector<GroupComparisonRow> rows;
  for (const GroupCount& g : query)
    rows.push_back({std::to_string(rows.size() + 1), std::to_string(g.count), {}, NameOf(g.group, names)});
  return rows;
}

// Query groups 3 and 7 against hit groups 7 and 9 give rows for 3, 7 and 9, with both counts only
// in the second.
std::vector<GroupComparisonRow> CompareGroups(const std::vector<GroupCount>& query, std::vector<GroupCount> hit,
                                              const std::vector<std::string>& names) {
  std::vector<GroupComparisonRow> rows = QueryGroupRows(query, names);
  for (size_t i = 0; i < query.size(); ++i) {
    const auto same = std::find_if(hit.begin(), hit.end(), [&](const GroupCount& h) { return h.group == query[i].group; });
    if (same == hit.end()) continue;
    rows[i].hit = std::to_string(same->count);
    // Erasing from the by-value copy keeps a matched group out of the rows appended below; a group
    // repeated in the query needs a second entry in the hit to get a count again.
    hit.erase(same);
  }
  for (const GroupCount& h : hit)
    rows.push_back({std::to_string(rows.size() + 1), {}, std::to_string(h.count), NameOf(h.group, names)});
  return rows;
}

}  // namespace tolvan
