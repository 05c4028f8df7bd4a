/*
 * Brings the aromatic bonds of a connected molecule into one form: input aromatic bonds become
 * alternating single and double bonds, and qualifying rings are then marked aromatic from there.
 * PerceiveAromaticity drives this, building a Graph, letting AlternateAromaticBonds produce the
 * alternating orders and CandidateMarks the starting atoms, and handing both to a Pass. The stages
 * of a Pass share orders and flags per bond and marks per atom, and later stages read what earlier
 * ones left. If a pass cannot settle, a second runs with the unsettled atoms unmarked; the
 * molecule is written only on success.
 */
#include "kolbet/aromaticity.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/formats/molfile_structure.h"

namespace kolbet {
namespace {

constexpr int kMaxBondsPerAtom = 19;
constexpr int kAromatic = 4;
// Flags of a bond during one pass.
constexpr int kOnCycle = 1;     // lies on a cycle of candidate atoms
constexpr int kMadeAromatic = 2;
constexpr int kOnSixRing = 4;   // lies on a six-membered aromatic cycle
// The largest aromatic cycle looked for; larger ones do not occur in molecules of interest
// and would make the path search expensive.
constexpr int kLargestCycle = 30;
// Bound on the steps of one alternation search, which backtracks.
constexpr long kSearchBudget = 2'000'000;

// Levels an atom climbs during a pass. The numeric order matters: Raise keeps the maximum and the
// stages compare with < and >=, so a new level has to be placed by rank.
enum Mark { kNone = 0, kCandidate = 1, kOnCandidateCycle = 2, kAromaticMark = 3, kSixRing = 4 };

// A bond seen from one of its atoms: the atom at the other end and the bond's index, which is
// shared by the molecule's bond list and the order and flag vectors.
struct Link {
  int atom;
  int bond;
};

// Holds no bond orders: these travel in separate vectors, so the alternating and the perceived
// form can share one graph.
struct Graph {
  std::vector<std::vector<Link>> links;
  std::vector<int> first, second;  // 0-based atoms of each bond
  std::vector<std::string> symbols;
  std::vector<int> charges, radicals;
};

// Appends to the vectors of `g`, so it needs a fresh Graph, and at least one atom, since the
// connectivity check starts at atom 0.
bool Build(const formats::ParsedMolecule& mol, Graph& g) {
  const int n = static_cast<int>(mol.atoms.size());
  g.links.assign(static_cast<size_t>(n), {});
  for (const auto& a : mol.atoms) {
    g.symbols.push_back(a.symbol);
    g.charges.push_back(a.charge);
    g.radicals.push_back(a.radical);
  }
  for (size_t b = 0; b < mol.bonds.size(); ++b) {
    const int x = mol.bonds[b].first - 1, y = mol.bonds[b].second - 1;
    if (x < 0 || x >= n || y < 0 || y >= n || x == y) return false;
    auto& lx = g.links[static_cast<size_t>(x)];
    auto& ly = g.links[static_cast<size_t>(y)];
    if (lx.size() >= kMaxBondsPerAtom || ly.size() >= kMaxBondsPerAtom) return false;
    // An accepted bond is entered at both ends, so one atom's links are enough to find a
    // duplicate.
    for (const Link& l : lx)
      if (l.atom == y) return false;
    lx.push_back({y, static_cast<int>(b)});
    ly.push_back({x, static_cast<int>(b)});
    g.first.push_back(x);
    g.second.push_back(y);
  }
  std::vector<bool> seen(static_cast<size_t>(n), false);
  std::vector<int> stack{0};
  seen[0] = true;
  int reached = 1;
  while (!stack.empty()) {
    const int a = stack.back();
    stack.pop_back();
    for (const Link& l : g.links[static_cast<size_t>(a)])
      if (!seen[static_cast<size_t>(l.atom)]) {
        seen[static_cast<size_t>(l.atom)] = true;
        ++reached;
        stack.push_back(l.atom);
      }
  }
  return reached == n;
}

// Gives the aromatic bonds among `atoms` (those with `inScope` set) orders 1 and 2 so that
// every such atom with an aromatic bond gets exactly one double bond among them. Works by
// backtracking from the lowest-numbered atom still without its double bond.
bool AlternateAromaticBonds(const Graph& g, std::vector<int>& order, const std::vector<bool>& inScope) {
  const int n = static_cast<int>(g.links.size());
  std::vector<bool> needsDouble(static_cast<size_t>(n), false);
  std::vector<int> aromaticBonds;
  for (size_t b = 0; b < order.size(); ++b)
    if (order[b] == kAromatic && inScope[static_cast<size_t>(g.first[b])] && inScope[static_cast<size_t>(g.second[b])]) {
      aromaticBonds.push_back(static_cast<int>(b));
      needsDouble[static_cast<size_t>(g.first[b])] = needsDouble[static_cast<size_t>(g.second[b])] = true;
    }
  // The search works on these two vectors, so a failure leaves `order` untouched.
  std::vector<bool> isDouble(order.size(), false), paired(static_cast<size_t>(n), false);
  long steps = 0;
  // Atoms below `from` are settled: paired, or in no need of a double bond. In a six-membered ring
  // with bonds 0-1, 1-2, ... 5-0, atom 0 pairs with 1, 2 with 3 and 4 with 5; those three bonds
  // become double, the rest single. A separate ring of five aromatic bonds fails, because pairing
  // leaves one atom over.
  std::function<bool(int)> solve = [&](int from) -> bool {
    // Running out of budget looks the same to the caller as having no solution. Further calls then
    // fail at once, so the search unwinds.
    if (++steps > kSearchBudget) return false;
    int a = from;
    while (a < n && (!needsDouble[static_cast<size_t>(a)] || paired[static_cast<size_t>(a)])) ++a;
    if (a == n) return true;
    for (const Link& l : g.links[static_cast<size_t>(a)]) {
      if (order[static_cast<size_t>(l.bond)] != kAromatic || !inScope[static_cast<size_t>(l.atom)] ||
          paired[static_cast<size_t>(l.atom)])
        continue;
      paired[static_cast<size_t>(a)] = paired[static_cast<size_t>(l.atom)] = true;
      isDouble[static_cast<size_t>(l.bond)] = true;
      if (solve(a + 1)) return true;
      paired[static_cast<size_t>(a)] = paired[static_cast<size_t>(l.atom)] = false;
      isDouble[static_cast<size_t>(l.bond)] = false;
    }
    return false;
  };
  if (!solve(0)) return false;
  for (int b : aromaticBonds) order[static_cast<size_t>(b)] = isDouble[static_cast<size_t>(b)] ? 2 : 1;
  return true;
}

// Neutral oxygen fails, and neutral sulfur passes only with radical value 1. Boron is absent: it
// gets its mark through MarkBoronNitrogenRings instead.
bool CandidateElement(const std::string& s, int charge, int radical) {
  if (s == "C" || s == "N" || s == "P" || s == "Si" || s == "Sb" || s == "Bi" || s == "As") return true;
  if (s == "O") return charge == 1 && radical == 0;
  if (s == "S") return (charge == 1 && radical == 0) || (charge == 0 && radical == 1);
  return false;
}

int OtherOrder(int order) { return order == 1 ? 2 : 1; }

// One perception attempt on its own copies of orders and marks. The graph and the alternating
// orders are held by reference and must outlive the object; the latter stay unchanged, because the
// settling stage goes back to them.
class Pass {
 public:
  Pass(const Graph& g, const std::vector<int>& kekule, std::vector<int> marks)
      : g_(g), kekule_(kekule), order_(kekule), flags_(kekule.size(), 0), marks_(std::move(marks)) {}

  // Runs one perception pass. True when it settled; false when groups of aromatic atoms off
  // six-membered rings could not be given alternating bonds (`retained` then lists them).
  bool Run(std::vector<bool>& retained) {
    // The order is fixed. The first two stages set kOnCycle, which the search for aromatic cycles
    // requires; that search sets kMadeAromatic, which FindSixRings follows; and settling needs the
    // final split between kSixRing and kAromaticMark.
    MarkBoronNitrogenRings();
    MarkCandidateCycles();
    FindAromaticCycles();
    FindSixRings();
    return SettleOtherAromaticGroups(retained);
  }

  const std::vector<int>& orders() const { return order_; }
  const std::vector<int>& marks() const { return marks_; }

 private:
  int Mark(int a) const { return marks_[static_cast<size_t>(a)]; }
  // Never lowers a mark, so an atom on a six-membered ring keeps kSixRing when a larger cycle
  // through it is found later.
  void Raise(int a, int m) { marks_[static_cast<size_t>(a)] = std::max(marks_[static_cast<size_t>(a)], m); }

  // Six-membered rings alternating between boron and nitrogen and between single and double
  // bonds (borazine) count as candidate cycles.
  void MarkBoronNitrogenRings() {
    const int n = static_cast<int>(g_.links.size());
    for (int s = 0; s < n; ++s) {
      const std::string& sym = g_.symbols[static_cast<size_t>(s)];
      const size_t degree = g_.links[static_cast<size_t>(s)].size();
      if ((sym != "N" && sym != "B") || Mark(s) >= kOnCandidateCycle || degree < 2 || degree > 3) continue;
      std::vector<int> atoms{s}, bonds;
      // `expected` is the order the next bond must have, 0 for a free choice. `atoms` and `bonds`
      // hold the current path, which is left in place on success.
      std::function<bool(int, int)> walk = [&](int a, int expected) -> bool {
        for (const Link& l : g_.links[static_cast<size_t>(a)]) {
          const int o = order_[static_cast<size_t>(l.bond)];
          if (o == 3 || (expected != 0 && o != expected && o != kAromatic)) continue;
          if (g_.symbols[static_cast<size_t>(l.atom)] == g_.symbols[static_cast<size_t>(a)]) continue;
          const std::string& next = g_.symbols[static_cast<size_t>(l.atom)];
          if (next != "N" && next != "B") continue;
          // The closing bond has passed the same order test. After a first bond of order 1 the
          // sequence is 1, 2, 1, 2, 1, 2, so the two bonds at the start atom differ as well.
          if (l.atom == s && atoms.size() == 6) {
            bonds.push_back(l.bond);
            return true;
          }
          if (atoms.size() >= 6 || std::find(atoms.begin(), atoms.end(), l.atom) != atoms.end()) continue;
          atoms.push_back(l.atom);
          bonds.push_back(l.bond);
          if (walk(l.atom, o == kAromatic ? 0 : OtherOrder(o))) return true;
          atoms.pop_back();
          bonds.pop_back();
        }
        return false;
      };
      if (walk(s, 0)) {
        for (int a : atoms) Raise(a, kOnCandidateCycle);
        for (int b : bonds) flags_[static_cast<size_t>(b)] |= kOnCycle;
      }
    }
  }

  // A bond between marked atoms that is no triple bond lies on a cycle of such atoms exactly
  // when it is no bridge of that subgraph.
  void MarkCandidateCycles() {
    const int n = static_cast<int>(g_.links.size());
    const auto usable = [&](int b) {
      return order_[static_cast<size_t>(b)] != 3 && Mark(g_.first[static_cast<size_t>(b)]) != kNone &&
             Mark(g_.second[static_cast<size_t>(b)]) != kNone;
    };
    // `entry` is the visiting number, -1 while unvisited; `low` is the smallest visiting number
    // found reachable from the atom's subtree without the bond it was entered by.
    std::vector<int> entry(static_cast<size_t>(n), -1), low(static_cast<size_t>(n), 0);
    std::vector<bool> bridge(order_.size(), false);
    int clock = 0;
    std::function<void(int, int)> dfs = [&](int a, int viaBond) {
      entry[static_cast<size_t>(a)] = low[static_cast<size_t>(a)] = clock++;
      for (const Link& l : g_.links[static_cast<size_t>(a)]) {
        if (l.bond == viaBond || !usable(l.bond)) continue;
        const auto next = static_cast<size_t>(l.atom);
        if (entry[next] >= 0) {
          low[static_cast<size_t>(a)] = std::min(low[static_cast<size_t>(a)], entry[next]);
          continue;
        }
        dfs(l.atom, l.bond);
        low[static_cast<size_t>(a)] = std::min(low[static_cast<size_t>(a)], low[next]);
        // The subtree cannot get back to `a` or above without this bond. Round a ring of six
        // visited as 0 to 5, atom 1 gets low 0, and 0 > 0 is false, so its bond is no bridge. A
        // side atom visited as 6 from atom 2 keeps low 6, and 6 > 2 makes a bridge.
        if (low[next] > entry[static_cast<size_t>(a)]) bridge[static_cast<size_t>(l.bond)] = true;
      }
    };
    for (int a = 0; a < n; ++a)
      if (Mark(a) != kNone && entry[static_cast<size_t>(a)] < 0) dfs(a, -1);
    for (size_t b = 0; b < order_.size(); ++b)
      if (usable(static_cast<int>(b)) && !bridge[b]) {
        flags_[b] |= kOnCycle;
        Raise(g_.first[b], kOnCandidateCycle);
        Raise(g_.second[b], kOnCandidateCycle);
      }
  }

  // A cross bond joins two atoms that are not neighbours on the ring. Three positions apart it
  // splits the eight atoms into rings of 4 and 6, four apart into 5 and 5; two apart would give 3
  // and 7, which does not fit.
  bool EightRingHasOneFittingCrossBond(const std::vector<int>& ring) const {
    int crossBonds = 0;
    bool fits = false;
    for (int i = 0; i < 8; ++i)
      for (const Link& l : g_.links[static_cast<size_t>(ring[static_cast<size_t>(i)])]) {
        const auto at = std::find(ring.begin(), ring.end(), l.atom);
        if (at == ring.end()) continue;
        const int j = static_cast<int>(at - ring.begin());
        if (j <= i) continue;
        const int apart = std::min(j - i, 8 - (j - i));
        if (apart <= 1) continue;
        ++crossBonds;
        fits = apart == 3 || apart == 4;
      }
    return crossBonds == 1 && fits;
  }

  // A closed alternating path of `size` atoms from `start` over cycle bonds and atoms on
  // candidate cycles; the first bond is not aromatic and fixes the alternation, later
  // aromatic bonds fit either order. It qualifies unless all its bonds are aromatic already
  // (and, with 8 atoms, only with its one cross bond).
  bool FindAlternatingCycle(int start, int size, std::vector<int>& atoms, std::vector<int>& bonds) {
    atoms.assign(1, start);
    bonds.clear();
    std::function<bool(int, int)> walk = [&](int a, int expected) -> bool {
      for (const Link& l : g_.links[static_cast<size_t>(a)]) {
        const int o = order_[static_cast<size_t>(l.bond)];
        if (!(flags_[static_cast<size_t>(l.bond)] & kOnCycle) || Mark(l.atom) < kOnCandidateCycle) continue;
        if (expected == 0 ? (o != 1 && o != 2) : (o != expected && o != kAromatic)) continue;
        if (l.atom == start) {
          if (static_cast<int>(atoms.size()) != size || bonds.empty() || l.bond == bonds.back()) continue;
          bonds.push_back(l.bond);
          bool allAromatic = true;
          for (int b : bonds) allAromatic = allAromatic && order_[static_cast<size_t>(b)] == kAromatic;
          if (!allAromatic && (size != 8 || EightRingHasOneFittingCrossBond(atoms))) return true;
          bonds.pop_back();
          continue;
        }
        if (static_cast<int>(atoms.size()) >= size || std::find(atoms.begin(), atoms.end(), l.atom) != atoms.end())
          continue;
        atoms.push_back(l.atom);
        bonds.push_back(l.bond);
        // The alternation continues from the expected order, not the bond's own, so an aromatic
        // bond takes the role its place demands. This lets a ring fused to an aromatic one qualify
        // through the shared bond.
        if (walk(l.atom, OtherOrder(expected == 0 ? o : expected))) return true;
        atoms.pop_back();
        bonds.pop_back();
      }
      return false;
    };
    return walk(start, 0);
  }

  // An atom that is already aromatic is worth another search only while one of its cycle bonds
  // leads to an aromatic atom without being aromatic itself, such as a bond across a larger cycle
  // found earlier.
  bool StartsAromaticSearch(int a) const {
    if (Mark(a) == kOnCandidateCycle) return true;
    if (Mark(a) < kAromaticMark) return false;
    for (const Link& l : g_.links[static_cast<size_t>(a)])
      if ((flags_[static_cast<size_t>(l.bond)] & kOnCycle) && !(flags_[static_cast<size_t>(l.bond)] & kMadeAromatic) &&
          Mark(l.atom) >= kAromaticMark)
        return true;
    return false;
  }

  // Cycles of 6, 10, 14, ... atoms, or 8 with one cross bond, alternating single and double
  // bonds: the smallest one through each start becomes aromatic, until nothing changes.
  void FindAromaticCycles() {
    const int n = static_cast<int>(g_.links.size());
    // For n = 16 this gives 6, 8, 10 and 14. Sizes of the form 4k + 2 follow Hückel's rule: six
    // alternating atoms hold three double bonds, thus 6 pi electrons. Ascending order makes the
    // first hit the smallest; below 6 atoms the list is empty.
    std::vector<int> sizes;
    for (int s = 6; s <= std::min(n, kLargestCycle); s += 2)
      if (s % 4 == 2 || s == 8) sizes.push_back(s);
    // A bond made aromatic fits either order, so a hit can open a cycle for an atom already
    // passed; hence the repeated sweeps. They end because each hit starts on a bond that is not
    // yet aromatic and makes it so.
    for (bool changed = true; changed;) {
      changed = false;
      for (int a = 0; a < n; ++a) {
        if (!StartsAromaticSearch(a)) continue;
        std::vector<int> atoms, bonds;
        for (int size : sizes) {
          if (!FindAlternatingCycle(a, size, atoms, bonds)) continue;
          for (int x : atoms) Raise(x, size == 6 ? kSixRing : kAromaticMark);
          for (int b : bonds) {
            order_[static_cast<size_t>(b)] = kAromatic;
            flags_[static_cast<size_t>(b)] |= kMadeAromatic | (size == 6 ? kOnSixRing : 0);
          }
          changed = true;
          break;
        }
      }
    }
  }

  // Six-membered rings made only of aromatic bonds (inside fused systems found as larger
  // cycles) are six-membered aromatic rings too.
  void FindSixRings() {
    const int n = static_cast<int>(g_.links.size());
    for (bool changed = true; changed;) {
      changed = false;
      for (int s = 0; s < n; ++s) {
        if (Mark(s) < kAromaticMark) continue;
        std::vector<int> atoms{s}, bonds;
        std::function<void(int)> walk = [&](int a) {
          for (const Link& l : g_.links[static_cast<size_t>(a)]) {
            const int f = flags_[static_cast<size_t>(l.bond)];
            if (!(f & kMadeAromatic) || Mark(l.atom) < kAromaticMark) continue;
            // A ring that adds something has a bond not yet flagged and is found from an end of
            // that bond, so paths that begin on a flagged bond can be skipped.
            if (bonds.empty() && (f & kOnSixRing)) continue;
            if (l.atom == s) {
              if (atoms.size() != 6 || l.bond == bonds.back()) continue;
              bonds.push_back(l.bond);
              bool allSix = true;
              for (int b : bonds) allSix = allSix && (flags_[static_cast<size_t>(b)] & kOnSixRing);
              if (!allSix) {
                for (int x : atoms) Raise(x, kSixRing);
                for (int b : bonds) flags_[static_cast<size_t>(b)] |= kOnSixRing;
                changed = true;
              }
              bonds.pop_back();
              continue;
            }
            if (atoms.size() >= 6 || std::find(atoms.begin(), atoms.end(), l.atom) != atoms.end()) continue;
            atoms.push_back(l.atom);
            bonds.push_back(l.bond);
            walk(l.atom);
            atoms.pop_back();
            bonds.pop_back();
          }
        };
        walk(s);
      }
    }
  }

  // Takes the atom out of the pass and puts back all its bonds, including those that leave its
  // group. It is called for atoms at kAromaticMark; bonds of six-membered aromatic rings have
  // kSixRing at both ends, so none of those is undone.
  void RestoreAtom(int a) {
    marks_[static_cast<size_t>(a)] = kNone;
    for (const Link& l : g_.links[static_cast<size_t>(a)]) {
      order_[static_cast<size_t>(l.bond)] = kekule_[static_cast<size_t>(l.bond)];
      flags_[static_cast<size_t>(l.bond)] = 0;
    }
  }

  // Aromatic atoms on no six-membered aromatic ring: a group of them held to six-membered
  // rings only by single bonds of the alternating form goes back to that form; any other
  // group is given alternating bonds of its own, single towards the six-membered rings.
  bool SettleOtherAromaticGroups(std::vector<bool>& retained) {
    const int n = static_cast<int>(g_.links.size());
    std::vector<int> group(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> groups;
    // Groups are joined over any bond but a triple one, whether or not that bond is aromatic.
    for (int a = 0; a < n; ++a) {
      if (Mark(a) != kAromaticMark || group[static_cast<size_t>(a)] >= 0) continue;
      groups.emplace_back();
      std::vector<int> stack{a};
      group[static_cast<size_t>(a)] = static_cast<int>(groups.size()) - 1;
      while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        groups.back().push_back(x);
        for (const Link& l : g_.links[static_cast<size_t>(x)])
          if (Mark(l.atom) == kAromaticMark && group[static_cast<size_t>(l.atom)] < 0 &&
              order_[static_cast<size_t>(l.bond)] != 3) {
            group[static_cast<size_t>(l.atom)] = group[static_cast<size_t>(a)];
            stack.push_back(l.atom);
          }
      }
    }
    std::vector<bool> inRetained(static_cast<size_t>(n), false);
    bool anyRetained = false;
    for (const auto& members : groups) {
      // Stays true for a group with no bond to a six-membered aromatic ring, so a lone aromatic
      // cycle of ten atoms goes back to single and double bonds.
      bool heldBySingleBonds = true;
      for (int x : members)
        for (const Link& l : g_.links[static_cast<size_t>(x)])
          if (Mark(l.atom) == kSixRing && kekule_[static_cast<size_t>(l.bond)] != 1) heldBySingleBonds = false;
      if (heldBySingleBonds) {
        for (int x : members) RestoreAtom(x);
      } else {
        anyRetained = true;
        for (int x : members) inRetained[static_cast<size_t>(x)] = true;
      }
    }
    // Bonds between two six-membered rings can still be aromatic through a larger cycle. Those
    // that were single in the alternating form return to single; those that were double stay
    // aromatic.
    if (!anyRetained) {
      for (size_t b = 0; b < order_.size(); ++b)
        if (order_[b] == kAromatic && !(flags_[b] & kOnSixRing) && Mark(g_.first[b]) == kSixRing &&
            Mark(g_.second[b]) == kSixRing && kekule_[b] == 1)
          order_[b] = 1;
      return true;
    }
    // This has to precede the search: AlternateAromaticBonds changes only bonds with both ends in
    // scope, so a bond leading out to a six-membered ring would otherwise stay aromatic.
    for (size_t b = 0; b < order_.size(); ++b) {
      const bool x = inRetained[static_cast<size_t>(g_.first[b])], y = inRetained[static_cast<size_t>(g_.second[b])];
      if (order_[b] == kAromatic && x != y &&
          Mark(x ? g_.second[b] : g_.first[b]) == kSixRing)
        order_[b] = 1;
    }
    // The groups are solved in one search, so a single failure fails the pass, and `retained` then
    // names the atoms of all of them.
    if (AlternateAromaticBonds(g_, order_, inRetained)) return true;
    retained = inRetained;
    return false;
  }

  const Graph& g_;
  const std::vector<int>& kekule_;
  std::vector<int> order_;
  std::vector<int> flags_;
  std::vector<int> marks_;
};

// A candidate has at least two listed bonds, a suitable element and no triple bond. A ring carbon
// with orders 1 and 2 qualifies; one with single bonds only, or with just two double bonds, does
// not.
std::vector<int> CandidateMarks(const Graph& g, const std::vector<int>& order) {
  std::vector<int> marks(g.links.size(), kNone);
  for (size_t a = 0; a < g.links.size(); ++a) {
    if (g.links[a].size() < 2 || !CandidateElement(g.symbols[a], g.charges[a], g.radicals[a])) continue;
    bool triple = false, single = false, dbl = false, aromatic = false;
    for (const Link& l : g.links[a]) {
      const int o = order[static_cast<size_t>(l.bond)];
      triple |= o == 3;
      single |= o == 1;
      dbl |= o == 2;
      aromatic |= o == kAromatic;
    }
    if (!triple && ((single && dbl) || aromatic)) marks[a] = kCandidate;
  }
  return marks;
}

}  // namespace

bool PerceiveAromaticity(formats::ParsedMolecule& mol) {
  if (mol.atoms.empty()) return true;
  Graph g;
  if (!Build(mol, g)) return false;
  std::vector<int> kekule;
  for (const auto& b : mol.bonds) kekule.push_back(b.type);
  // With every atom in scope no bond keeps order 4, so inside a Pass that order means a bond
  // perceived as aromatic there. `mol` is still untouched.
  if (!AlternateAromaticBonds(g, kekule, std::vector<bool>(g.links.size(), true))) return false;

  std::vector<int> marks = CandidateMarks(g, kekule);
  for (int pass = 0; pass < 2; ++pass) {
    Pass p(g, kekule, marks);
    std::vector<bool> retained;
    if (p.Run(retained)) {
      for (size_t b = 0; b < mol.bonds.size(); ++b) mol.bonds[b].type = p.orders()[b];
      return true;
    }
    // Once more without the groups that would not settle.
    marks = p.marks();
    // Marks drop to candidate level because the cycles must be searched anew without the retained
    // atoms. Atoms that the first pass restored to kNone stay out too.
    for (size_t a = 0; a < marks.size(); ++a) marks[a] = retained[a] ? kNone : (marks[a] != kNone ? kCandidate : kNone);
  }
  return false;
}

}  // namespace kolbet
