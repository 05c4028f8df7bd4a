// Drawing -> atom table: end points with equal coordinates are one atom, labels give the
// elements, unlabelled end points are carbons; implicit hydrogens from the bond orders.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "common/structure_record.h"
#include "yarbel/molecule.h"

namespace yarbel {

// PerceivedAtom::element holds a row number, and the row order also decides which symbol
// LabelSymbol finds first and the sequence of a formula, so moving a row changes all three. The
// number beside a symbol is the valence that implicit hydrogens fill up.
const ElementRow kElementTable[kElementRows] = {
    {"H", 1},  {"?", 1},  {"Li", 1}, {"Be", 2}, {"B", 3},  {"C", 4},  {"N", 3},  {"O", 2},  {"F", 1},  {"Ne", 0},
    {"Na", 1}, {"Mg", 2}, {"Al", 3}, {"Si", 4}, {"P", 3},  {"S", 2},  {"Cl", 1}, {"Ar", 0}, {"K", 1},  {"Ca", 2},
    {"Sc", 3}, {"Ti", 4}, {"V", 3},  {"Cr", 2}, {"Mn", 4}, {"Fe", 5}, {"Co", 5}, {"Ni", 4}, {"Cu", 4}, {"Zn", 4},
    {"Ga", 3}, {"Ge", 4}, {"As", 3}, {"Se", 2}, {"Br", 1}, {"Kr", 0}, {"Rb", 1}, {"Sr", 2}, {"Y", 4},  {"Zr", 4},
    {"Nb", 0}, {"Mo", 0}, {"Tc", 0}, {"Ru", 0}, {"Rh", 0}, {"Pd", 0}, {"Ag", 1}, {"Cd", 0}, {"In", 0}, {"Sn", 4},
    {"Sb", 3}, {"Te", 0}, {"I", 1},  {"Xe", 0}, {"Cs", 1}, {"Ba", 0}, {".", 1},  {"D", 1},  {"La", 0}, {"Ce", 0},
    {"Pr", 0}, {"Nd", 0}, {"Pm", 0}, {"Sm", 0}, {"Eu", 0}, {"Gd", 0}, {"Tb", 0}, {"Dy", 0}, {"Ho", 0}, {"Er", 0},
    {"Tm", 0}, {"Yb", 0}, {"Lu", 0}, {"Hf", 0}, {"Ta", 0}, {"W", 0},  {"Re", 0}, {"Os", 0}, {"Ir", 0}, {"Pt", 0},
    {"Au", 2}, {"Hg", 2}, {"Tl", 0}, {"Pb", 4}, {"Bi", 0}, {"Po", 0}, {"At", 0}, {"Rn", 0}, {"Fr", 0}, {"Ra", 0},
    {"Ac", 0}, {"Th", 0}, {"Pa", 0}, {"U", 0}};

namespace {

// Clears the whole field first, so that "C" set over "Cl" leaves no second letter behind.
void SetSymbol(PerceivedAtom& atom, const char* symbol) {
  std::memset(atom.symbol, 0, sizeof atom.symbol);
  std::memcpy(atom.symbol, symbol, std::min<size_t>(std::strlen(symbol), 2));
}

// The element symbol a label names: the first table row (from Li on) whose first letter
// occurs in the label and whose second letter, if any, follows it; "x" for none.
std::string LabelSymbol(const std::string& text) {
  // Row order, not the position in the label, decides: "NO" and "ON" both give N, whose row comes
  // before O. Starting behind the hydrogen row lets "OH" give O.
  for (int row = 2; row < kElementRows; ++row) {
    const char* symbol = kElementTable[row].symbol;
    const size_t at = text.find(symbol[0]);
    if (at == std::string::npos) continue;
    const char c = at + 1 < text.size() ? text[at + 1] : '\0';
    // In "Cl" the l rules out row C and later matches row Cl; in "CH3" the capital H lets C stand
    // alone.
    const bool standsAlone = c == '\0' || std::isupper(static_cast<unsigned char>(c)) ||
                             std::isdigit(static_cast<unsigned char>(c));
    if (standsAlone ? symbol[1] == '\0' : symbol[1] == c) return symbol;
  }
  // No table row is called "x", so PerceiveAtoms answers -10 if the atom keeps this symbol.
  return "x";
}

int FindRow(const char* symbol, int from) {
  for (int row = from; row < kElementRows; ++row) {
    if (std::strcmp(kElementTable[row].symbol, symbol) == 0) return row;
  }
  return -1;
}

// Numbers atoms in the order their end points first appear, then fills the neighbour lists from
// the resolved bonds. Needs at least one bond and a zeroed molecule, because neighbour counts and
// census are incremented from what they hold.
int BuildAtomTable(const StructureDrawing& d, PerceivedMolecule& m) {
  const int bonds = static_cast<int>(d.bonds.size());
  int count = 0;
  const auto add = [&](int16_t x, int16_t y, bool always) {
    if (!always) {
      for (int a = 0; a < count; ++a) {
        if (m.atoms[a].x == x && m.atoms[a].y == y) return true;
      }
    }
    if (count >= kMaxAtoms) return false;  // more distinct end points than the table holds
    m.atoms[count].x = x;
    m.atoms[count].y = y;
    ++count;
    return true;
  };
  // The ends of bond 0 skip the duplicate test and stay two atoms even at equal coordinates.
  add(d.bonds[0].x1, d.bonds[0].y1, true);
  add(d.bonds[0].x2, d.bonds[0].y2, true);
  for (int b = 1; b < bonds; ++b) {
    if (!add(d.bonds[b].x1, d.bonds[b].y1, false) || !add(d.bonds[b].x2, d.bonds[b].y2, false)) return -10;
  }
  m.atomCount = static_cast<int16_t>(count);
  // End point -> atom; the later atom when bond 0's two end points coincide.
  const auto atomAt = [&](int16_t x, int16_t y) {
    for (int a = count - 1; a >= 0; --a) {
      if (m.atoms[a].x == x && m.atoms[a].y == y) return a;
    }
    return -1;
  };
  std::vector<int> first(bonds), second(bonds);
  for (int b = 0; b < bonds; ++b) {
    first[b] = atomAt(d.bonds[b].x1, d.bonds[b].y1);
    second[b] = atomAt(d.bonds[b].x2, d.bonds[b].y2);
  }
  // A bond between two atoms is entered under both, and neighbours[i] and bondTypes[i] describe
  // the same bond.
  for (int a = 0; a < count; ++a) {
    PerceivedAtom& atom = m.atoms[a];
    for (int b = 0; b < bonds; ++b) {
      int other;
      if (first[b] == a) other = second[b];
      else if (second[b] == a) other = first[b];
      else continue;
      if (atom.neighbourCount >= kMaxNeighbours) return -10;
      atom.neighbours[atom.neighbourCount] = static_cast<uint8_t>(other);
      atom.bondTypes[atom.neighbourCount] = d.bonds[b].type;
      ++atom.neighbourCount;
    }
  }
  m.bondCount = static_cast<int16_t>(bonds);
  for (const DrawingBond& b : d.bonds) {
    if (b.type < 25) ++m.bondCensus[b.type];
  }
  for (int a = 0; a < count; ++a) SetSymbol(m.atoms[a], "C");
  return 1;
}

// Finds the atom through the coordinates of the end point a label names, so the label holds for
// all bonds meeting there. If two labels reach one atom, the later one wins.
int ApplyLabels(const StructureDrawing& d, PerceivedMolecule& m, bool& hydrogenLabels) {
  for (const DrawingLabel& label : d.labels) {
    std::string text;
    for (char c : label.text) {
      if (c != '^') text.push_back(c);
    }
    const int p = label.point;
    // End points count from 1, two to a bond: 5 is the first end of bonds[2], as (5 + 1) / 2 - 1 =
    // 2, and 6 is its second end, as 6 / 2 - 1 = 2.
    if (p <= 0 || p > 2 * static_cast<int>(d.bonds.size())) return -10;
    const DrawingBond& bond = d.bonds[p % 2 == 1 ? (p + 1) / 2 - 1 : p / 2 - 1];
    const int16_t x = p % 2 == 1 ? bond.x1 : bond.x2;
    const int16_t y = p % 2 == 1 ? bond.y1 : bond.y2;
    int atom = -1;
    // Searches backwards as atomAt does, so that with coinciding ends of bond 0 the label lands on
    // the atom that received the bonds.
    for (int a = m.atomCount - 1; a >= 0; --a) {
      if (m.atoms[a].x == x && m.atoms[a].y == y) {
        atom = a;
        break;
      }
    }
    if (atom < 0 || atom > kMaxAtoms - 1) return -10;
    if (text.find('.') != std::string::npos) {
      SetSymbol(m.atoms[atom], "x.");
    } else if (!text.empty() && text.find_first_not_of('H') == std::string::npos) {
      SetSymbol(m.atoms[atom], "H");
      hydrogenLabels = true;
    } else {
      SetSymbol(m.atoms[atom], LabelSymbol(text).c_str());
    }
  }
  return 1;
}

// Bonds to labelled hydrogens are part of the sum, so this must run before those atoms are
// removed; RemoveAtom then gives each one back to its neighbour's count.
void SetImplicitHydrogens(PerceivedMolecule& m) {
  for (int a = 0; a < m.atomCount; ++a) {
    PerceivedAtom& atom = m.atoms[a];
    double sum = 0;
    for (int i = 0; i < atom.neighbourCount; ++i) {
      const int t = atom.bondTypes[i];
      if (t >= 1 && t <= 3) sum += t;
      else if (t == 4) sum += 1.5;
    }
    // Truncates the half: three bonds of type 4 make 4.5, taken as 4, and leave a carbon no
    // hydrogen; two make 3 and leave it one.
    const int s = static_cast<int>(sum);
    int h = 0;
    if (std::strcmp(atom.symbol, "P") == 0) {
      // Sums 1 and 2 are filled up to 3, sum 4 up to 5; other sums get no hydrogen.
      h = s == 1 ? 2 : s == 2 ? 1 : s == 4 ? 1 : 0;
    } else {
      const int row = FindRow(atom.symbol, 2);
      if (row >= 0) h = std::max(0, kElementTable[row].valence - s);
    }
    atom.hydrogens = static_cast<int8_t>(h);
  }
}

// Walks depth first from atom 0, which must exist. Atoms are marked when pushed, not when popped,
// so each enters the stack at most once and kMaxAtoms places suffice.
bool Connected(PerceivedMolecule& m) {
  for (int a = 0; a < m.atomCount; ++a) m.atoms[a].visit = 0;
  int stack[kMaxAtoms];
  int top = 0, reached = 1;
  stack[top++] = 0;
  m.atoms[0].visit = 1;
  while (top > 0) {
    const PerceivedAtom& atom = m.atoms[stack[--top]];
    for (int i = 0; i < atom.neighbourCount; ++i) {
      PerceivedAtom& n = m.atoms[atom.neighbours[i]];
      if (n.visit) continue;
      n.visit = 1;
      ++reached;
      stack[top++] = atom.neighbours[i];
    }
  }
  return reached == m.atomCount;
}

// Symbols follow the table rows, so hydrogen leads: a singly bonded chain C-C-O carries 3 + 2 + 1
// hydrogens and gives "H6C2O".
void WriteFormula(PerceivedMolecule& m) {
  int counts[kElementRows] = {};  // int counts: 255 hydrogens and more stay right
  for (int a = 0; a < m.atomCount; ++a) {
    const PerceivedAtom& atom = m.atoms[a];
    if (atom.neighbourCount < 1) continue;
    ++counts[atom.element];
    counts[0] += atom.hydrogens;
  }
  std::string text;
  for (int row = 0; row < kElementRows; ++row) {
    const char* symbol = kElementTable[row].symbol;
    if (counts[row] == 0 || !std::isupper(static_cast<unsigned char>(symbol[0]))) continue;
    text += symbol;
    if (counts[row] > 1) text += std::to_string(counts[row]);
  }
  std::memset(m.formula, 0, sizeof m.formula);
  // A formula of more than 29 characters is left empty, not cut short.
  if (text.size() <= 29) std::memcpy(m.formula, text.data(), text.size());
}

// Symbols must be set before hydrogens are counted, and element rows before the formula. Answers
// -10 for a drawing without bonds, a limit exceeded or an unknown symbol, and -11 when no atom
// remains or the atoms are not all connected.
int PerceiveAtoms(const StructureDrawing& d, PerceivedMolecule& m) {
  std::memset(&m, 0, sizeof m);
  if (d.bonds.empty()) return -10;
  if (int r = BuildAtomTable(d, m); r != 1) return r;
  bool hydrogenLabels = false;
  if (int r = ApplyLabels(d, m, hydrogenLabels); r != 1) return r;
  SetImplicitHydrogens(m);
  int carbons = 0;
  for (int a = 0; a < m.atomCount; ++a) {
    const int row = FindRow(m.atoms[a].symbol, 0);
    if (row < 0) return -10;
    m.atoms[a].element = static_cast<uint8_t>(row);
    if (std::strcmp(m.atoms[a].symbol, "C") == 0) ++carbons;
  }
  m.carbonCount = static_cast<int16_t>(carbons);
  if (hydrogenLabels) {
    // Runs downwards because RemoveAtom moves the later atoms one place down; those have been
    // tested already.
    for (int a = m.atomCount - 1; a >= 0; --a) {
      if (std::strcmp(m.atoms[a].symbol, "H") == 0) RemoveAtom(m, a);
    }
    if (m.atomCount == 0) return -11;
  }
  if (!Connected(m)) return -11;
  WriteFormula(m);
  for (int a = 0; a < m.atomCount; ++a) {
    PerceivedAtom& atom = m.atoms[a];
    atom.type[0] = atom.symbol[0];
    atom.type[1] = atom.symbol[1] ? atom.symbol[1] : ' ';
    atom.type[2] = '\0';
  }
  return 1;
}

}  // namespace

// Each bond to the removed atom becomes a hydrogen of the neighbour. Higher atom numbers drop by
// one: with gone = 3, neighbour 5 becomes 4 and 2 stays.
void RemoveAtom(PerceivedMolecule& m, int gone) {
  for (int a = 0; a < m.atomCount; ++a) {
    PerceivedAtom& atom = m.atoms[a];
    int kept = 0;
    for (int i = 0; i < atom.neighbourCount; ++i) {
      if (atom.neighbours[i] == gone) {
        if (a != gone) ++atom.hydrogens;
        continue;
      }
      atom.neighbours[kept] = atom.neighbours[i] > gone ? atom.neighbours[i] - 1 : atom.neighbours[i];
      atom.bondTypes[kept] = atom.bondTypes[i];
      ++kept;
    }
    atom.neighbourCount = static_cast<int8_t>(kept);
  }
  for (int a = gone; a + 1 < m.atomCount; ++a) m.atoms[a] = m.atoms[a + 1];
  m.atoms[m.atomCount - 1] = PerceivedAtom{};
  --m.atomCount;
  // Counts one bond off, which presumes that the removed atom had exactly one.
  --m.bondCount;
}

// Keeps symbol, element row and blank-padded type in step; the hydrogen count stays as it was.
void SetElement(PerceivedAtom& atom, const char* symbol) {
  SetSymbol(atom, symbol);
  const int row = FindRow(atom.symbol, 0);
  atom.element = static_cast<uint8_t>(row < 0 ? 0 : row);
  atom.type[0] = atom.symbol[0];
  atom.type[1] = atom.symbol[1] ? atom.symbol[1] : ' ';
  atom.type[2] = '\0';
}

// Each stage works on a copy of the one before: first keeps the plain atoms, second adds rings,
// third adds types. A buffer for a stage beyond the mode may be null.
int PerceiveDrawing(const StructureDrawing* drawing, int mode, PerceivedMolecule* first,
                    PerceivedMolecule* second, PerceivedMolecule* third) {
  if (drawing == nullptr || first == nullptr) return -10;
  if (int r = PerceiveAtoms(*drawing, *first); r != 1) return r;
  if (mode <= kPlainAtoms) return 1;
  if (second == nullptr) return -69;
  std::memcpy(second, first, sizeof *first);
  const int rings = PerceiveRings(second);
  if (rings == -69) return -69;
  if (rings != 0) return -3;
  if (mode == kWithRings) return 1;
  if (third == nullptr) return -69;
  std::memcpy(third, second, sizeof *second);
  return AssignAtomTypes(third) == 0 ? 1 : -14;
}

// Puts `out` at the stage the mode asks for and lets scratch molecules take the others. A null
// drawing gives 0, and a failed allocation -69 after the drawing is released.
int PerceiveRecord(const StructureRecord* record, int mode, PerceivedMolecule* out) {
  StructureDrawing* drawing = ConvertStructureRecord(record);
  if (drawing == nullptr) return 0;
  auto* scratch = new (std::nothrow) PerceivedMolecule[2];
  if (scratch == nullptr) {
    ReleaseDrawing(drawing);
    return -69;
  }
  int result;
  if (mode <= kPlainAtoms) {
    result = PerceiveDrawing(drawing, mode, out, &scratch[0], &scratch[1]);
  } else if (mode == kWithRings) {
    result = PerceiveDrawing(drawing, mode, &scratch[0], out, &scratch[1]);
  } else {
    result = PerceiveDrawing(drawing, mode, &scratch[0], &scratch[1], out);
  }
  delete[] scratch;
  ReleaseDrawing(drawing);
  return result;
}

}  // namespace yarbel
