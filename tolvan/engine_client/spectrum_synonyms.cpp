/*
 * Replaces the contents of `out` with what DisplaySynonyms returns and answers with their number.
 */
#include "tolvan/engine_client/spectrum_synonyms.h"

#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

int GetSynonyms(const SpectrumRef& ref, std::vector<std::string>& out) {
  out = DisplaySynonyms(ref.get());
  return static_cast<int>(out.size());
}

}  // namespace tolvan
