#pragma once
// The formula of an SD data item as writers give it (charges, radical marks, slashes,
// capitals, dots between groups, parentheses with multipliers) rewritten in Hill order with
// an optional charge suffix ("C6H5Cl", "CaH2O2", "C2H6N+").
#include <cstddef>

namespace brenzik {

// Writes the normalised formula to `out` (at most size-1 characters; `out` may be `text`
// itself) and returns its nominal mass, or a value not above 0 when the text is no formula.
int NormalizeSdFormula(char* out, size_t size, const char* text);
// Rewrites `text` (at most 39 characters) in Hill order in place; the nominal mass or -1.
// With `isotopesAsElements`, D and T are sorted among the other elements.
int ParseFormulaToHill(char* text, bool isotopesAsElements);
// The nominal mass of an element symbol (D 2, T 3), 0 for any other text.
int NominalMassOfSymbol(const char* symbol);

}  // namespace brenzik
