#include "tolvan/engine_client/spectrum_synonyms.h"

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/name_codec.h"

int GetSynonyms(const SpectrumRef& ref, std::vector<std::string>& out) {
  out.clear();
  for (const std::string& synonym : ref->Synonyms) out.push_back(DecodeNameCodes(synonym));
  return static_cast<int>(out.size());
}
