#pragma once
// How the library-search options and the RI options become fields of a request.

#include <cstdint>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/engine_client/search_options.h"

namespace tolvan {

// Fills the library-search fields (search type to InChIKey) from `options`. The query is
// read for the precursor MW of types 3..5 taken from the spectrum: its MW, else the engine's
// estimate (command 32 on a request of its own), else its highest m/z.
void SetLibrarySearchParams(EngineRequest& request, const SearchOptions& options, const EngineSpectrumRecord& query);

// Fills the RI fields (flags, window, slope) from `ri`.
void SetRiSearchParams(EngineRequest& request, const RiSearchOptions& ri);

// A tolerance as the engine takes it: times 100 in single precision, and a positive one
// raised to the next representable value so that the engine never reads it as smaller.
float EngineTolerance(double tolerance);

}  // namespace tolvan
