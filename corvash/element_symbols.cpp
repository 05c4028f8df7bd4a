// The element symbols that element constraints accept.

#include <iterator>
#include <string_view>

#include "corvash/corvash.h"

namespace {

// The common elements first, then the rest alphabetically ("Lu" before "Lr"); D stands
// for deuterium.
constexpr const char16_t* kElementSymbols[] = {
    u"C",  u"H",  u"D",  u"N",  u"O",  u"F",  u"Na", u"Si", u"P",  u"S",  u"Cl", u"K",  u"Br",
    u"I",  u"Ac", u"Ag", u"Al", u"Am", u"Ar", u"As", u"At", u"Au", u"B",  u"Ba", u"Be", u"Bi",
    u"Bk", u"Ca", u"Cd", u"Ce", u"Cf", u"Cm", u"Co", u"Cr", u"Cs", u"Cu", u"Dy", u"Er", u"Es",
    u"Eu", u"Fe", u"Fm", u"Fr", u"Ga", u"Gd", u"Ge", u"He", u"Hf", u"Hg", u"Ho", u"In", u"Ir",
    u"Kr", u"La", u"Li", u"Lu", u"Lr", u"Md", u"Mg", u"Mn", u"Mo", u"Nb", u"Nd", u"Ne", u"Ni",
    u"No", u"Np", u"Os", u"Pa", u"Pb", u"Pd", u"Pm", u"Po", u"Pr", u"Pt", u"Pu", u"Ra", u"Rb",
    u"Re", u"Rh", u"Rn", u"Ru", u"Sb", u"Sc", u"Se", u"Sm", u"Sn", u"Sr", u"Ta", u"Tb", u"Tc",
    u"Te", u"Th", u"Ti", u"Tl", u"Tm", u"U",  u"V",  u"W",  u"Xe", u"Y",  u"Yb", u"Zn", u"Zr",
};
static_assert(std::size(kElementSymbols) == 104);

}  // namespace

extern "C" {

CORVASH_API int32_t FindElement(const char16_t* text) {
  if (text == nullptr) return 0;
  const std::u16string_view wanted(text);
  for (const char16_t* symbol : kElementSymbols) {
    if (wanted == symbol) return 1;
  }
  return 0;
}

CORVASH_API int32_t GetElementSymbolCount(void) { return static_cast<int32_t>(std::size(kElementSymbols)); }

CORVASH_API const char16_t* GetElementSymbol(int32_t index) {
  if (index < 0 || index >= GetElementSymbolCount()) return nullptr;
  return kElementSymbols[index];
}

CORVASH_API int32_t SetElementStrings(CorvashAddStringProc addString, void* context) {
  if (addString == nullptr) return 0;
  for (const char16_t* symbol : kElementSymbols) {
    try {
      addString(context, symbol);
    } catch (...) {
      return 0;  // a filler that throws ends the list; nothing crosses the boundary
    }
  }
  return 0;
}

}  // extern "C"
