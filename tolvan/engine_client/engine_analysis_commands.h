#pragma once
// Analyses of one spectrum: molecular weight from its hits, substructure scores, and the
// chlorine and bromine estimate.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

inline constexpr int kSubstructureValueCount = 541;

// Sends the first n hits (n = the shortest of the three vectors) with their match and reverse
// factors. Returns the best molecular-weight candidate; when both outs are given they receive
// the first candidate and every further one (of five) whose score is nonzero.
int32_t EngineEstimateMWFromHits(EngineRequest& request, const EngineSpectrumRecord& query,
                                 const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                                 const std::vector<SpectrumLocator>& hits, std::vector<int32_t>* mws,
                                 std::vector<int32_t>* scores);
bool EngineSubstructureScores(EngineRequest& request, const EngineSpectrumRecord& query,
                              const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                              const std::vector<SpectrumLocator>& hits,
                              std::array<int32_t, kSubstructureValueCount>& values);
// "Cl=%d, Br=%d Probability=%d%%\n", the presence probabilities that were given, then up to
// eight explanation lines.
std::string EngineEstimateClBr(EngineRequest& request, const EngineSpectrumRecord& record);

}  // namespace tolvan
