#pragma once
// The Any Peaks search: a peak query opened (17), one condition added per command 18 (after
// the engine turned the text of an accurate condition into a mass range), run (14) and
// always ended (15).

#include <cstdint>
#include <utility>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

// True on success or when there are no conditions (then the engine is not called). Engine
// errors show 4006 and return false.
bool EngineSearchAnyPeaks(EngineRequest& request, const std::vector<PeakCondition>& conditions, int32_t minConditions,
                          const EngineConstraintBlock* constraints, int32_t hitLimit,
                          std::vector<SpectrumLocator>& hits);

// The counts of the options page: pair k holds, first, the spectra meeting conditions 0..k
// together and, second, the spectra meeting condition k alone. A condition the engine refuses
// cuts both vectors there. True when every condition was accepted. `meeting`, when given,
// gets for each k the spectra meeting at least k + 1 of the accepted conditions (the hits of
// a search that requires k + 1), counted up to kSearchHitCapacity + 1: above that many the
// search would return an incomplete list.
bool EngineCountAnyPeaks(EngineRequest& request, std::vector<PeakCondition>& conditions,
                         std::vector<std::pair<int32_t, int32_t>>& counts, std::vector<int32_t>* meeting = nullptr);

}  // namespace tolvan
