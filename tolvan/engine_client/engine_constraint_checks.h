#pragma once
// What the engine says about the texts of the constraint editors: whether it can read a tags
// or peptide text, the packed mass window of exact-mass options, and that of one accurate
// peak condition. Each call runs on a fresh request of its own.

#include <cstdint>
#include <string_view>

#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/engine_client/exact_mass_options.h"

namespace tolvan {

// The texts go to the engine as a search sends them (Windows-1252, CR LF between lines).
// A text that does not fit its field of the constraint block, or holds a character the code
// page lacks, is refused without asking the engine: cut or replaced it would mean another
// condition.
bool CheckTagsConstraint(std::string_view text);
bool CheckPeptideSequence(std::string_view text);

// The engine's answer (0 when the window was computed) for the options' query text.
int32_t GetExactMassRange(const ExactMassOptions& options, uint32_t& low, uint32_t& high);

// The command that turns a peak condition's text into a mass window: 88 for an exact mass
// ('E'), 103 for an accurate m/z ('A'), 104 for an accurate loss ('D'), 0 for other kinds.
int32_t MassRangeCommandOf(char16_t kind);
// False for other kinds or when the engine refuses the condition.
bool GetPeakConditionMassRange(const PeakCondition& condition, uint32_t& low, uint32_t& high);

}  // namespace tolvan
