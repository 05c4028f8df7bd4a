// The hit list as plain vectors, and the engine's analyses of the query from its hits.

#include <algorithm>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/search_windows/hit_libraries.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

namespace {

const std::string& OwnName(const HitRecord& hit) {
  // A reference is returned, so the empty name must outlive the call; a local string would dangle.
  static const std::string kNone;
  return hit.compounds.empty() ? kNone : hit.compounds[0].name;
}

// The library-search sub-types that search at a molecular weight.
bool SearchesAtMw(int32_t subType) { return subType >= kAlgorithmHybrid && subType <= kAlgorithmMsMsInEi; }

}  // namespace

// Both vectors are filled in the same pass, so entry i of one belongs to entry i of the other.
// Hidden hits and hits without a locator are skipped in both, which means an entry's position is
// not an index into `hits`.
void ListVisibleHits(const HitVector& hits, std::vector<SpectrumLocator>& locators, std::vector<std::string>& names) {
  locators.clear();
  names.clear();
  for (const auto& hit : hits) {
    if (hit->hidden || hit->locators.empty()) continue;
    locators.push_back(hit->locators[0]);
    names.push_back(OwnName(*hit));
  }
}

// Unlike ListVisibleHits this keeps hidden hits, so the engine's analyses see the whole list
// whatever the constraints hide. The four vectors stay parallel, and the result is their common
// length.
int32_t ExtractHitKeys(const HitVector& hits, std::vector<int32_t>& matches, std::vector<int32_t>& reverse,
                       std::vector<int32_t>& keys, std::vector<SpectrumLocator>& locators) {
  matches.clear();
  reverse.clear();
  keys.clear();
  locators.clear();
  for (const auto& hit : hits) {
    if (hit->locators.empty()) continue;
    matches.push_back(hit->match);
    reverse.push_back(hit->reverseMatch);
    // A hit without compounds still pushes a key, 0, because leaving it out would shift the later
    // keys against their locators.
    keys.push_back(hit->compounds.empty() ? 0 : hit->compounds[0].compoundKey);
    locators.push_back(hit->locators[0]);
  }
  return static_cast<int32_t>(locators.size());
}

int32_t CollectHitLibraries(const HitVector& hits, std::vector<std::string>& names, HitListServices& services) {
  names = CollectHitLibraryNames(
      hits, [&services](const SpectrumLocator& locator) { return GetLibraryDisplayName(services.Libraries(), locator); });
  int32_t total = 0;
  for (const std::string& name : names) {
    int32_t count = 0;
    // A library whose count cannot be read adds nothing to the total, but its name stays in
    // `names`.
    if (services.GetLibrarySpectrumCount(name, count)) total += count;
  }
  return total;
}

int32_t CHitsCB::AnalyzeHitList(std::vector<int32_t>* mws, std::vector<int32_t>* scores,
                                HitListServices& services) const {
  std::vector<int32_t> matches, reverse, keys;
  std::vector<SpectrumLocator> locators;
  ExtractHitKeys(hits, matches, reverse, keys, locators);
  return services.EstimateMwFromHits(query, locators, matches, reverse, mws, scores);
}

void CHitsCB::GetSubstructureProbabilities(std::vector<SubstructureValue>& pairs, HitListServices& services) const {
  std::vector<int32_t> matches, reverse, keys;
  std::vector<SpectrumLocator> locators;
  ExtractHitKeys(hits, matches, reverse, keys, locators);
  // When the services fail, whatever they may have put into `pairs` is dropped, so the caller gets
  // an empty list and no partial one.
  if (!services.GetSubstructureValues(pairs, query, locators, matches, reverse)) {
    pairs.clear();
    return;
  }
  // Lowest value first; equal values keep the order the services gave them.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const SubstructureValue& a, const SubstructureValue& b) { return a.value < b.value; });
}

int32_t CHitsCB::GetSearchMW(HitListServices& services) const {
  // The result is 0 for searches that use no molecular weight. For the others it is the weight
  // typed into the options or, with precursorMwFromSpectrum set, one worked out from the query,
  // with the nominal weight estimated through the services on request.
  if (searchType != kSearchLibrarySpectrum || !SearchesAtMw(libraryOptions.searchType)) return 0;
  if (!libraryOptions.precursorMwFromSpectrum) return libraryOptions.precursorMw;
  return NeutralLossReference(query, [&services](const SpectrumRef& s) { return services.EstimateNominalMW(s); });
}

}  // namespace tolvan
