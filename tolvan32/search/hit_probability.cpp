#include "tolvan32/search/hit_probability.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tolvan32::search {

ProbabilityModel DefaultProbabilityModel() { return ProbabilityModel{}; }

int32_t AssignProbabilities(std::vector<SearchHit>& hits, const SearchIndex& index,
                            const ProbabilityModel& model) {
  return AssignProbabilities(
      hits, [&index](const SearchHit& h) { return index.compoundKey(h.spectrum); }, model);
}

int32_t AssignProbabilities(std::vector<SearchHit>& hits,
                            const std::function<uint64_t(const SearchHit&)>& compoundKeyOf,
                            const ProbabilityModel& model) {
  const size_t depth = std::min<size_t>(hits.size(), kProbabilityDepth);
  // Best match per compound among the first `depth` hits; compounds in rank order.
  std::vector<int32_t> groupBest;
  std::vector<size_t> groupOf(hits.size(), SIZE_MAX);
  std::unordered_map<uint64_t, size_t> groupOfKey;
  for (size_t i = 0; i < depth; ++i) {
    const uint64_t key = compoundKeyOf(hits[i]);
    size_t g;
    if (key == 0) {
      g = groupBest.size();
      groupBest.push_back(hits[i].match);
    } else {
      auto [it, added] = groupOfKey.emplace(key, groupBest.size());
      if (added) groupBest.push_back(hits[i].match);
      g = it->second;
      groupBest[g] = std::max(groupBest[g], hits[i].match);
    }
    groupOf[i] = g;
  }
  const double t = model.temperature > 0 ? model.temperature : 1.0;
  double top = model.notInLibraryMatch;
  for (int32_t m : groupBest) top = std::max(top, static_cast<double>(m));
  const double none = std::exp((model.notInLibraryMatch - top) / t);
  double total = none;
  std::vector<double> share(groupBest.size());
  for (size_t g = 0; g < groupBest.size(); ++g) {
    share[g] = std::exp((groupBest[g] - top) / t);
    total += share[g];
  }
  for (size_t i = 0; i < hits.size(); ++i) {
    hits[i].probability =
        groupOf[i] == SIZE_MAX ? 0 : static_cast<int32_t>(std::lround(10000.0 * share[groupOf[i]] / total));
  }
  return static_cast<int32_t>(std::lround(999.0 * (1.0 - none / total)));
}

}  // namespace tolvan32::search
