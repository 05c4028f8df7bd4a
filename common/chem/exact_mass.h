#pragma once
// Exact (monoisotopic) masses: the mass of each element's most abundant isotope, the
// electron mass, and the exact mass of a formula or of an ion written as one. The masses
// are those of the element tables (element_tables.h), so that a search and an isotope
// pattern agree on every mass; deuterium ("D") is the isotope 2H.
//
// Load profile: the library builder and index builder call FormulaExactMass once per
// spectrum; the search commands once per query.

#include <optional>
#include <string>
#include <string_view>

namespace chem {

inline constexpr double kElectronMass = 0.000548579909065;
inline constexpr double kProtonMass = 1.007276466621;

// The mass of the most abundant isotope of `symbol` (case matters), nullopt for a text that
// is not one of ElementSymbols().
std::optional<double> MonoisotopicMass(std::string_view symbol);

struct FormulaMass {
  double mass = 0;   // exact mass, less the electrons an ion has lost (plus those it gained)
  int charge = 0;    // the ion's charge as the formula writes it, 0 for a neutral formula
};

// Reads a formula: element symbols with counts, parentheses with a multiplier, blanks
// ignored, and an ion's charge written after it ("C6H5O-", "[C29H35N2]+", "[C10H12N2O]2+"). Refuses (nullopt, with a reason in `error` when given) an empty text, an
// unknown symbol, unbalanced parentheses or brackets, a count above 100000, any other
// character.
std::optional<FormulaMass> FormulaExactMass(std::string_view formula, std::string* error = nullptr);

}  // namespace chem
