/*
 * Turns two compact strings into the lines of a V2000 molfile and reads them back through the
 * molfile parser, so test molecules take the same route as real ones. A malformed bond or a
 * rejected molecule ends in an exception.
 */
#include "dormik/tests/test_molecules.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/formats/molfile_structure.h"

namespace dormik_test {

StructureRecord Drawing(const std::string& atoms, const std::string& bonds) {
  std::vector<std::string> symbols;
  {
    std::istringstream in(atoms);
    for (std::string s; in >> s;) symbols.push_back(s);
  }
  struct Bond {
    int a, b, type;
  };
  std::vector<Bond> list;
  {
    std::istringstream in(bonds);
    for (std::string s; in >> s;) {
      // The first separator splits the pair: "4=5" becomes atoms 4 and 5 with type 2. A colon
      // falls through to type 4, aromatic.
      const size_t at = s.find_first_of("-=#:");
      if (at == std::string::npos) throw std::invalid_argument("bond without a kind: " + s);
      const char kind = s[at];
      list.push_back({std::stoi(s.substr(0, at)), std::stoi(s.substr(at + 1)),
                      kind == '-' ? 1 : kind == '=' ? 2 : kind == '#' ? 3 : 4});
    }
  }
  // A molfile starts with three header lines, the last of them empty here; the counts line must be
  // the fourth.
  std::vector<std::string> lines = {"test", "  dormik", ""};
  char line[128];
  // Each count has a field of three columns, so a drawing has to stay below 1000 atoms and 1000
  // bonds.
  std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000", symbols.size(), list.size());
  lines.emplace_back(line);
  std::string charges;
  int charged = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    std::string symbol = symbols[i];
    int charge = 0;
    // Only one trailing sign is read, so "N+" becomes N with charge 1.
    if (!symbol.empty() && (symbol.back() == '+' || symbol.back() == '-')) {
      charge = symbol.back() == '+' ? 1 : -1;
      symbol.pop_back();
    }
    // Atoms on a spiral: every atom has a point of its own whatever the bonds.
    const double angle = 0.9 * static_cast<double>(i);
    const double radius = 1.5 + 0.6 * static_cast<double>(i);
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0",
                  radius * std::cos(angle), radius * std::sin(angle), 0.0, symbol.c_str());
    lines.emplace_back(line);
    if (charge != 0) {
      char item[32];
      std::snprintf(item, sizeof item, " %3zu %3d", i + 1, charge);
      charges += item;
      ++charged;
    }
  }
  for (const Bond& b : list) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0", b.a, b.b, b.type);
    lines.emplace_back(line);
  }
  // Charges go into one property line after the bonds, with 1-based atom numbers: "C N+ O O-"
  // gives "M  CHG  2   2   1   4  -1".
  if (charged > 0) {
    std::snprintf(line, sizeof line, "M  CHG%3d", charged);
    lines.emplace_back(std::string(line) + charges);
  }
  lines.emplace_back("M  END");
  formats::ParsedMolecule mol;
  std::string error;
  StructureRecord record{};
  if (!formats::ParseMolfile(lines, mol, error) || !formats::MoleculeToStructure(mol, record, error))
    throw std::invalid_argument("test molecule not read: " + error);
  return record;
}

StructureRecord Hexanone() { return Drawing("C C O C C C C", "1-2 2=3 2-4 4-5 5-6 6-7"); }

StructureRecord LinearAlkane(int carbons) {
  std::string atoms, bonds;
  // Three carbons give "C C C " and "1-2 2-3 "; Drawing splits at white space, so the trailing
  // blanks do not matter.
  for (int i = 1; i <= carbons; ++i) {
    atoms += "C ";
    if (i > 1) bonds += std::to_string(i - 1) + "-" + std::to_string(i) + " ";
  }
  return Drawing(atoms, bonds);
}

}  // namespace dormik_test
