#pragma once
// The synonyms of a spectrum as they are shown: a library spectrum's name codes decoded.

#include <string>
#include <vector>

namespace tolvan {

class SpectrumRef;

// Empties `out`, then fills it with each synonym as the user reads it, in order; returns the count.
int GetSynonyms(const SpectrumRef& ref, std::vector<std::string>& out);

}  // namespace tolvan
