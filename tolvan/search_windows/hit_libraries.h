#pragma once
// The libraries a hit list's hits come from: the summary of its search settings lists them
// by the hit list's own library table, the hit-list analyses by the program's library list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class CHitsCB;
struct HitRecord;

// The distinct names `libraryName` gives the locators of the hits' spectra (replicates and
// hidden hits included), compared without regard to case, in order of first appearance; an
// empty name is left out.
std::vector<std::string> CollectHitLibraryNames(const std::vector<std::unique_ptr<HitRecord>>& hits,
                                                const std::function<std::string(const SpectrumLocator&)>& libraryName);
// The same by the hit list's own library table (the libraries as they were at the search).
std::vector<std::string> CollectHitLibraryNames(const CHitsCB& hitList);

}  // namespace tolvan
