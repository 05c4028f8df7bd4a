#pragma once
// How the calculators read a formula typed into one of their fields.

#include <cstdint>

namespace brenzik {

// The normaliser's option set for the interpreter's formula fields: order without carbon,
// upper-case retry, hydrates expanded, other characters refused.
inline constexpr int32_t kFormulaFieldOptions = 23;

}  // namespace brenzik
