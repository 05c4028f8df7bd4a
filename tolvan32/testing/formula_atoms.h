#pragma once
// The number of atoms of one element in a plain formula ("C6H4Cl2": Cl 2), to judge
// estimates against the formulas of the public spectra.

#include <string_view>

namespace tolvan32::testing {

// Counts every "<symbol><digits>" of the formula (no digits: one); parentheses are not
// expanded.
int AtomCount(std::string_view formula, std::string_view symbol);

}  // namespace tolvan32::testing
