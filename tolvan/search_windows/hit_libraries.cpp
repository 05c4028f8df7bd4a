#include "tolvan/search_windows/hit_libraries.h"

#include <algorithm>

#include "platform/codepage.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

std::vector<std::string> CollectHitLibraryNames(const CHitsCB& hitList) {
  std::vector<std::string> names;
  const auto seen = [&names](const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const std::string& n) { return platform::EqualNoCase(n, name); });
  };
  for (const std::unique_ptr<HitRecord>& hit : hitList.hits) {
    for (const SpectrumLocator& locator : hit->locators) {
      if (locator.library < 0 || static_cast<size_t>(locator.library) >= hitList.libraries.size()) continue;
      const std::string& name = hitList.libraries[static_cast<size_t>(locator.library)].name;
      if (!seen(name)) names.push_back(name);
    }
  }
  return names;
}

}  // namespace tolvan
