/*
 * Turns a structure drawing or a molfile into the plain atom and bond lists that an estimate
 * starts from. A drawing's atoms are found by comparing coordinates, and its labels then replace
 * the default carbon symbols. A molfile is cut to its first record, parsed, corrected by its alias
 * texts and passed through aromaticity perception before its atoms are copied. Both routes strip
 * hydrogen counts from the symbols and finish by removing explicit hydrogens, which has to come
 * last because it goes by the final symbols and bond types.
 */
#include "kolbet/molecule_input.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "common/formats/molfile_structure.h"
#include "common/structure_record.h"
#include "kolbet/aromaticity.h"
#include "platform/files.h"

namespace kolbet {
namespace {

// The atom at a point, appended when it is new; -1 when 254 atoms exist already.
int AtomAt(InputMolecule& mol, float x, float y) {
  // Exact comparison works because the drawing's coordinates all pass through the same narrowing
  // to float.
  for (size_t i = 0; i < mol.atoms.size(); ++i)
    if (mol.atoms[i].x == x && mol.atoms[i].y == y) return static_cast<int>(i);
  // Tested after the search, so a point that already has its atom is still found when the list is
  // full.
  if (mol.atoms.size() >= kMaxDrawingAtoms) return -1;
  mol.atoms.push_back({x, y, 0.0f, "C"});
  return static_cast<int>(mol.atoms.size()) - 1;
}

std::string WithoutChargeMarks(std::string text) {
  std::erase_if(text, [](char c) { return c == '.' || c == '+' || c == '-' || c == '^'; });
  return text;
}

bool UsableSymbol(const std::string& symbol) { return !symbol.empty() && symbol.size() <= 3; }

// True when the counts line names a version ("V2000"), which makes "M  END" obligatory.
bool NamesVersion(const std::string& countsLine) {
  // Looks at columns 33 to 38 counted from 0; a shorter line simply names no version.
  for (size_t i = 33; i < countsLine.size() && i < 39; ++i)
    if (countsLine[i] != ' ') return true;
  return false;
}

}  // namespace

std::string WithoutHydrogenCount(std::string label) {
  // A lone hydrogen keeps its symbol, since RemoveExplicitHydrogens looks for exactly "H".
  if (label == "H") return label;
  const size_t h = label.find('H');
  if (h == std::string::npos) return label;
  size_t end = h + 1;
  while (end < label.size() && std::isdigit(static_cast<unsigned char>(label[end]))) ++end;
  label.erase(h, end - h);
  return label;
}

bool MoleculeFromDrawing(const StructureRecord& record, InputMolecule& mol) {
  mol = InputMolecule{};
  const StructureRecordCounts counts = CheckedStructureCounts(record);
  if (record.bondEndCount <= 0 || counts.bonds <= 0 || counts.bonds > kMaxDrawingAtoms) return false;
  const auto point = [&record](int i) {
    return std::pair{static_cast<float>(record.pointX[i]), static_cast<float>(record.pointY[i])};
  };
  for (int b = 0; b < counts.bonds; ++b) {
    // Bond b runs between points 2b and 2b + 1; bonds that share an end point meet in one atom.
    const auto [x1, y1] = point(2 * b);
    const auto [x2, y2] = point(2 * b + 1);
    const int first = AtomAt(mol, x1, y1);
    const int second = AtomAt(mol, x2, y2);
    if (first < 0 || second < 0) return false;
    // Atom numbers are 1-based, and the drawing's bond types start at 0, so a stored 0 becomes 1,
    // a single bond.
    mol.bonds.push_back({first + 1, second + 1, record.bondType[b] + 1});
  }
  // The points after the bond ends are atoms without bonds. One that coincides with an existing
  // atom makes the whole drawing fail.
  for (int p = 2 * counts.bonds; p < counts.points; ++p) {
    const auto [x, y] = point(p);
    for (const InputAtom& a : mol.atoms)
      if (a.x == x && a.y == y) return false;
    if (mol.atoms.size() >= kMaxDrawingAtoms) return false;
    mol.atoms.push_back({x, y, 0.0f, "C"});
  }
  for (int l = 0; l < counts.labels; ++l) {
    const float x = static_cast<float>(record.labelX[l]), y = static_cast<float>(record.labelY[l]);
    InputAtom* atom = nullptr;
    for (InputAtom& a : mol.atoms)
      if (a.x == x && a.y == y) {
        atom = &a;
        break;
      }
    if (atom == nullptr) return false;
    const char* slot = record.labelText + static_cast<size_t>(l) * static_cast<size_t>(counts.labelSlotWidth);
    // Reads at most 5 bytes and never past the slot, so a label that fills its slot needs no
    // terminator.
    const size_t length = strnlen(slot, std::min<size_t>(5, static_cast<size_t>(counts.labelSlotWidth)));
    // Charge marks go first: "H+" becomes "H" and is kept, whereas in the other order its "H"
    // would be erased and nothing usable would remain.
    const std::string symbol = WithoutHydrogenCount(WithoutChargeMarks(std::string(slot, length)));
    if (!UsableSymbol(symbol)) return false;
    atom->symbol = symbol;
  }
  RemoveExplicitHydrogens(mol);
  return true;
}

bool ApplyAlias(const std::string& alias, std::string& symbol, int& charge, int& radical, int& massDiff) {
  std::string text;
  for (char c : alias) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    // Drops leading white space and all but the first of a run, so the length limit below applies
    // to the collapsed text.
    if (space && (text.empty() || text.back() == ' ')) continue;
    text += space ? ' ' : c;
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty() || text.size() > 5) return false;

  int newCharge = 0, marks = 0;
  std::string rest;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '+' || c == '-') {
      char last = c;
      // Each sign counts one, and a number after the run replaces the last sign's share: "++"
      // gives 2, "+2" gives 1 + (2 - 1) = 2, "-3" gives -1 - 2 = -3.
      for (; i < text.size() && (text[i] == '+' || text[i] == '-'); ++i) {
        newCharge += text[i] == '+' ? 1 : -1;
        last = text[i];
      }
      int number = 0;
      bool hasNumber = false;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        number = number * 10 + (text[i] - '0');
        hasNumber = true;
      }
      if (hasNumber) newCharge += (number - 1) * (last == '+' ? 1 : -1);
    } else if (c == '^') {
      for (; i < text.size() && text[i] == '^'; ++i) ++marks;
    } else {
      rest += c;
      ++i;
    }
  }
  int newRadical = 0;
  // Signs and carets are already out of `rest`, so "C.+" still ends in its dot here and yields
  // charge 1 and radical 2. A final colon decides alone, whatever carets were counted.
  if (!rest.empty() && rest.back() == ':') {
    rest.pop_back();
    newRadical = 1;
  } else {
    while (!rest.empty() && rest.back() == '.') {
      rest.pop_back();
      ++marks;
    }
    // Molfile radical codes: one mark is a doublet (2), two are a triplet (3), and any other
    // number means no radical.
    newRadical = marks == 1 ? 2 : marks == 2 ? 3 : 0;
  }
  if (rest == "D" || rest == "T") {
    massDiff = rest == "D" ? 1 : 2;
    rest = "H";
  }
  symbol = rest;
  charge = newCharge;
  radical = newRadical;
  return true;
}

bool MoleculeFromMolfile(formats::ParsedMolecule parsed, InputMolecule& mol) {
  mol = InputMolecule{};
  if (parsed.atoms.size() > kMaxFileAtoms || parsed.bonds.size() > kMaxFileAtoms) return false;
  for (auto& a : parsed.atoms) {
    // A refused alias is ignored and the atom stays as the file gave it. Aliases come before
    // perception so that it sees the symbols, charges and radicals they set.
    if (!a.alias.empty()) ApplyAlias(a.alias, a.symbol, a.charge, a.radical, a.massDiff);
    // Renaming the isotopes keeps them in the molecule, because only atoms named "H" are removed
    // later.
    if (a.symbol == "H" && a.massDiff == 1) a.symbol = "D";
    else if (a.symbol == "H" && a.massDiff == 2) a.symbol = "T";
  }
  if (!PerceiveAromaticity(parsed)) return false;
  for (const auto& a : parsed.atoms) {
    const std::string symbol = WithoutHydrogenCount(a.symbol);
    if (!UsableSymbol(symbol)) return false;
    mol.atoms.push_back({0.0f, 0.0f, 0.0f, symbol});
  }
  for (const auto& b : parsed.bonds) mol.bonds.push_back({b.first, b.second, b.type});
  RemoveExplicitHydrogens(mol);
  return true;
}

bool MoleculeFromMolFile(const std::string& path, InputMolecule& mol) {
  const std::optional<std::string> text = platform::ReadWholeFile(path);
  if (!text) return false;
  std::istringstream in(*text);
  std::vector<std::string> lines;
  bool ended = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first record of an SD file is read.
    if (line == "$$$$") break;
    if (line.rfind("M  END", 0) == 0) ended = true;
    lines.push_back(std::move(line));
    if (ended) break;
  }
  // The fourth line is the counts line, so it must exist before its version is looked at.
  if (lines.size() < 4 || (!ended && NamesVersion(lines[3]))) return false;
  formats::ParsedMolecule parsed;
  std::string error;
  if (!formats::ParseMolfile(lines, parsed, error)) return false;
  return MoleculeFromMolfile(std::move(parsed), mol);
}

void RemoveExplicitHydrogens(InputMolecule& mol) {
  for (;;) {
    // The search restarts from the first atom after each removal, as the numbers have shifted. Of
    // two hydrogens bonded to each other, the first goes and the second, now without a bond, ends
    // the loop.
    size_t h = 0;
    while (h < mol.atoms.size() && mol.atoms[h].symbol != "H") ++h;
    if (h == mol.atoms.size()) return;
    const int number = static_cast<int>(h) + 1;
    int bondCount = 0;
    size_t bond = 0;
    for (size_t b = 0; b < mol.bonds.size(); ++b)
      if (mol.bonds[b].first == number || mol.bonds[b].second == number) {
        ++bondCount;
        bond = b;
      }
    if (bondCount != 1 || mol.bonds[bond].type != 1) return;
    mol.atoms.erase(mol.atoms.begin() + static_cast<std::ptrdiff_t>(h));
    mol.bonds.erase(mol.bonds.begin() + static_cast<std::ptrdiff_t>(bond));
    for (InputBond& b : mol.bonds) {
      // Closes the gap in the numbering: with atom 3 gone, a bond 4-5 becomes 3-4. No bond still
      // names the removed atom, since its only one was erased above.
      if (b.first > number) --b.first;
      if (b.second > number) --b.second;
    }
  }
}

}  // namespace kolbet
