#include "common/formats/aromatic_bonds.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <queue>
#include <set>
#include <string>

namespace formats {

namespace {

constexpr int kAromaticBond = 4;
constexpr size_t kLargestRing = 8;
// Bound on the steps of one search for a Kekulé form, which backtracks; aromatic systems of
// real compounds settle in a few hundred.
constexpr long kSearchBudget = 200000;

struct Link {
  size_t atom;
  size_t bond;
};

// The aromatic bonds of each atom; false when a bond names an atom that is not there.
bool AromaticLinks(const ParsedMolecule& mol, std::vector<std::vector<Link>>& links) {
  const size_t n = mol.atoms.size();
  links.assign(n, {});
  for (size_t b = 0; b < mol.bonds.size(); ++b) {
    const MolBond& bond = mol.bonds[b];
    if (bond.first < 1 || bond.second < 1 || static_cast<size_t>(bond.first) > n ||
        static_cast<size_t>(bond.second) > n) {
      return false;
    }
    if (bond.type != kAromaticBond || bond.first == bond.second) continue;
    const auto x = static_cast<size_t>(bond.first - 1), y = static_cast<size_t>(bond.second - 1);
    links[x].push_back({y, b});
    links[y].push_back({x, b});
  }
  return true;
}

// The bonds an element forms when neutral, changed by its charge; 0 for an element that
// takes no part in an aromatic ring's double bonds.
int UsualValence(const MolAtom& atom) {
  static const std::pair<const char*, int> kValences[] = {{"C", 4},  {"Si", 4}, {"N", 3},  {"P", 3},  {"As", 3},
                                                          {"B", 3},  {"O", 2},  {"S", 2},  {"Se", 2}, {"Te", 2}};
  for (const auto& [symbol, valence] : kValences) {
    if (atom.symbol != symbol) continue;
    const bool group13or14 = atom.symbol == "C" || atom.symbol == "Si" || atom.symbol == "B";
    // N+ and O+ take one bond more; a charged carbon or boron one bond less (B- excepted).
    if (atom.symbol == "B" && atom.charge < 0) return valence - atom.charge;
    return group13or14 ? valence - std::abs(atom.charge) : valence + atom.charge;
  }
  return 0;
}

}  // namespace

bool KekulizeAromaticBonds(ParsedMolecule& mol) {
  std::vector<std::vector<Link>> links;
  if (!AromaticLinks(mol, links)) return false;
  const size_t n = mol.atoms.size();
  const std::vector<int> orderSums = BondOrderSums(mol);
  std::vector<int> otherOrders(n, 0);
  for (const MolBond& b : mol.bonds) {
    if (b.type == kAromaticBond) continue;
    const int order = b.type >= 1 && b.type <= 3 ? b.type : 1;
    otherOrders[static_cast<size_t>(b.first - 1)] += order;
    otherOrders[static_cast<size_t>(b.second - 1)] += order;
  }
  // Which atoms take a double bond: those with room for one more bond. A pyrrole-type N or P
  // (two aromatic bonds, nothing else) may go without.
  std::vector<bool> needs(n, false), optional(n, false);
  bool anyAromatic = false;
  for (size_t a = 0; a < n; ++a) {
    if (links[a].empty()) continue;
    anyAromatic = true;
    const MolAtom& atom = mol.atoms[a];
    const int hydrogens = AtomHydrogens(mol, a, orderSums);
    const int used = otherOrders[a] + static_cast<int>(links[a].size()) + hydrogens + (atom.radical != 0 ? 1 : 0);
    needs[a] = UsualValence(atom) - used >= 1;
    optional[a] = needs[a] && (atom.symbol == "N" || atom.symbol == "P") && atom.charge == 0 && links[a].size() == 2 &&
                  otherOrders[a] == 0;
  }
  if (!anyAromatic) return true;

  std::vector<bool> paired(n, false), doubled(mol.bonds.size(), false), skipped(n, false);
  long steps = 0;
  bool allowSkips = false;
  std::function<bool(size_t)> solve = [&](size_t from) -> bool {
    if (++steps > kSearchBudget) return false;
    size_t a = from;
    while (a < n && (!needs[a] || paired[a] || skipped[a])) ++a;
    if (a == n) return true;
    for (const Link& l : links[a]) {
      if (!needs[l.atom] || paired[l.atom] || skipped[l.atom]) continue;
      paired[a] = paired[l.atom] = true;
      doubled[l.bond] = true;
      if (solve(a + 1)) return true;
      paired[a] = paired[l.atom] = false;
      doubled[l.bond] = false;
    }
    if (allowSkips && optional[a]) {
      skipped[a] = true;
      if (solve(a + 1)) return true;
      skipped[a] = false;
    }
    return false;
  };
  // A form in which every atom with room gets its double bond is preferred; only when there
  // is none may pyrrole-type atoms go without.
  bool found = solve(0);
  if (!found) {
    allowSkips = true;
    steps = 0;
    found = solve(0);
  }
  if (!found) return false;
  for (size_t b = 0; b < mol.bonds.size(); ++b) {
    if (mol.bonds[b].type == kAromaticBond) mol.bonds[b].type = doubled[b] ? 2 : 1;
  }
  for (size_t a = 0; a < n; ++a) {
    if (skipped[a] && mol.atoms[a].hydrogens == 0) mol.atoms[a].hydrogens = 1;
  }
  return true;
}

std::vector<std::vector<size_t>> AromaticRings(const ParsedMolecule& mol) {
  std::vector<std::vector<Link>> links;
  std::vector<std::vector<size_t>> rings;
  if (!AromaticLinks(mol, links)) return rings;
  std::set<std::vector<size_t>> seen;
  const size_t n = mol.atoms.size();
  for (size_t b = 0; b < mol.bonds.size(); ++b) {
    const MolBond& bond = mol.bonds[b];
    if (bond.type != kAromaticBond || bond.first == bond.second) continue;
    const auto from = static_cast<size_t>(bond.first - 1), to = static_cast<size_t>(bond.second - 1);
    // The shortest way back from one end to the other without this bond closes its ring.
    std::vector<size_t> parent(n, n), depth(n, 0);
    std::queue<size_t> queue;
    parent[from] = from;
    queue.push(from);
    while (!queue.empty() && parent[to] == n) {
      const size_t a = queue.front();
      queue.pop();
      if (depth[a] + 1 >= kLargestRing) continue;
      for (const Link& l : links[a]) {
        if (l.bond == b || parent[l.atom] != n) continue;
        parent[l.atom] = a;
        depth[l.atom] = depth[a] + 1;
        queue.push(l.atom);
      }
    }
    if (parent[to] == n) continue;
    std::vector<size_t> ring;
    for (size_t a = to; a != from; a = parent[a]) ring.push_back(a);
    ring.push_back(from);
    std::vector<size_t> key = ring;
    std::sort(key.begin(), key.end());
    if (seen.insert(key).second) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace formats
