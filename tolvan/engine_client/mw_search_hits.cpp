/*
 * Turns the engine's hits for one nominal weight in the main library into text lines: each hit is
 * read back as a spectrum, its name is converted by the engine, and the row is appended to the
 * caller's buffer as Windows-1252 bytes.
 */
#include "tolvan/engine_client/mw_search_hits.h"

#include <vector>

#include "platform/codepage.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {

int32_t WriteMWSearchHits(SearchContext& context, int32_t molecularWeight, std::string& out) {
  if (molecularWeight <= 0) return 0;
  const std::unique_ptr<SearchResult> result = RunPrimaryLibraryMWSearch(context, molecularWeight);
  if (!result) return 0;
  int32_t lines = 0;
  for (const SpectrumLocator& hit : result->hits) {
    SpectrumRef spectrum;
    // A hit that cannot be read is left out and not counted, so the return value matches the lines
    // appended and can be below the number of hits.
    if (!ReadSpectrum(context, hit, spectrum)) continue;
    std::string name = spectrum->Name;
    EngineRequestPtr convert = MakeEngineRequest();
    EngineConvertName(*convert, name);
    const std::string line = name + "\t" + spectrum->Formula + "\t" + std::to_string(spectrum->CasNumber) + "\t" +
                             std::to_string(spectrum->RegistryNumber) + "\r\n";
    out += platform::Utf8ToCp1252Lossy(line);
    ++lines;
  }
  return lines;
}

}  // namespace tolvan
