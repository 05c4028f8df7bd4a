/*
 * Turns an input molecule into a connection table and derives hydrogen counts, rings and atom type
 * codes from it. FillTable comes first, since it resets the table and builds the neighbour lists
 * that the other steps walk. PerceiveRings lists the simple cycles and stores ring sizes and ring
 * systems in the atoms. TypeAtoms writes the type codes, folds certain terminal neighbours into
 * the atom they are bound to and then renumbers the atoms, so indices taken before it no longer
 * hold afterwards.
 */
#include "kolbet/ctable.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>

#include "kolbet/molecule_input.h"

namespace kolbet {
namespace {

constexpr int kMaxRings = 250;
// A ring costs its size plus one. With 250 rings that allows 20 each, so this limit is reached
// before kMaxRings only when the rings average more than 19 atoms.
constexpr size_t kRingTextBytes = 5000;
constexpr size_t kLongestRing = 100;
// Bound on the path steps of the cycle search: molecules whose paths exceed it have far more
// rings than the ring list holds.
constexpr long kCycleSearchBudget = 5'000'000;

// Valences of the elements whose hydrogen counts matter; every other element counts 0.
int Valence(const std::string& symbol) {
  static const std::pair<const char*, int> kValences[] = {{"B", 3},  {"C", 4},  {"N", 3},  {"O", 2},
                                                          {"F", 1},  {"Si", 4}, {"P", 4},  {"S", 2},
                                                          {"Cl", 1}, {"Br", 1}, {"I", 1},  {"Se", 2},
                                                          {"Sn", 4}, {"Ge", 4}, {"As", 3}};
  for (const auto& [s, v] : kValences)
    if (symbol == s) return v;
  return 0;
}

// An aromatic bond counts 1.5 and the sum is cut to an integer: carbon with two aromatic bonds has
// 3 and gets one hydrogen, with three it has 4.5, cut to 4, and gets none. Phosphorus has its own
// rule, so its entry in the valence table serves only Absorb. A sum above the valence gives 0.
int ImplicitHydrogens(const TableAtom& atom) {
  double sum = 0;
  for (int o : atom.orders) sum += o == 4 ? 1.5 : o;
  const int s = static_cast<int>(sum);
  if (atom.symbol == "P") return s == 1 ? 2 : (s == 2 || s == 4) ? 1 : 0;
  const auto& symbols = ElementSymbols();
  if (std::find(symbols.begin() + 2, symbols.end(), atom.symbol) == symbols.end()) return 0;
  return std::max(0, Valence(atom.symbol) - s);
}

// Searches for a six-membered ring of aromatic bonds through `start` and marks all its atoms. The
// path is undone only on failure, so on success it holds the ring.
bool IsSixRingMarked(const ConnectionTable& t, int start, std::vector<bool>& marked) {
  std::vector<int> path{start};
  std::function<bool(int, int)> walk = [&](int a, int previous) -> bool {
    const TableAtom& atom = t.atoms[static_cast<size_t>(a)];
    for (size_t k = 0; k < atom.neighbours.size(); ++k) {
      const int b = atom.neighbours[k];
      if (atom.orders[k] != 4 || b == previous) continue;
      if (b == start) {
        if (path.size() == 6) return true;
        continue;
      }
      if (path.size() >= 6 || std::find(path.begin(), path.end(), b) != path.end()) continue;
      path.push_back(b);
      if (walk(b, a)) return true;
      path.pop_back();
    }
    return false;
  };
  if (!walk(start, -1)) return false;
  for (int a : path) marked[static_cast<size_t>(a)] = true;
  return true;
}

// Searches start at carbon and nitrogen, but a ring found may mark atoms of other elements too.
// Marked atoms need no search of their own, since one ring is enough.
std::vector<bool> SixRingMarks(const ConnectionTable& t) {
  std::vector<bool> marked(t.atoms.size(), false);
  for (size_t a = 0; a < t.atoms.size(); ++a) {
    const TableAtom& atom = t.atoms[a];
    if (marked[a] || (atom.symbol != "C" && atom.symbol != "N")) continue;
    if (std::count(atom.orders.begin(), atom.orders.end(), 4) > 1) IsSixRingMarked(t, static_cast<int>(a), marked);
  }
  return marked;
}

// Absorbs the first neighbour joined by `order` whose type code is `symbol`, when it is
// terminal. The atom must not hold more neighbours than its valence (sulfur may).
bool Absorb(ConnectionTable& t, int a, const char* symbol, int order) {
  TableAtom& atom = t.atoms[static_cast<size_t>(a)];
  // A sulfone sulfur has four neighbours against a valence of 2; without the exemption its oxygens
  // could not be absorbed.
  if (static_cast<int>(atom.neighbours.size()) > Valence(atom.symbol) && atom.type[0] != 'S') return false;
  for (size_t k = 0; k < atom.neighbours.size(); ++k) {
    TableAtom& other = t.atoms[static_cast<size_t>(atom.neighbours[k])];
    // Compares the type code, not the symbol: a neighbour that has already gained a letter no
    // longer matches, so the result depends on the order in which TypeAtoms visits the atoms.
    if (atom.orders[k] != order || other.type != symbol) continue;
    if (other.neighbours.size() != 1) return false;
    other.neighbours.clear();
    other.orders.clear();
    atom.neighbours.erase(atom.neighbours.begin() + static_cast<std::ptrdiff_t>(k));
    atom.orders.erase(atom.orders.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
  }
  return false;
}

}  // namespace

// The position is the element number that FillTable stores, so entries must not be moved. Up to
// barium it is the atomic number minus one (carbon is 5); the four special entries after barium
// put lanthanum at 60.
const std::vector<std::string>& ElementSymbols() {
  static const std::vector<std::string> kSymbols = {
      "H",  "?",  "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
      "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge",
      "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd",
      "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", ".",  "D",  "N+", "O-", "La", "Ce", "Pr", "Nd",
      "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os",
      "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U"};
  return kSymbols;
}

bool FillTable(const InputMolecule& mol, ConnectionTable& t) {
  t = ConnectionTable{};
  const int n = static_cast<int>(mol.atoms.size());
  t.atoms.resize(mol.atoms.size());
  for (size_t i = 0; i < mol.atoms.size(); ++i) t.atoms[i].symbol = mol.atoms[i].symbol;
  t.bondCount = static_cast<int>(mol.bonds.size());
  for (const InputBond& b : mol.bonds) {
    if (b.first < 1 || b.first > n || b.second < 1 || b.second > n) return false;
    TableAtom& x = t.atoms[static_cast<size_t>(b.first - 1)];
    TableAtom& y = t.atoms[static_cast<size_t>(b.second - 1)];
    if (x.neighbours.size() >= kMaxNeighbours || y.neighbours.size() >= kMaxNeighbours) return false;
    x.neighbours.push_back(b.second - 1);
    x.orders.push_back(b.type);
    y.neighbours.push_back(b.first - 1);
    y.orders.push_back(b.type);
  }
  // Hydrogens depend on all bond orders of an atom, so they wait until every bond is entered.
  for (TableAtom& a : t.atoms) a.hydrogens = ImplicitHydrogens(a);
  const auto& symbols = ElementSymbols();
  for (TableAtom& a : t.atoms) {
    const auto row = std::find(symbols.begin(), symbols.end(), a.symbol);
    if (row == symbols.end()) return true;  // the carbon count stays 0
    a.element = static_cast<int>(row - symbols.begin());
  }
  t.carbonCount = static_cast<int>(std::count_if(t.atoms.begin(), t.atoms.end(), [](const TableAtom& a) { return a.symbol == "C"; }));
  return true;
}

// Flood fill from atom 0; an empty table counts as not connected.
bool IsConnected(const ConnectionTable& t) {
  if (t.atoms.empty()) return false;
  std::vector<bool> seen(t.atoms.size(), false);
  std::vector<int> stack{0};
  seen[0] = true;
  size_t reached = 1;
  while (!stack.empty()) {
    const int a = stack.back();
    stack.pop_back();
    for (int b : t.atoms[static_cast<size_t>(a)].neighbours)
      if (!seen[static_cast<size_t>(b)]) {
        seen[static_cast<size_t>(b)] = true;
        ++reached;
        stack.push_back(b);
      }
  }
  return reached == t.atoms.size();
}

// Lists every simple cycle, not a smallest set: two fused six-membered rings count as three, the
// ten-membered outline included. It returns false for too many atoms or when a search limit is
// exceeded; in the latter case the ring fields are left at 0.
bool PerceiveRings(ConnectionTable& t) {
  const int n = static_cast<int>(t.atoms.size());
  if (n >= kMaxRingAtoms) return false;
  for (TableAtom& a : t.atoms) a.ringSize = a.ringSystem = 0;
  t.ringCount = t.ringSystemCount = 0;

  // Every simple cycle once: from each start, paths over higher-numbered atoms back to the
  // start, in one direction only (second atom below the last).
  std::vector<std::vector<int>> rings;
  size_t textBytes = 0;
  long steps = 0;
  bool overflow = false;
  std::vector<int> path;
  std::vector<bool> onPath(static_cast<size_t>(n), false);
  std::function<void(int, int)> walk = [&](int start, int a) {
    if (overflow) return;
    if (++steps > kCycleSearchBudget) {
      overflow = true;
      return;
    }
    for (int b : t.atoms[static_cast<size_t>(a)].neighbours) {
      // A triangle 0, 1, 2 is met as 0-1-2 and as 0-2-1; only the first has its second atom below
      // its last. The minimum of three atoms keeps a step back along one bond from counting as a
      // ring.
      if (b == start && path.size() >= 3 && path[1] < path.back()) {
        if (path.size() > kLongestRing) continue;
        if (static_cast<int>(rings.size()) >= kMaxRings || textBytes + path.size() + 1 > kRingTextBytes) {
          overflow = true;
          return;
        }
        rings.push_back(path);
        textBytes += path.size() + 1;
        continue;
      }
      if (b <= start || onPath[static_cast<size_t>(b)]) continue;
      path.push_back(b);
      onPath[static_cast<size_t>(b)] = true;
      walk(start, b);
      onPath[static_cast<size_t>(b)] = false;
      path.pop_back();
      if (overflow) return;
    }
  };
  for (int s = 0; s < n && !overflow; ++s) {
    path.assign(1, s);
    onPath[static_cast<size_t>(s)] = true;
    walk(s, s);
    onPath[static_cast<size_t>(s)] = false;
  }
  if (overflow) return false;
  // Stable, so rings of equal size keep the order of discovery, on which the numbering of the ring
  // systems depends.
  std::stable_sort(rings.begin(), rings.end(), [](const auto& x, const auto& y) { return x.size() < y.size(); });
  t.ringCount = static_cast<int>(rings.size());

  // These sizes last only when a ring of exactly kLongestRing atoms ends the method here: each
  // atom then has the size of its largest listed ring, and no ring systems are numbered. Otherwise
  // they are reset and replaced below.
  for (const auto& ring : rings) {
    for (int a : ring) t.atoms[static_cast<size_t>(a)].ringSize = static_cast<int>(ring.size());
    if (ring.size() == kLongestRing) {
      std::printf("Ring size %u, too large\n", static_cast<unsigned>(ring.size()));
      return true;
    }
  }
  // Ring systems: rings that share an atom, numbered in the order of their first ring.
  std::vector<int> system(rings.size(), 0);
  int systems = 0;
  for (size_t r = 0; r < rings.size(); ++r) {
    if (system[r] != 0) continue;
    system[r] = ++systems;
    // Repeats until no ring joins, because a ring may touch the system only through one added
    // later. One shared atom is enough.
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t q = 0; q < rings.size(); ++q) {
        if (system[q] != 0) continue;
        for (size_t p = 0; p < rings.size() && system[q] == 0; ++p) {
          if (system[p] != systems) continue;
          for (int a : rings[q])
            if (std::find(rings[p].begin(), rings[p].end(), a) != rings[p].end()) {
              system[q] = systems;
              grew = true;
              break;
            }
        }
      }
    }
  }
  t.ringSystemCount = systems;
  for (size_t r = 0; r < rings.size(); ++r)
    for (int a : rings[r]) t.atoms[static_cast<size_t>(a)].ringSystem = system[r];
  // The rings are sorted by size, so the first ring through an atom is its smallest.
  for (TableAtom& a : t.atoms) a.ringSize = 0;
  for (const auto& ring : rings)
    for (int a : ring)
      if (t.atoms[static_cast<size_t>(a)].ringSize == 0) t.atoms[static_cast<size_t>(a)].ringSize = static_cast<int>(ring.size());
  return true;
}

bool TypeAtoms(ConnectionTable& t) {
  for (TableAtom& a : t.atoms) a.type = a.symbol;
  const std::vector<bool> sixRing = SixRingMarks(t);
  for (size_t i = 0; i < t.atoms.size(); ++i) {
    TableAtom& atom = t.atoms[i];
    // Counted before anything is absorbed and not updated, so the tests on `d` below refer to the
    // original bonds.
    int d = 0, tr = 0, ar = 0;
    int doublePartner = -1;
    for (size_t k = 0; k < atom.orders.size(); ++k) {
      switch (atom.orders[k]) {
        case 1: break;
        case 2:
          if (doublePartner < 0) doublePartner = atom.neighbours[k];
          ++d;
          break;
        case 3: ++tr; break;
        case 4: ++ar; break;
        default: std::printf("Unknown valence type\n"); return false;
      }
    }
    if (atom.symbol.size() != 1) continue;
    const int a = static_cast<int>(i);
    char letter = 0;
    const bool six = sixRing[i];
    // Later assignments win: a carbonyl carbon first gets D for its one double bond, then O once
    // its terminal oxygen is absorbed, which gives the type CO.
    if (atom.symbol == "C") {
      if (tr == 1) letter = 'T';
      if (d == 1) letter = 'D';
      if (d == 2) letter = 'A';
      if (ar == 2) letter = six ? 'B' : 'b';
      if (ar == 3) letter = six ? 'F' : 'f';
      if (d > 0) {
        if (Absorb(t, a, "O", 2)) letter = 'O';
        if (Absorb(t, a, "S", 2)) letter = 'S';
      }
      if (tr > 0 && Absorb(t, a, "N", 3)) letter = 'N';
    } else if (atom.symbol == "N") {
      if (ar == 2) letter = six ? 'B' : 'b';
      if (d == 1) {
        const std::string& partner = t.atoms[static_cast<size_t>(doublePartner)].symbol;
        letter = partner == "C" ? 'I' : partner == "N" ? 'A' : 'D';
      }
      if (d > 0) {
        if (Absorb(t, a, "P", 2)) letter = 'P';
        if (Absorb(t, a, "O", 2)) letter = 'O';
      }
      // Absorb takes one neighbour per call. A nitrogen with two double-bonded terminal oxygens
      // loses the first above and the second here, and ends as No.
      if (d == 2 && Absorb(t, a, "O", 2)) letter = 'o';
    } else if (atom.symbol == "P") {
      if (d > 0 && Absorb(t, a, "O", 2)) letter = 'O';
    } else if (atom.symbol == "S") {
      if (d > 0 && Absorb(t, a, "O", 2)) letter = 'O';
      if (d == 2 && Absorb(t, a, "O", 2)) letter = 'o';
    }
    // The letter joins the symbol as soon as it is known, since later absorptions compare
    // type codes.
    atom.type = atom.symbol + (letter != 0 ? std::string(1, letter) : std::string());
  }
  // Padding waits until all atoms are typed, because Absorb compares with unpadded codes such as
  // "O".
  for (TableAtom& a : t.atoms)
    if (a.type.size() == 1) a.type += ' ';

  // Pack: absorbed atoms (no neighbours and no hydrogens) leave the table.
  std::vector<int> newIndex(t.atoms.size(), -1);
  int kept = 0;
  for (size_t i = 0; i < t.atoms.size(); ++i)
    if (!t.atoms[i].neighbours.empty() || t.atoms[i].hydrogens != 0) newIndex[i] = kept++;
  std::vector<TableAtom> packed;
  packed.reserve(static_cast<size_t>(kept));
  for (size_t i = 0; i < t.atoms.size(); ++i) {
    if (newIndex[i] < 0) continue;
    TableAtom a = std::move(t.atoms[i]);
    for (int& b : a.neighbours) {
      b = newIndex[static_cast<size_t>(b)];
      // Absorb unlinks both sides, so a kept atom should not refer to a dropped one. After this
      // failure some atoms have been moved out, and the table must not be used.
      if (b < 0) {
        std::printf("Fatal error packing CTable\nBad pack_atoms\n");
        return false;
      }
    }
    packed.push_back(std::move(a));
  }
  t.atoms = std::move(packed);
  for (TableAtom& a : t.atoms) a.type.resize(3, ' ');
  return true;
}

}  // namespace kolbet
