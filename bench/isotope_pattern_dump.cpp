// Writes the exact isotope pattern of every formula read from standard input, one formula
// per line, for bench/isotope_pattern_oracle.py:
//   formula <TAB> first mass number <TAB> nominal mass <TAB> monoisotopic mass
//   <TAB> bin:abundance:mean mass ... (listed bins)
// or "formula <TAB> refused" when the pattern function refuses the formula.
// With --table it writes the built-in isotope table instead:
//   symbol <TAB> mass number:exact mass:abundance ...

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/chem/element_tables.h"
#include "common/chem/isotope_pattern.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--table") {
    const auto& t = chem::BuiltInElementTables();
    for (int e = 0; e < chem::kElementCount; ++e) {
      const auto& iso = t.isotope[static_cast<size_t>(e)];
      std::printf("%s", iso.symb);
      const int lightest = t.at[static_cast<size_t>(e)].wt + iso.off;
      for (int k = 0; k < chem::kIsotopeCoefficients; ++k) {
        if (iso.coef[k] > 0) std::printf("\t%d:%.12f:%.12g", lightest + k, lightest + k + iso.mass_defect[k], iso.coef[k]);
      }
      std::printf("\n");
    }
    return 0;
  }
  std::vector<double> a(500), m(500);
  std::vector<int32_t> peaks(500);
  std::string formula;
  while (std::getline(std::cin, formula)) {
    if (formula.empty()) continue;
    chem::IsotopePatternResult r;
    const int listed =
        chem::ComputeIsotopePattern(chem::BuiltInElementTables(), formula, a, m, {}, peaks, 100, 1e-8, r);
    if (listed < 0) {
      std::printf("%s\trefused\n", formula.c_str());
      continue;
    }
    std::printf("%s\t%d\t%d\t%.10f", formula.c_str(), r.nominalMass + r.offset + r.shift, r.nominalMass, r.exactMass);
    for (int k = 0; k < listed; ++k) {
      const int bin = peaks[static_cast<size_t>(k)];
      std::printf("\t%d:%.12g:%.10f", bin, a[static_cast<size_t>(bin)], m[static_cast<size_t>(bin)]);
    }
    std::printf("\n");
  }
}
