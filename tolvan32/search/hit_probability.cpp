#include "tolvan32/search/hit_probability.h"

#include <algorithm>
#include <array>
#include <cmath>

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
  // The keys first, one after the other: in a large library each is a read from memory
  // far from the others, and with nothing between them the processor waits for them at
  // once. Then the best match per compound among the first `depth` hits, compounds in
  // rank order, each found by a look along the few so far.
  std::array<uint64_t, kProbabilityDepth> key{};
  for (size_t i = 0; i < depth; ++i) key[i] = compoundKeyOf(hits[i]);
  std::array<uint64_t, kProbabilityDepth> groupKey{};
  std::array<int32_t, kProbabilityDepth> groupBest{};
  std::array<size_t, kProbabilityDepth> groupOf{};
  size_t groups = 0;
  for (size_t i = 0; i < depth; ++i) {
    size_t g = 0;
    if (key[i] == 0) {
      g = groups;  // a compound of its own
    } else {
      while (g < groups && groupKey[g] != key[i]) ++g;
    }
    if (g == groups) {
      groupKey[groups] = key[i];
      groupBest[groups++] = hits[i].match;
    }
    groupBest[g] = std::max(groupBest[g], hits[i].match);
    groupOf[i] = g;
  }
  const double t = model.temperature > 0 ? model.temperature : 1.0;
  double top = model.notInLibraryMatch;
  for (size_t g = 0; g < groups; ++g) top = std::max(top, static_cast<double>(groupBest[g]));
  const double none = std::exp((model.notInLibraryMatch - top) / t);
  double total = none;
  std::array<double, kProbabilityDepth> share{};
  for (size_t g = 0; g < groups; ++g) {
    share[g] = std::exp((groupBest[g] - top) / t);
    total += share[g];
  }
  for (size_t i = 0; i < hits.size(); ++i) {
    hits[i].probability = i >= depth ? 0 : static_cast<int32_t>(std::lround(10000.0 * share[groupOf[i]] / total));
  }
  return static_cast<int32_t>(std::lround(999.0 * (1.0 - none / total)));
}

}  // namespace tolvan32::search
