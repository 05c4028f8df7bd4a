/*
 * Holds a fixed list of element symbols, hands it out as a view and answers whether a text is in
 * it. The list is a compile-time constant, so the view stays valid for the whole run.
 */
#include "common/chem/element_symbols.h"

#include <algorithm>
#include <iterator>

namespace chem {
namespace {

// "Lu" before "Lr", as the symbol lists of the libraries have them.
constexpr std::string_view kElementSymbols[] = {
    "C",  "H",  "D",  "N",  "O",  "F",  "Na", "Si", "P",  "S",  "Cl", "K",  "Br",
    "I",  "Ac", "Ag", "Al", "Am", "Ar", "As", "At", "Au", "B",  "Ba", "Be", "Bi",
    "Bk", "Ca", "Cd", "Ce", "Cf", "Cm", "Co", "Cr", "Cs", "Cu", "Dy", "Er", "Es",
    "Eu", "Fe", "Fm", "Fr", "Ga", "Gd", "Ge", "He", "Hf", "Hg", "Ho", "In", "Ir",
    "Kr", "La", "Li", "Lu", "Lr", "Md", "Mg", "Mn", "Mo", "Nb", "Nd", "Ne", "Ni",
    "No", "Np", "Os", "Pa", "Pb", "Pd", "Pm", "Po", "Pr", "Pt", "Pu", "Ra", "Rb",
    "Re", "Rh", "Rn", "Ru", "Sb", "Sc", "Se", "Sm", "Sn", "Sr", "Ta", "Tb", "Tc",
    "Te", "Th", "Ti", "Tl", "Tm", "U",  "V",  "W",  "Xe", "Y",  "Yb", "Zn", "Zr",
};
// The array takes its size from its entries, so adding or dropping one stops the build here.
static_assert(std::size(kElementSymbols) == 104);

}  // namespace

std::span<const std::string_view> ElementSymbols() { return kElementSymbols; }

bool IsElementSymbol(std::string_view text) {
  // Whole strings are compared, so an empty text or a mere prefix does not match. "D" is in the
  // list but "T" is not.
  return std::find(std::begin(kElementSymbols), std::end(kElementSymbols), text) != std::end(kElementSymbols);
}

}  // namespace chem
