#include "tolvan/engine_client/spectrum_synonyms.h"

#include "common/name_codec.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

int GetSynonyms(const SpectrumRef& ref, std::vector<std::string>& out) {
  out.clear();
  for (const std::string& synonym : ref->Synonyms) out.push_back(DecodeNameCodes(synonym));
  return static_cast<int>(out.size());
}

}  // namespace tolvan
