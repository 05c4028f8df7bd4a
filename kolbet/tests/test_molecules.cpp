/*
 * Builds the small molecules the tests feed to the estimation, by three routes. MolText writes a
 * molfile that MoleculeOf splits with Lines, parses and converts; Direct fills the molecule
 * without any reader; Drawing fills a structure record for the drawing input. Bonds number their
 * atoms from 1 on all routes, and Ring and Plus assemble bond lists for them.
 */
#include "test_molecules.h"

#include <cstdio>
#include <cstring>

#include "common/formats/molfile_structure.h"

namespace kolbet_test {

std::string MolText(const std::vector<std::string>& symbols, const std::vector<Bond>& bonds,
                    const std::vector<std::string>& extraLines) {
  std::string text = "test\n  kolbet\n\n";
  char line[128];
  // Molfile fields are found by column, so each number is padded to its width: bond {1, 2, 1}
  // becomes "  1  2  1  0". Counts above 999 or symbols longer than three characters would shift
  // what follows.
  std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", symbols.size(), bonds.size());
  text += line;
  for (size_t i = 0; i < symbols.size(); ++i) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                  static_cast<double>(i), 0.0, 0.0, symbols[i].c_str());
    text += line;
  }
  for (const Bond& b : bonds) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", b.first, b.second, b.type);
    text += line;
  }
  for (const std::string& l : extraLines) text += l + "\n";
  text += "M  END\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A line counts only when its newline is found, so text after the last newline is left out;
  // MolText ends every line with one.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool MoleculeOf(const std::string& molText, kolbet::InputMolecule& mol) {
  formats::ParsedMolecule parsed;
  std::string error;
  if (!formats::ParseMolfile(Lines(molText), parsed, error)) return false;
  return kolbet::MoleculeFromMolfile(parsed, mol);
}

// Atom numbers are not shifted: the bonds of `b` must already carry their numbers in the joined
// molecule, which is what `from` in Ring is for.
std::vector<Bond> Plus(std::vector<Bond> a, const std::vector<Bond>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

kolbet::InputMolecule Direct(const std::vector<std::string>& symbols, const std::vector<Bond>& bonds) {
  kolbet::InputMolecule mol;
  for (const auto& s : symbols) mol.atoms.push_back({0, 0, 0, s});
  for (const Bond& b : bonds) mol.bonds.push_back({b.first, b.second, b.type});
  return mol;
}

std::vector<Bond> Ring(int from, int size, bool aromatic, bool firstDouble) {
  std::vector<Bond> bonds;
  for (int i = 0; i < size; ++i) {
    // With size 6 and firstDouble the types run 2, 1, 2, 1, 2, 1, and the last bond closes from
    // atom from+5 to `from`. With an odd size the first and last bonds get the same type and meet
    // at `from`.
    const int type = aromatic ? 4 : ((i % 2 == 0) == firstDouble ? 2 : 1);
    bonds.push_back({from + i, from + (i + 1) % size, type});
  }
  return bonds;
}

StructureRecord Drawing(const std::vector<DrawnAtom>& atoms, const std::vector<Bond>& bonds,
                        const std::vector<DrawnAtom>& loosePoints) {
  StructureRecord r;
  // Clearing the record also supplies the terminating zero of each label, since strncpy below
  // fills at most one byte less than the slot.
  std::memset(&r, 0, sizeof r);
  int p = 0;
  for (size_t b = 0; b < bonds.size(); ++b) {
    const DrawnAtom& x = atoms[static_cast<size_t>(bonds[b].first - 1)];
    const DrawnAtom& y = atoms[static_cast<size_t>(bonds[b].second - 1)];
    r.pointX[p] = x.x;
    r.pointY[p++] = x.y;
    r.pointX[p] = y.x;
    r.pointY[p++] = y.y;
    // The record counts bond types from 0, so a single bond is stored as 0.
    r.bondType[b] = static_cast<uint8_t>(bonds[b].type - 1);
  }
  // Taken before the loose points are added: bond b owns points 2b and 2b+1, and everything from
  // this count on belongs to no bond.
  r.bondEndCount = p;
  std::vector<DrawnAtom> labelled;
  for (const DrawnAtom& a : atoms)
    if (!a.label.empty()) labelled.push_back(a);
  for (const DrawnAtom& a : loosePoints) {
    r.pointX[p] = a.x;
    r.pointY[p++] = a.y;
    if (!a.label.empty()) labelled.push_back(a);
  }
  r.pointCount = p;
  for (size_t l = 0; l < labelled.size(); ++l) {
    r.labelX[l] = labelled[l].x;
    r.labelY[l] = labelled[l].y;
    std::strncpy(r.labelText + l * kStructureLabelSlot, labelled[l].label.c_str(), kStructureLabelSlot - 1);
  }
  r.labelCount = static_cast<int32_t>(labelled.size());
  return r;
}

}  // namespace kolbet_test
