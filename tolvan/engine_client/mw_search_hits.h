#pragma once
// The molecular-weight lookup that calling programs ask for: the compounds of a nominal
// molecular weight in the main library, one line each.

#include <cstdint>
#include <string>

namespace tolvan {

struct SearchContext;

// Appends one line per hit whose spectrum can be read to `out` (file bytes, Windows-1252,
// CR LF): the name through the engine's name conversion, a tab, the formula, a tab, the
// CAS number, a tab, the registry number. Returns the number of lines; 0 when the
// connection has no main library or nothing was found.
int32_t WriteMWSearchHits(SearchContext& context, int32_t molecularWeight, std::string& out);

}  // namespace tolvan
