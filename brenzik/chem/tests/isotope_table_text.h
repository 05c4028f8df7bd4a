#pragma once
// Element and isotope tables written as a table of isotopes (".itbl"), for the import.

#include <cstdio>
#include <string>

#include "common/chem/element_tables.h"

namespace brenzik_test {

// The built-in tables as a table of isotopes, one element line and its continuation lines
// per element; `skip` leaves one element out.
inline std::string TableText(const chem::ElementTables& t, const std::string& skip = "") {
  std::string out = "; built-in tables\n";
  char line[256];
  for (int e = 0; e < chem::kElementCount; ++e) {
    const auto& at = t.at[static_cast<size_t>(e)];
    const auto& iso = t.isotope[static_cast<size_t>(e)];
    if (skip == at.elname) continue;
    const std::string number = e == 0 ? "1" : e == 1 ? "1a" : e == 2 ? "1b" : std::to_string(e - 1);
    double sum = 0;
    for (double c : iso.coef) sum += c;
    bool first = true;
    for (int k = 0; k < chem::kIsotopeCoefficients; ++k) {
      if (iso.coef[k] == 0) continue;
      const int a = at.wt + iso.off + k;
      if (first) {
        std::snprintf(line, sizeof line, "%s\t%s\t%d\t%.10f\t%.10f\n", number.c_str(), at.elname, a, a + iso.mass_defect[k],
                      100 * iso.coef[k] / sum);
      } else {
        std::snprintf(line, sizeof line, "\t\t%d\t%.10f\t%.10f\n", a, a + iso.mass_defect[k], 100 * iso.coef[k] / sum);
      }
      out += line;
      first = false;
    }
  }
  return out;
}

}  // namespace brenzik_test
