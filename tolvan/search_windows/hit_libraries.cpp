/*
 * Gathers the distinct library names behind a hit list's locators, keeping the order in which they
 * first turn up. The general form takes the locator-to-name mapping as a callback; the CHitsCB
 * form passes one that looks the index up in the list's own table.
 */
#include "tolvan/search_windows/hit_libraries.h"

#include <algorithm>

#include "platform/codepage.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

std::vector<std::string> CollectHitLibraryNames(const HitVector& hits,
                                                const std::function<std::string(const SpectrumLocator&)>& libraryName) {
  std::vector<std::string> names;
  const auto seen = [&names](const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const std::string& n) { return platform::EqualNoCase(n, name); });
  };
  for (const std::unique_ptr<HitRecord>& hit : hits) {
    for (const SpectrumLocator& locator : hit->locators) {
      std::string name = libraryName(locator);
      if (!name.empty() && !seen(name)) names.push_back(std::move(name));
    }
  }
  return names;
}

std::vector<std::string> CollectHitLibraryNames(const CHitsCB& hitList) {
  return CollectHitLibraryNames(hitList.hits, [&hitList](const SpectrumLocator& locator) {
    // An index outside the table gives an empty name, which the collector skips, so such a locator
    // drops out instead of reading past the end.
    if (locator.library < 0 || static_cast<size_t>(locator.library) >= hitList.libraries.size()) return std::string();
    return hitList.libraries[static_cast<size_t>(locator.library)].name;
  });
}

}  // namespace tolvan
