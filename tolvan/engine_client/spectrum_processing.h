#pragma once
// The engine's clean-up of an edited spectrum before it is stored: the peaks and peak texts
// put in order and scaled to 999, the peak texts made into peaks, and the exact mass of a
// formula. Each replaces the spectrum through its reference, so other holders keep theirs.

#include <cstdint>
#include <string_view>

namespace tolvan {

class SpectrumRef;

// Command 98. False (the spectrum unchanged) when the engine refuses the record.
bool NormalizeSpectrumByEngine(SpectrumRef& spectrum);
// Commands 97 (`accurate`: the peak texts are accurate m/z) and 89. Without a precursor m/z
// afterwards the result carries no annotations. False (the spectrum unchanged) when command
// 97 fails; when command 89 fails the spectrum is still replaced and the result is false.
bool ProcessSpectrumByEngine(SpectrumRef& spectrum, bool accurate);
// The packed exact mass of a formula ("f=" query, command 88); 0 when the engine gives none
// or gives a range.
uint32_t GetFormulaExactMass(std::string_view formula);

}  // namespace tolvan
