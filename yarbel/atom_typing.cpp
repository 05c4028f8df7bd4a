// Atom type codes: how each atom is bonded ("CO" carbonyl carbon, "CB" carbon of an aromatic
// six-ring, "No" nitro nitrogen ...). Terminal doubly or triply bonded O, S, N and P atoms
// are absorbed into their neighbour's code and leave the table.

#include <cstring>
#include <vector>

#include "yarbel/molecule.h"

namespace yarbel {
namespace {

// Gives each atom a two-character code from its element and bond types, then shrinks the atom
// table. AssignAtomTypes copies the symbols into the codes, has MarkSixMemberedAromatics mark the
// atoms on closed walks of six type 4 bonds, picks the second letter by element and renumbers what
// is left. SixCycleFrom does the walk depth first from a path holding just the start atom; on
// success the path holds the six ring atoms, on failure it is as it was on entry.
// AbsorbTerminalNeighbour only empties the absorbed atom's neighbour list, so atom indexes stay
// valid until the compaction at the end.
bool SixCycleFrom(const PerceivedMolecule& m, int start, int at, std::vector<int>& path) {
  const PerceivedAtom& atom = m.atoms[at];
  for (int i = 0; i < atom.neighbourCount; ++i) {
    if (atom.bondTypes[i] != 4) continue;
    const int n = atom.neighbours[i];
    if (path.size() == 6) {
      if (n == start) return true;
      continue;
    }
    bool used = false;
    for (int p : path) used = used || p == n;
    if (used) continue;
    path.push_back(n);
    if (SixCycleFrom(m, start, n, path)) return true;
    path.pop_back();
  }
  return false;
}

bool HasSymbol(const PerceivedAtom& atom, const char* symbol) { return std::strcmp(atom.symbol, symbol) == 0; }

}  // namespace

// The marks must come in cleared. Skipping marked atoms loses no ring: in naphthalene the first
// ring found marks its six atoms, and an unmarked atom of the second ring then starts the walk
// that marks the rest.
void MarkSixMemberedAromatics(const PerceivedMolecule* m, bool* marks) {
  for (int a = 0; a < m->atomCount; ++a) {
    const PerceivedAtom& atom = m->atoms[a];
    if (marks[a] || !(HasSymbol(atom, "C") || HasSymbol(atom, "N"))) continue;
    int aromatic = 0;
    for (int i = 0; i < atom.neighbourCount; ++i) aromatic += atom.bondTypes[i] == 4;
    // A ring atom needs one aromatic bond to enter by and one to leave by.
    if (aromatic < 2) continue;
    std::vector<int> path{a};
    if (SixCycleFrom(*m, a, a, path)) {
      for (int p : path) marks[p] = true;
    }
  }
}

// Takes at most one neighbour per call and returns 1 if it did, so a group with two oxygens needs
// two calls. The neighbour is matched by its code, which for a terminal atom is still the bare
// symbol at this stage.
int AbsorbTerminalNeighbour(PerceivedMolecule* m, int a, const char* symbol, int bondType) {
  PerceivedAtom& atom = m->atoms[a];
  if (atom.neighbourCount > kElementTable[atom.element].valence && !HasSymbol(atom, "S")) return 0;
  for (int i = 0; i < atom.neighbourCount; ++i) {
    if (atom.bondTypes[i] != bondType) continue;
    PerceivedAtom& n = m->atoms[atom.neighbours[i]];
    if (std::strcmp(n.type, symbol) != 0) continue;
    if (n.neighbourCount != 1) return 0;
    // An empty neighbour list is the sign by which the compaction in AssignAtomTypes recognises an
    // absorbed atom.
    n.neighbourCount = 0;
    for (int j = i; j + 1 < atom.neighbourCount; ++j) {
      atom.neighbours[j] = atom.neighbours[j + 1];
      atom.bondTypes[j] = atom.bondTypes[j + 1];
    }
    --atom.neighbourCount;
    return 1;
  }
  return 0;
}

// Returns 0, or -1 for a bond type outside 1 to 4, a boron whose three oxygens cannot be absorbed,
// or a kept atom that still points to a removed one. After -1 the molecule is partly changed.
int AssignAtomTypes(PerceivedMolecule* m) {
  for (int a = 0; a < m->atomCount; ++a) {
    std::memset(m->atoms[a].type, 0, sizeof m->atoms[a].type);
    std::memcpy(m->atoms[a].type, m->atoms[a].symbol, std::strlen(m->atoms[a].symbol));
  }
  bool marks[kMaxAtoms] = {};
  MarkSixMemberedAromatics(m, marks);
  for (int a = 0; a < m->atomCount; ++a) {
    PerceivedAtom& atom = m->atoms[a];
    // Counted before anything is absorbed, so the tests on nD below still see the full number
    // after the first oxygen has left the list.
    int nD = 0, nT = 0, nA = 0;
    for (int i = 0; i < atom.neighbourCount; ++i) {
      switch (atom.bondTypes[i]) {
        case 1: break;
        case 2: ++nD; break;
        case 3: ++nT; break;
        case 4: ++nA; break;
        default: return -1;
      }
    }
    if (atom.symbol[1] != '\0') continue;
    char& second = atom.type[1];
    switch (atom.symbol[0]) {
      case 'B':
        if (nD == 3) {
          for (int k = 0; k < 3; ++k) {
            if (!AbsorbTerminalNeighbour(m, a, "O", 2)) return -1;
          }
          second = 'o';
        }
        break;
      case 'C':
        // Later assignments override earlier ones: a ketone carbon first becomes CD for its one
        // double bond, then CO once the oxygen is absorbed.
        if (nT == 1) second = 'T';
        if (nD == 1) second = 'D';
        if (nD == 2) second = 'A';
        if (nA == 2) second = marks[a] ? 'B' : 'b';
        if (nA == 3) second = marks[a] ? 'F' : 'f';
        if (nD >= 1) {
          if (AbsorbTerminalNeighbour(m, a, "O", 2)) second = 'O';
          if (AbsorbTerminalNeighbour(m, a, "S", 2)) second = 'S';
        }
        if (nT >= 1 && AbsorbTerminalNeighbour(m, a, "N", 3)) second = 'N';
        break;
      case 'N':
        if (nA == 2) second = marks[a] ? 'B' : 'b';
        if (nD == 1) {
          second = 'D';
          for (int i = 0; i < atom.neighbourCount; ++i) {
            if (atom.bondTypes[i] != 2) continue;
            const PerceivedAtom& n = m->atoms[atom.neighbours[i]];
            if (HasSymbol(n, "C")) { second = 'I'; break; }
            if (HasSymbol(n, "N")) { second = 'A'; break; }
          }
        }
        if (nD >= 1) {
          if (AbsorbTerminalNeighbour(m, a, "P", 2)) second = 'P';
          if (AbsorbTerminalNeighbour(m, a, "O", 2)) second = 'O';
        }
        // A nitro nitrogen with two doubly bonded oxygens has nD 2: the first absorption gives NO,
        // this second one No.
        if (nD == 2 && AbsorbTerminalNeighbour(m, a, "O", 2)) second = 'o';
        break;
      case 'P':
        if (nD >= 1 && AbsorbTerminalNeighbour(m, a, "O", 2)) second = 'O';
        break;
      case 'S':
        if (nD >= 1 && AbsorbTerminalNeighbour(m, a, "O", 2)) {
          second = 'O';
          if (nD == 2 && AbsorbTerminalNeighbour(m, a, "O", 2)) second = 'o';
        }
        break;
      default:
        break;
    }
  }
  // The blank is added only now because AbsorbTerminalNeighbour compares codes with bare symbols
  // such as O.
  for (int a = 0; a < m->atomCount; ++a) {
    if (m->atoms[a].type[1] == '\0') m->atoms[a].type[1] = ' ';
  }
  // Compaction: absorbed atoms (no neighbour, no hydrogen) leave; the rest are renumbered.
  int newIndex[kMaxAtoms];
  int kept = 0;
  for (int a = 0; a < m->atomCount; ++a) {
    const PerceivedAtom& atom = m->atoms[a];
    newIndex[a] = atom.neighbourCount == 0 && atom.hydrogens == 0 ? -1 : kept++;
  }
  // New indexes are never larger than old ones, so copying in ascending order does not overwrite
  // an atom still to be moved. With atoms C, absorbed O, C the new indexes are 0, -1, 1.
  for (int a = 0; a < m->atomCount; ++a) {
    if (newIndex[a] < 0) continue;
    PerceivedAtom& atom = m->atoms[a];
    for (int i = 0; i < atom.neighbourCount; ++i) {
      const int to = newIndex[atom.neighbours[i]];
      if (to < 0) return -1;
      atom.neighbours[i] = static_cast<uint8_t>(to);
    }
    if (newIndex[a] != a) m->atoms[newIndex[a]] = atom;
  }
  for (int a = kept; a < m->atomCount; ++a) m->atoms[a] = PerceivedAtom{};
  m->atomCount = static_cast<int16_t>(kept);
  return 0;
}

}  // namespace yarbel
