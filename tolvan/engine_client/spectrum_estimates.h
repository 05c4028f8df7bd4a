#pragma once
// The engine's estimates for one spectrum taken alone: its nominal molecular weight and its
// chlorine and bromine atoms, as texts and as the message boxes of the spectrum windows.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

namespace tolvan {

class SpectrumRef;

// Command 32 on the spectrum's peaks; 0 when the engine gives none (or the spectrum cannot
// travel to the engine).
int32_t EstimateNominalMW(const SpectrumRef& spectrum);
// Command 38 on the spectrum and its hits with their match and reverse factors: the best
// candidate, 0 when there is none; `mws` and `scores`, when both given, receive the first
// candidate and every further one with a score.
int32_t EstimateMwFromHits(const SpectrumRef& spectrum, const std::vector<SpectrumLocator>& hits,
                           const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                           std::vector<int32_t>* mws, std::vector<int32_t>* scores);
// Command 40: the counts with their probabilities and the explanation lines, each line ended
// by a line feed; empty when the spectrum cannot travel to the engine.
std::string EstimateClBr(const SpectrumRef& spectrum);

// "MW Estimates:-> %3d" and the spectrum's name below a blank line.
std::string EstimatedMWText(const SpectrumRef& spectrum);
// The chlorine and bromine text and the spectrum's name on the line after it.
std::string ClBrEstimateText(const SpectrumRef& spectrum);
// Both say instead why a spectrum the engine cannot take (more than 800 peaks) has no estimate.

// The two texts in a box with the information icon.
void ShowEstimatedMW(const SpectrumRef& spectrum);
void ShowClBrEstimate(const SpectrumRef& spectrum);

}  // namespace tolvan
