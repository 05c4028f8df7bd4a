/*
 * Counts what one library offers a search type, from its descriptor file for type 9 and by asking
 * the engine about its spectra for the others.
 */
#include "tolvan/engine_client/library_counts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_list.h"
#include "yarbel/yarbel.h"

namespace tolvan {

std::optional<int32_t> LibraryItemCount(const LibraryList& libraries, int index, int32_t searchType) {
  if (index < 0 || index >= libraries.size()) return std::nullopt;
  const LibraryRecord& library = libraries.record(index);
  if (searchType == kSearchStructureSimilarity) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::u8path(library.path) / "Cmb_U_base.sdb";
    // With the error_code overload a failed file check gives false instead of an exception, so it
    // too ends as nullopt.
    if (!std::filesystem::is_regular_file(base, error)) return std::nullopt;
    // A negative result is returned as 0, not as nullopt.
    return std::max(GetNumberUVectors(base.string().c_str()), 0);
  }
  EngineRequestPtr request = MakeEngineRequest();
  return CountLibrarySpectra(*request, index, library.kind);
}

}  // namespace tolvan
