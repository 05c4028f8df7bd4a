#pragma once
// The libraries a hit list's hits come from, as the summary of its search settings lists them.

#include <string>
#include <vector>

namespace tolvan {

class CHitsCB;

// The distinct names of the libraries the hits' spectra (replicates and hidden hits
// included) come from, compared without regard to case, in order of first appearance.
std::vector<std::string> CollectHitLibraryNames(const CHitsCB& hitList);

}  // namespace tolvan
