// Perception of a built molecule (smallest ring of every bond, atom types, the neighbour
// descriptors of single bonds) and the scores computed from it.

#include <algorithm>

#include "dormik/molecule.h"

namespace dormik {

namespace {

// One visit in the breadth-first search of FindSmallestRing. Parent links let the ring be read
// back once two branches meet.
struct RingNode {
  MolAtom* atom;
  int parent;  // node index, -1 for the start
  // 1 when the path from the start begins with the tested bond, 2 when it begins with another
  // bond, -1 for the start itself.
  int side;
  int depth;
};

// Searches breadth first from end 0 until a branch through the bond touches a branch that left end
// 0 another way; the two paths plus the joining bond form the ring. `firstNode` maps atom index to
// its first node, must hold -1 throughout on entry and is restored before the search returns, so
// one vector serves every bond.
void FindSmallestRing(MolBond& bond, std::vector<int>& firstNode) {
  bond.ring.clear();
  if (bond.cut) return;
  MolAtom* a = bond.atom(0);
  MolAtom* b = bond.atom(1);
  // A ring atom needs two bonds, so a terminal end rules a ring out without a search.
  if (a->bonds.size() < 2 || b->bonds.size() < 2) return;
  std::vector<RingNode> nodes;
  std::vector<int> touched;
  const auto remember = [&](MolAtom* atom, int node) {
    int& slot = firstNode[static_cast<size_t>(atom->index)];
    if (slot < 0) {
      slot = node;
      touched.push_back(atom->index);
    }
  };
  nodes.push_back({a, -1, -1, 0});
  remember(a, 0);
  for (MolBond* x : a->bonds) {
    if (x->cut) continue;
    MolAtom* o = x->Other(a);
    nodes.push_back({o, 0, x == &bond ? 1 : 2, 1});
    remember(o, static_cast<int>(nodes.size()) - 1);
  }
  int meetJ = -1, meetK = -1;
  for (size_t j = 1; j < nodes.size(); ++j) {
    // Nodes are stored in order of depth. After a meeting, the rest of the same level is still
    // scanned, since it may close a ring one atom smaller; deeper levels cannot.
    if (meetJ >= 0 && nodes[static_cast<size_t>(meetJ)].depth < nodes[j].depth) break;
    for (MolBond* y : nodes[j].atom->bonds) {
      if (y->cut) continue;
      MolAtom* n = y->Other(nodes[j].atom);
      const int k = firstNode[static_cast<size_t>(n->index)];
      if (k < 0) {
        // Once a meeting is known the tree stops growing, because further atoms could only give
        // longer rings.
        if (meetJ < 0) {
          nodes.push_back({n, static_cast<int>(j), nodes[j].side, nodes[j].depth + 1});
          remember(n, static_cast<int>(nodes.size()) - 1);
        }
      } else if (k > static_cast<int>(j) && nodes[static_cast<size_t>(k)].side != nodes[j].side) {
        // The ring has depth(j) + depth(k) + 1 atoms. In a six-membered ring the sides meet at
        // depths 2 and 3, giving 6; in a five-membered one at 2 and 2, giving 5. With j on a fixed
        // level, the shallower k is the smaller ring.
        if (meetJ < 0 || nodes[static_cast<size_t>(k)].depth < nodes[static_cast<size_t>(meetK)].depth) {
          meetJ = static_cast<int>(j);
          meetK = k;
        }
      }
    }
  }
  // Resets just the entries used, which costs less than clearing the whole vector for each bond.
  for (int i : touched) firstNode[static_cast<size_t>(i)] = -1;
  if (meetJ < 0) return;
  std::vector<MolAtom*> ring;
  for (int n = meetK; nodes[static_cast<size_t>(n)].atom != a; n = nodes[static_cast<size_t>(n)].parent)
    ring.push_back(nodes[static_cast<size_t>(n)].atom);
  for (int n = meetJ; nodes[static_cast<size_t>(n)].atom != a; n = nodes[static_cast<size_t>(n)].parent)
    ring.insert(ring.begin(), nodes[static_cast<size_t>(n)].atom);
  // The meeting may have been found from either side, so the list can run in either direction.
  // Both branches make it start with end 0 followed by end 1.
  if (!ring.empty() && ring.front() == b) {
    ring.insert(ring.begin(), a);
  } else {
    ring.push_back(a);
    std::reverse(ring.begin(), ring.end());
  }
  bond.ring = std::move(ring);
}

bool HasBondToElement(const MolAtom& atom, int order, int element) {
  return std::any_of(atom.bonds.begin(), atom.bonds.end(),
                     [&](const MolBond* b) { return b->order == order && b->Other(&atom)->element == element; });
}

int CountBondsToElement(const MolAtom& atom, int order, int element) {
  return static_cast<int>(std::count_if(atom.bonds.begin(), atom.bonds.end(), [&](const MolBond* b) {
    return b->order == order && b->Other(&atom)->element == element;
  }));
}

// Works from the drawn bonds and hydrogens alone, so it needs no other atom's type. The tests are
// ordered: aromatic bonds win over double ones, and double over triple. A carbon with both a
// double bond to oxygen and an aromatic bond is therefore kTypeCb, not kTypeCO.
int AtomTypeOf(const MolAtom& atom) {
  const int v = atom.ValenceSum();
  const int h = atom.hydrogens;
  const int bondCount = static_cast<int>(atom.bonds.size());
  const int d = atom.CountBondsOfOrder(2), t = atom.CountBondsOfOrder(3), ar = atom.CountBondsOfOrder(4);
  switch (atom.element) {
    case kCarbon:
      if (v + h == 4 && bondCount + h == 4) return kTypeCs;
      if (ar > 0) return kTypeCb;
      if (d > 0) return HasBondToElement(atom, 2, kOxygen) ? kTypeCO : kTypeCd;
      if (t > 0) return HasBondToElement(atom, 3, kNitrogen) && v + h == 4 ? kTypeCN : kTypeCt;
      return kTypeUnknown;
    case kNitrogen:
      if (ar > 0) return kTypeNb;
      if (d > 0) {
        // Counts drawn double bonds to oxygen: one gives kTypeNO, two give kTypeNO2, and none, as
        // in C=N, gives kTypeNd.
        const int toOxygen = CountBondsToElement(atom, 2, kOxygen);
        return toOxygen == 1 ? kTypeNO : toOxygen == 2 ? kTypeNO2 : kTypeNd;
      }
      if (t > 0) return HasBondToElement(atom, 3, kCarbon) && v + h == 4 ? kTypeNC : kTypeNt;
      return kTypeN;
    case kOxygen: return kTypeO;
    case kChlorine: return kTypeCl;
    case kBromine: return kTypeBr;
    case kIodine: return kTypeI;
    case kPhosphorus: return kTypeP;
    case kSilicon: return v == bondCount && v + h == 4 ? kTypeSi : kTypeUnknown;
    case kSulfur: {
      const int toOxygen = CountBondsToElement(atom, 2, kOxygen);
      return toOxygen == 1 ? kTypeSO : toOxygen == 2 ? kTypeSO2 : kTypeS;
    }
    default: return kTypeUnknown;
  }
}

// True when the group links exactly the wanted number of non-terminal neighbours through acyclic
// single bonds. The carbonyl of 3-pentanone has two such neighbours and qualifies; that of acetone
// has only methyls, which carry one bond each, and does not. Needs types and rings to be set.
bool BridgingFlag(const MolAtom& atom) {
  int wanted;
  if (atom.type == kTypeCO || atom.type == kTypeSO || atom.type == kTypeSO2) {
    wanted = 2;
  } else if (atom.type == kTypeNO2) {
    wanted = 1;
  } else {
    return false;
  }
  const int n = static_cast<int>(std::count_if(atom.bonds.begin(), atom.bonds.end(), [&](const MolBond* b) {
    return b->order == 1 && b->RingSize() == 0 && b->Other(&atom)->bonds.size() > 1;
  }));
  return n == wanted;
}

// -1 when the centre has no rule, 1 for a conjugated multiple bond, 0 with `out` filled.
int DescribeNeighbour(const MolAtom& centre, const MolBond& b, NeighbourDescriptor& out) {
  if (!IsRuleAtomType(centre.type)) return -1;
  // Multiple bonds of this kind belong to the centre's own type, so they are not neighbours. A P=O
  // bond is not among them and is still described.
  if (IsConjugatedMultiple(b)) return 1;
  const MolAtom& n = *b.Other(&centre);
  out = {n.type, kGroupAny, 0, 0};
  switch (n.type) {
    case kTypeCd: {
      // The group of a kTypeCd neighbour comes from the far end of its double bond: for -CH=CH2
      // the partner has two hydrogens, giving kGroupCdH2.
      const auto it = std::find_if(n.bonds.begin(), n.bonds.end(), [](const MolBond* x) { return x->order == 2; });
      if (it == n.bonds.end()) break;
      const MolAtom& p = *(*it)->Other(&n);
      if (p.element == kCarbon) {
        if (p.hydrogens == 0) {
          if (p.bonds.size() == 3) out.group = kGroupCdRR;
          else if (p.bonds.size() == 2) out.group = kGroupCdRd;
        } else if (p.hydrogens == 1) {
          out.group = kGroupCdRH;
        } else if (p.hydrogens == 2) {
          out.group = kGroupCdH2;
        }
      } else if (p.element == kNitrogen) {
        out.group = kGroupNd;
      }
      break;
    }
    case kTypeCO:
      // Two bonds and one hydrogen is an aldehyde. With three bonds, a further single-bonded
      // nitrogen makes it an amide; `b` is left out so that a nitrogen centre does not count
      // itself.
      if (n.bonds.size() == 2 && n.hydrogens == 1) {
        out.group = kGroupH;
      } else if (n.bonds.size() == 3) {
        for (const MolBond* x : n.bonds)
          if (x != &b && !IsConjugatedMultiple(*x) && x->Other(&n)->element == kNitrogen) out.group = kGroupN;
      }
      break;
    case kTypeO:
      if (n.bonds.size() == 1 && n.hydrogens == 1) out.group = kGroupH;
      break;
    case kTypeN:
      if (n.ValenceSum() + n.hydrogens == 3)
        out.group = n.hydrogens == 0 ? kGroupRR : n.hydrogens == 1 ? kGroupRH : n.hydrogens == 2 ? kGroupH2 : kGroupAny;
      break;
    default: break;
  }
  return 0;
}

// The first bond found in a three- or four-membered ring decides, so for an atom in both sizes the
// bond order matters.
int SmallRingGroup(const MolAtom& atom) {
  for (const MolBond* x : atom.bonds) {
    if (x->RingSize() == 3) return kGroupRng3;
    if (x->RingSize() == 4) return kGroupRng4;
  }
  return kGroupAny;
}

bool TakesSite(int type) { return type == kTypeCs || type == kTypeN || type == kTypeSi; }

// Lists what surrounds one end apart from the bond itself, then lets the rules fill the
// increments. A CH2 with one other saturated carbon gives Cs, H, H and a site. An empty list
// afterwards marks the end as having no score.
void DescribeBondEnd(MolBond& bond, int i) {
  auto& list = bond.end[i].descriptors;
  list.clear();
  const MolAtom& e = *bond.atom(i);
  if (!IsRuleAtomType(e.type)) return;
  for (const MolBond* x : e.bonds) {
    if (x == &bond) continue;
    NeighbourDescriptor d;
    if (DescribeNeighbour(e, *x, d) < 1) list.push_back(d);
  }
  for (int h = 0; h < e.hydrogens; ++h) list.push_back({kTypeH, kGroupAny, 0, 0});
  static constexpr int kLoneSite[] = {kTypeCl, kTypeBr, kTypeI, kTypeCN, kTypeNC, kTypeNO2, kTypeNO, kTypeNd, kTypeCb, kTypeCt};
  // These types can have nothing left to list, such as a chlorine or a nitrile carbon whose triple
  // bond was skipped; the single site gives the rules an entry to match.
  if (list.empty() && std::find(std::begin(kLoneSite), std::end(kLoneSite), e.type) != std::end(kLoneSite))
    list.push_back({kTypeSite, kGroupAny, 0, 0});
  // The small-ring group is used only when the bond itself is outside a ring; ring bonds get their
  // correction in CleavageScores.
  if (TakesSite(e.type)) list.push_back({kTypeSite, bond.RingSize() > 0 ? kGroupAny : SmallRingGroup(e), 0, 0});
  if (!MatchNeighbourRule(e.type, list)) list.clear();
}

}  // namespace

// Reads the atom types, so it gives false for every bond until Perceive has assigned them.
bool IsConjugatedMultiple(const MolBond& b) {
  const auto either = [&b](std::initializer_list<int> types) {
    for (int t : types)
      if (b.atom(0)->type == t || b.atom(1)->type == t) return true;
    return false;
  };
  switch (b.order) {
    case 2: return either({kTypeCO, kTypeNO2, kTypeNO, kTypeNd, kTypeSO, kTypeSO2, kTypeCd});
    case 3: return either({kTypeCN, kTypeNC, kTypeCt, kTypeNt});
    case 4: return either({kTypeCb, kTypeNb});
    default: return false;
  }
}

// The order matters: bridging flags and descriptors read ring sizes, and a descriptor reads the
// types of neighbouring atoms, so each stage must finish for the whole molecule before the next.
void MoleculeGraph::Perceive() {
  std::vector<int> firstNode(atoms.size(), -1);
  for (auto& b : bonds) FindSmallestRing(*b, firstNode);
  for (auto& a : atoms) a->type = AtomTypeOf(*a);
  for (auto& a : atoms) a->bridging = BridgingFlag(*a);
  for (auto& b : bonds) {
    b->end[0].descriptors.clear();
    b->end[1].descriptors.clear();
    // Other bonds keep empty descriptor lists, which CleavageScores turns into kNoScore.
    if (b->order != 1) continue;
    DescribeBondEnd(*b, 0);
    DescribeBondEnd(*b, 1);
  }
}

// Each score adds the `a` sum of the end keeping the charge to the `b` sum of the opposite end.
std::pair<int, int> CleavageScores(const MolBond& b) {
  if (b.end[0].descriptors.empty() || b.end[1].descriptors.empty()) return {kNoScore, kNoScore};
  int a[2], s[2];
  for (int i = 0; i < 2; ++i) {
    const MolAtom& atom = *b.atom(i);
    const MolAtom& other = *b.atom(1 - i);
    // Silicon bonded to carbon or oxygen uses fixed values in place of the sums. If the carbon end
    // sums to a = 20 and b = 15, an acyclic Si-C bond scores 60 + 15 = 75 with the charge on
    // silicon and 20 + 10 = 30 on carbon.
    if (atom.type == kTypeSi && other.element == kCarbon) {
      a[i] = 60;
      s[i] = 10;
    } else if (atom.type == kTypeSi && other.element == kOxygen) {
      a[i] = 100;
      s[i] = 5;
    } else {
      a[i] = s[i] = 0;
      for (const auto& d : b.end[i].descriptors) {
        a[i] += d.a;
        s[i] += d.b;
      }
    }
  }
  int p = a[0] + s[1], q = a[1] + s[0];
  const int ring = b.RingSize();
  // Cleaving a ring bond scores lower: the 75 above becomes 70 in a five-membered ring and 55 in a
  // three-membered one.
  const int correction = ring == 3 || ring == 4 ? 20 : ring >= 5 ? 5 : 0;
  return {p - correction, q - correction};
}

std::pair<int, int> MoleculeGraph::BondScores(const MolBond& b) const {
  auto scores = CleavageScores(b);
  if (IsomerActive()) {
    // With both isomer bonds set, scores drop by 5 and are capped at 90: 100 and 95 both give 90,
    // 94 gives 89.
    const auto lower = [](int x) { return x >= 95 ? 90 : x - 5; };
    scores = {lower(scores.first), lower(scores.second)};
  }
  return scores;
}

// Looks for the chain H-g-y-x-z with a multiple bond on z, where `b` joins x and y and `x` must be
// one of its ends. In 2-pentanone, with `b` between the two CH2 groups and `x` next to the
// carbonyl, the methyl supplies the hydrogen and the C=O bond is returned. Null when either half
// is absent.
MolBond* FindGammaAcceptor(const MolBond& b, const MolAtom* x) {
  const MolAtom* y = b.Other(x);
  const bool gamma = std::any_of(y->bonds.begin(), y->bonds.end(), [&](const MolBond* yb) {
    if (yb == &b || yb->order != 1) return false;
    const MolAtom* g = yb->Other(y);
    // A valence sum equal to the bond count means the atom has no multiple bond.
    return g->ValenceSum() == static_cast<int>(g->bonds.size()) && g->hydrogens > 0;
  });
  if (!gamma) return nullptr;
  for (MolBond* xb : x->bonds) {
    if (xb == &b || xb->order != 1) continue;
    const MolAtom* z = xb->Other(x);
    // Rejects a z with only two bonds when x carries no hydrogen; a z with three bonds passes
    // regardless.
    if (static_cast<int>(z->bonds.size()) + x->hydrogens < 3) continue;
    for (MolBond* zb : z->bonds)
      if (IsDoubleOrAromaticBond(*zb)) return zb;
  }
  return nullptr;
}

int MoleculeGraph::GammaShiftScore(const MolBond& acceptor) const {
  int score;
  if (acceptor.order == 4) {
    score = 70;
  } else {
    score = acceptor.atom(0)->type == kTypeCO || acceptor.atom(1)->type == kTypeCO ? 95 : 85;
  }
  return IsomerActive() ? score - 5 : score;
}

// Scores the atom as if one of its hydrogens were the bond being cleaved, using the same rules as
// DescribeBondEnd.
int HydrogenLossScore(const MolAtom& atom) {
  if (atom.hydrogens <= 0 || !IsRuleAtomType(atom.type)) return kNoScore;
  std::vector<NeighbourDescriptor> list;
  for (const MolBond* x : atom.bonds) {
    NeighbourDescriptor d;
    if (DescribeNeighbour(atom, *x, d) == 0) list.push_back(d);
  }
  const int g = SmallRingGroup(atom);
  // Starts at 1 because the departing hydrogen is not a neighbour of the remaining centre.
  for (int h = 1; h < atom.hydrogens; ++h) list.push_back({kTypeH, kGroupAny, 0, 0});
  if (TakesSite(atom.type)) list.push_back({kTypeSite, g, 0, 0});
  if (!MatchNeighbourRule(atom.type, list)) return kNoScore;
  // Relies on the order left by the first match: skipping trailing sites and hydrogens finds the
  // last real neighbour. That entry is replaced by a plain hydrogen, so CO, Cs, H, site becomes
  // CO, H, H, site, and a second match is needed to refill the increments. With no real neighbour
  // the first match stands.
  size_t run = list.size();
  while (run > 0 && (list[run - 1].type == kTypeSite || list[run - 1].type == kTypeH)) --run;
  if (run > 0) {
    list[run - 1] = {kTypeH, kGroupAny, 0, 0};
    if (!MatchNeighbourRule(atom.type, list)) return kNoScore;
  }
  int score = 5;
  for (const auto& d : list) score += d.a;
  return score;
}

// Gives kNoScore for an empty list or when no atom has a hydrogen that can be scored.
int MaxHydrogenLossScore(const AtomList& atoms) {
  int best = kNoScore;
  for (const MolAtom* a : atoms)
    if (a->hydrogens > 0) best = std::max(best, HydrogenLossScore(*a));
  return best;
}

}  // namespace dormik
