#pragma once
// The formula normaliser: checks an elemental formula, rewrites it in canonical form
// (parentheses and hydrate dots expanded, each element once with its total count, elements
// in a fixed order) and returns its mass. Two forms share it: the engine's (`StandardHill`:
// average masses, at most ten elements, positive counts) and the interpreter's
// (`NormalizeFormulaText`: monoisotopic masses from the element tables' mass list, signed
// counts and group multipliers as in "H-2" or "(CH2)-2", at most 100 elements, formulas
// without carbon in alphabetical order). All working state lives in the call, so calls from
// several threads never meet.

#include <cstdint>
#include <span>
#include <string>

namespace chem {

enum HillFlags : int32_t {
  kHillOrderWithoutCarbon = 0x1,   // H after the elements up to Gd when there is no carbon
  kHillUpperCaseRetry = 0x2,       // when unknown letters remain, retry with b c d f h n o p s upper-cased
  kHillExpandHydrates = 0x4,       // A.nB becomes A(B)n
  kHillCutAtDot = 0x8,             // keep the part before the first dot
  kHillRefuseOtherCharacters = 0x10,  // refuse characters other than letters, digits, % ( ) .
};

// Results: the mass (> 0) when the text was rewritten; otherwise one of these.
inline constexpr double kHillEmpty = 0;
inline constexpr double kHillNoMass = 1;              // valid, but the mass is not above zero
inline constexpr double kHillUnbalanced = -1;         // parentheses do not balance
inline constexpr double kHillUnknownSymbol = -2;
inline constexpr double kHillTooLong = -3;            // 64 characters or more (also after hydrate expansion)
inline constexpr double kHillBadStart = -4;           // first character not "(", "%" or a letter
inline constexpr double kHillDotLeft = -5;            // a dot and neither hydrate flag
inline constexpr double kHillNoRoom = -6;             // canonical form longer than the text (nothing written)
inline constexpr double kHillRefusedCharacter = -7;   // with kHillRefuseOtherCharacters
inline constexpr double kHillTooManyElements = -8;    // more than ten elements, or a count above 4294967295

// Normalises the NUL-terminated `formula` (under 64 characters) in place. The text is
// rewritten only when the canonical form is not longer than the text passed in; a null
// pointer is an empty formula.
double StandardHill(char* formula, int32_t flags);

// The interpreter's form. `massList` is the mass list of the formula symbol table
// (ElementTables::massList). Returns the monoisotopic mass, or kHillEmpty, kHillNoMass,
// kHillUnbalanced, kHillUnknownSymbol (also for "+" and unknown letters after the retry),
// kHillTooLong (64 characters or more, or a canonical form that long), kHillBadStart,
// kHillDotLeft, kHillRefusedCharacter. `text` becomes the canonical form only on success and
// when that is not longer than the text passed in (else it stays as typed).
double NormalizeFormulaText(std::string& text, int32_t flags, std::span<const double> massList);

}  // namespace chem
