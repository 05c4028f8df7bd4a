/*
 * Proposes fragments by cutting bonds in the molecule graph and handing the connected piece on
 * either side to EmitFragment. GenerateAll runs the named cleavages on the starting structure and
 * on its double-bond isomers, puts the structure back, then adds neutral losses and unspecified
 * multi-bond cuts. The passes share the graph's cut flags, bond orders, hydrogen counts and
 * double-bond markers, so each pass clears its cuts before moving on. An Emitter sends the results
 * to an engine or, without one, to a collector.
 */
#include "dormik/generation.h"

#include <algorithm>

namespace dormik {

namespace {

bool IsHetero(const MolAtom& a) {
  return a.element == kOxygen || a.element == kNitrogen || a.element == kPhosphorus || a.element == kSulfur;
}

bool Contains(const AtomList& list, const MolAtom* a) { return std::find(list.begin(), list.end(), a) != list.end(); }

bool Contains(const BondList& list, const MolBond* b) { return std::find(list.begin(), list.end(), b) != list.end(); }

// The piece depends on the cut flags at the time of the call, so cuts must be set first.
AtomList Connected(MolAtom* start) {
  AtomList out;
  CollectConnectedAtoms(start, out);
  return out;
}

bool IsChainBond(const MolBond& b) { return b.order == 1 && b.RingSize() == 0; }
bool IsRingSingleBond(const MolBond& b) { return b.order == 1 && b.RingSize() > 0; }

// The candidate only borrows atoms for the duration of the call. Sodium, potassium and the third
// bond keep their defaults of zero and null.
void Emit(const Emitter& out, MolBond* b1, MolBond* b2, const AtomList& atoms, int score, int shift, int mechanism) {
  FragmentCandidate c;
  c.cleaved[0] = b1;
  c.cleaved[1] = b2;
  c.atoms = &atoms;
  c.score = score;
  c.hydrogenShift = shift;
  c.mechanism = mechanism;
  EmitFragment(out, c);
}

// The molecular-ion entries; with `hydrogenLoss` also [M-H] and its soft-ionisation twin.
void EmitParentEntries(const Emitter& out, bool hydrogenLoss) {
  MoleculeGraph& mol = out.mol;
  // Double-bond isomers have the same atoms as the starting structure, whose parent entries are
  // emitted already.
  if (mol.IsomerActive()) return;
  const AtomList all = mol.AtomRefs();
  FragmentCandidate c;
  c.atoms = &all;
  EmitFragment(out, c);
  // An offset of 1, 23 or 39 adds an entry in which the ion keeps the extra H, Na or K. Each field
  // is set back to zero so that the next entry does not inherit it.
  if (mol.offset == 1) {
    c.hydrogenShift = 1;
    EmitFragment(out, c);
    c.hydrogenShift = 0;
  }
  if (mol.offset == 23) {
    c.sodium = 1;
    EmitFragment(out, c);
    c.sodium = 0;
  }
  if (mol.offset == 39) {
    c.potassium = 1;
    EmitFragment(out, c);
    c.potassium = 0;
  }
  if (!hydrogenLoss || TotalHydrogens(all) <= 0) return;
  const int best = MaxHydrogenLossScore(all);
  c.mechanism = kHLossDissociation;
  c.hydrogenShift = -1;
  c.score = best;
  EmitFragment(out, c);
  // This twin has the same place as the first parent entry above, which had score 0. In an engine
  // it therefore adds no second entry but replaces the first when best is greater than 0.
  if (mol.SoftIonisation()) {
    c.mechanism = kParent;
    c.hydrogenShift = 0;
    EmitFragment(out, c);
  }
}

}  // namespace

// The engine takes precedence over the collector. With an engine, false can also mean that the
// fragment was merged into a listed one, so it is not an error signal.
bool EmitFragment(const Emitter& out, const FragmentCandidate& c) {
  MoleculeGraph& mol = out.mol;
  if (out.engine != nullptr) {
    std::vector<char> inIon(mol.atoms.size(), 0);
    for (const MolAtom* a : *c.atoms) inIon[static_cast<size_t>(a->index)] = 1;
    AtomList neutral;
    for (const auto& a : mol.atoms)
      if (!inIon[static_cast<size_t>(a->index)]) neutral.push_back(a.get());
    // The neutral gets what the ion does not take. At offset 1, a shift of 1 leaves it 0
    // hydrogens, a shift of 0 leaves 1 and a shift of -1 leaves 2.
    const int nH = (mol.offset == 1 ? 1 : 0) - c.hydrogenShift;
    const int nNa = (mol.offset == 23 ? 1 : 0) - c.sodium;
    const int nK = (mol.offset == 39 ? 1 : 0) - c.potassium;
    return out.engine->AddFragment(MakeFragmentIon(mol, c, neutral, nH, nNa, nK, mol.doubleBondFrom, mol.doubleBondTo));
  }
  if (out.collector != nullptr) {
    // A collector receives three entries per candidate, one each for the hydrogen shift, sodium
    // and potassium, all with the same score.
    for (int offset : {c.hydrogenShift, c.sodium, c.potassium}) out.collector->push_back({*c.atoms, offset, c.score});
    return true;
  }
  return false;
}

// Offers a fragment only where no specified one is listed at the same nominal mass, so it must run
// after the specified cleavages and neutral losses. Unspecified fragments do not block one another
// by mass.
bool EmitUnspecifiedFragment(const Emitter& out, MolBond* b1, MolBond* b2, MolBond* b3, const AtomList& atoms,
                             int hydrogenShift) {
  if (out.engine == nullptr) return false;
  if (out.engine->HasSpecifiedFragmentAt(SumNominalMass(atoms) + hydrogenShift)) return false;
  FragmentCandidate c;
  c.cleaved[0] = b1;
  c.cleaved[1] = b2;
  c.cleaved[2] = b3;
  c.atoms = &atoms;
  c.score = kNoScore;
  c.hydrogenShift = hydrogenShift;
  c.mechanism = kUnspecified;
  return EmitFragment(Emitter{out.mol, out.engine, nullptr}, c);
}

// Perceive is repeated on each call because ShiftDoubleBond changes bond orders and hydrogens
// between calls.
void GenerateFragments(const Emitter& out) {
  out.mol.Perceive();
  CleaveSingleBonds(out);
  if (out.engine != nullptr) DisplaceDiesters(out);
  CleaveRingBondPairs(out);
  EmitParentEntries(out, true);
}

void GenerateParentIons(const Emitter& out) {
  out.mol.Perceive();
  EmitParentEntries(out, false);
}

// Works only for a molecule with exactly one C=C double bond; otherwise it returns null and leaves
// out empty. For C1=C2-C3H2-C4H3 it returns C1=C2 and the targets C2-C3 and C3-C4.
MolBond* FindMigrationTargets(MoleculeGraph& mol, BondList& out) {
  out.clear();
  MolBond* start = nullptr;
  int doubles = 0;
  for (const auto& b : mol.bonds)
    if (b->order == 2 && b->Joins(kCarbon, kCarbon)) {
      ++doubles;
      start = b.get();
    }
  if (doubles != 1) return nullptr;
  out.push_back(start);
  // Depth first over single C-C bonds whose far carbon carries hydrogen.
  std::vector<std::pair<MolBond*, MolAtom*>> stack;
  // Pushing in reverse makes the stack hand the bonds back in the atom's own order, which fixes
  // the order of the targets.
  const auto pushOthers = [&stack](MolAtom* a, const MolBond* except) {
    for (auto it = a->bonds.rbegin(); it != a->bonds.rend(); ++it)
      if (*it != except) stack.emplace_back(*it, a);
  };
  for (int i = 0; i < 2; ++i) {
    pushOthers(start->atom(i), start);
    while (!stack.empty()) {
      auto [b, from] = stack.back();
      stack.pop_back();
      // out doubles as the visited list, so the walk also ends in rings. That is why the starting
      // bond is put in first and erased at the end.
      if (!b->Joins(kCarbon, kCarbon) || Contains(out, b)) continue;
      MolAtom* far = b->Other(from);
      if (b->order == 1 && far->hydrogens >= 1) {
        out.push_back(b);
        pushOthers(far, b);
      }
    }
  }
  out.erase(out.begin());
  return start;
}

// Moves the double bond from current to next and keeps the hydrogen total: each end of the old
// bond gains one, each end of the new bond gives one up.
bool ShiftDoubleBond(MoleculeGraph& mol, MolBond* current, MolBond* next) {
  if (!current->Joins(kCarbon, kCarbon) || !next->Joins(kCarbon, kCarbon) || current->order != 2 || next->order != 1)
    return false;
  current->order = 1;
  ++current->atom(0)->hydrogens;
  ++current->atom(1)->hydrogens;
  // Tested after the old bond has returned its hydrogens, so a carbon shared by both bonds can
  // pass on the one it just gained. A false return from here leaves the old bond already opened;
  // the caller has to restore orders and hydrogens.
  if (next->atom(0)->hydrogens < 1 || next->atom(1)->hydrogens < 1) return false;
  next->order = 2;
  --next->atom(0)->hydrogens;
  --next->atom(1)->hydrogens;
  // Arriving back at the first bond means no rearrangement is left. Otherwise doubleBondFrom keeps
  // the first origin through repeated shifts and only doubleBondTo moves.
  if (next == mol.doubleBondFrom) {
    mol.doubleBondFrom = mol.doubleBondTo = nullptr;
  } else {
    if (mol.doubleBondFrom == nullptr) mol.doubleBondFrom = current;
    mol.doubleBondTo = next;
  }
  return true;
}

// The order matters: ions derived by neutral loss count as specified at their mass, and the
// unspecified cleavages after them leave those masses out.
void RunFinalPasses(MoleculeGraph& mol, FragmentationEngine& engine) {
  const bool oddElectron = IsElectronCountEven(mol.SoftIonisation() ? 1 : 0, mol.AtomRefs());
  engine.AddNeutralLosses(oddElectron);
  const Emitter out{mol, &engine, nullptr};
  CleaveChainPairs(out);
  CleaveRingPairs(out);
}

// A complete build runs every pass. If the build fails but all atoms were read, only the parent
// entries are made.
DrawingFragments GenerateFromDrawing(const StructureRecord& record, int ionisationOffset, MoleculeGraph& mol,
                                     FragmentationEngine& engine) {
  if (mol.Build(record, ionisationOffset)) {
    GenerateAll(mol, engine);
    return DrawingFragments::kAll;
  }
  // A drawing whose atoms could not all be read (a label naming no element, such as D for
  // deuterium) has no formula: its half-read parent would show a mass and a formula the
  // compound cannot have.
  if (!mol.atomsComplete) return DrawingFragments::kNone;
  GenerateParentIons(Emitter{mol, &engine, nullptr});
  return DrawingFragments::kParentOnly;
}

void GenerateAll(MoleculeGraph& mol, FragmentationEngine& engine) {
  const Emitter out{mol, &engine, nullptr};
  GenerateFragments(out);
  BondList targets;
  MolBond* start = FindMigrationTargets(mol, targets);
  if (start != nullptr && !targets.empty()) {
    // Each isomer is made from the starting structure, and the structure is put back from
    // this snapshot afterwards, whether or not every shift succeeded.
    std::vector<int> orders, hydrogens;
    for (const auto& b : mol.bonds) orders.push_back(b->order);
    for (const auto& a : mol.atoms) hydrogens.push_back(a->hydrogens);
    // Clearing the two markers also matters for the final passes, whose fragments would otherwise
    // be recorded as rearranged.
    const auto restore = [&] {
      for (size_t i = 0; i < mol.bonds.size(); ++i) mol.bonds[i]->order = orders[i];
      for (size_t i = 0; i < mol.atoms.size(); ++i) mol.atoms[i]->hydrogens = hydrogens[i];
      mol.doubleBondFrom = mol.doubleBondTo = nullptr;
    };
    for (MolBond* target : targets) {
      restore();
      if (ShiftDoubleBond(mol, start, target)) GenerateFragments(out);
    }
    restore();
  }
  RunFinalPasses(mol, engine);
}

// Single-bond cleavages ---------------------------------------------------------------

bool FindMethylShiftBonds(const MolBond& bond, MolBond*& first, MolBond*& second) {
  first = second = nullptr;
  if (bond.order != 2 || !bond.Joins(kCarbon, kCarbon)) return false;
  MolBond* c[2] = {nullptr, nullptr};
  int n[2] = {0, 0}, k[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const MolAtom* d = bond.atom(i);
    if (d->bonds.size() != 2) return false;
    MolBond* other = d->bonds[0] == &bond ? d->bonds[1] : d->bonds[0];
    if (other->order != 1 || !other->Joins(kCarbon, kCarbon)) continue;
    c[i] = other;
    const MolAtom* m = other->Other(d);
    for (const MolBond* x : m->bonds) {
      if (x == other) continue;
      ++n[i];
      if (x->order == 1 && x->Joins(kCarbon, kCarbon)) ++k[i];
    }
  }
  if (c[0] == nullptr || c[1] == nullptr) return false;
  if (n[0] == 3 && k[0] == 3 && n[1] > 0 && k[1] > 0) first = c[0];
  if (n[1] == 3 && k[1] == 3 && n[0] > 0 && k[0] > 0) second = c[1];
  return first != nullptr || second != nullptr;
}

// Tells whether the atom across b is a terminal OH (2) or NH2 (3); CleaveSingleBonds maps these
// codes to scores 90 and 80. An atom m with no other bond gives 0.
int LeavingSmallGroup(const MolBond& b, const MolAtom& m) {
  if (m.bonds.size() <= 1) return 0;
  const MolAtom& o = *b.Other(&m);
  if (o.element == kOxygen && o.bonds.size() == 1 && o.hydrogens == 1) return 2;
  if (o.element == kNitrogen && o.bonds.size() == 1 && o.hydrogens == 2) return 3;
  return 0;
}

// Looks one atom beyond m for a hydrogen, over uncut single bonds other than b.
bool HasTransferableHydrogen(const MolBond& b, const MolAtom& m) {
  return std::any_of(m.bonds.begin(), m.bonds.end(), [&](const MolBond* x) {
    return x != &b && !x->cut && x->order == 1 && x->Other(&m)->hydrogens >= 1;
  });
}

bool HasDoubleBond(const AtomList& atoms) {
  BondList bonds;
  CollectIncidentBonds(atoms, bonds);
  return std::any_of(bonds.begin(), bonds.end(), [](const MolBond* b) { return !b->cut && b->order == 2; });
}

namespace {

using Site = std::pair<const MolBond*, const MolAtom*>;

// Collects all sites that share the highest score: 40, 55, 55 gives best 55 and two sites. A site
// is a bond together with the end that stays in the ion, so one bond can appear twice.
int FindBestCleavages(const MoleculeGraph& mol, std::vector<Site>& sites) {
  int best = kNoScore;
  sites.clear();
  for (const auto& b : mol.bonds) {
    // Besides single bonds outside rings, this lets through C-C bonds of any order, in rings too.
    if ((b->order != 1 || b->RingSize() > 0) && !b->Joins(kCarbon, kCarbon)) continue;
    const auto [s1, s2] = mol.BondScores(*b);
    const int s[2] = {s1, s2};
    for (int i = 0; i < 2; ++i) {
      if (s[i] < best) continue;
      if (s[i] > best) {
        best = s[i];
        sites.clear();
      }
      sites.emplace_back(b.get(), b->atom(i));
    }
  }
  return best;
}

// Takes the other C-C bonds at the atom of each best site, without best sites and repeats.
void CollectNeighbourSites(const std::vector<Site>& best, std::vector<Site>& out) {
  out.clear();
  for (const auto& [b, a] : best)
    for (const MolBond* x : a->bonds) {
      if (x == b || !x->Joins(kCarbon, kCarbon)) continue;
      const Site site{x, a};
      if (std::find(best.begin(), best.end(), site) == best.end() && std::find(out.begin(), out.end(), site) == out.end())
        out.push_back(site);
    }
}

}  // namespace

// Cuts each single bond outside rings in turn and emits the piece at either end under several
// mechanisms. Best and neighbour sites are worked out before the loop, while this pass has no bond
// cut. The flag on b stays set for both ends, because the helpers judge the separated pieces.
void CleaveSingleBonds(const Emitter& out) {
  MoleculeGraph& mol = out.mol;
  BondList methylShift;
  for (const auto& b : mol.bonds) {
    MolBond *first = nullptr, *second = nullptr;
    if (FindMethylShiftBonds(*b, first, second)) {
      if (first != nullptr) methylShift.push_back(first);
      if (second != nullptr) methylShift.push_back(second);
    }
  }
  const bool isomer = mol.IsomerActive();
  std::vector<Site> bestSites, neighbourSites;
  int best = kNoScore;
  if (!isomer) {
    best = FindBestCleavages(mol, bestSites);
    CollectNeighbourSites(bestSites, neighbourSites);
  }
  const int total = TotalHydrogens(mol.AtomRefs());
  const bool soft = mol.SoftIonisation();
  AtomList f;
  for (const auto& bp : mol.bonds) {
    MolBond* b = bp.get();
    if (!IsChainBond(*b)) continue;
    const auto [s1, s2] = mol.BondScores(*b);
    b->cut = true;
    for (int i = 0; i < 2; ++i) {
      MolAtom* m = b->atom(i);
      const MolAtom* o = b->atom(1 - i);
      f.clear();
      CollectConnectedAtoms(m, f);
      const int hF = TotalHydrogens(f);
      int s = i == 0 ? s1 : s2;
      const bool pz = hF == 0 && mol.offset == 1;
      const int small = hF > 0 || pz ? LeavingSmallGroup(*b, *m) : 0;
      int mark = 0;
      // A cleavage next to the best site is raised halfway towards it: s = 40 with best = 60
      // becomes 50 and is marked. The raised score also feeds the hydrogen-loss and hydrogen-gain
      // rules below.
      if (!isomer && s < best &&
          std::find(neighbourSites.begin(), neighbourSites.end(), Site{b, m}) != neighbourSites.end()) {
        s = (s + best) / 2;
        mark = kNeighbourSiteMark;
      }
      // Plain cleavage.
      if (Contains(methylShift, b)) {
        Emit(out, b, nullptr, f, 80, 0, kMethylRearrangement);
        if (soft) Emit(out, b, nullptr, f, 80, 1, kMethylRearrangement);
      } else if (soft) {
        Emit(out, b, nullptr, f, s, 1, kDissociation + mark);
        // The bonus depends on the departing atom: a halogen adds 100, and O, S, N or P adds 50.
        // For other atoms the unshifted piece keeps the plain score and mechanism.
        switch (o->element) {
          case kChlorine: case kBromine: case kIodine: case kFluorine:
            Emit(out, b, nullptr, f, s + 100, 0, kProtonated);
            break;
          case kOxygen: case kSulfur: case kNitrogen: case kPhosphorus:
            Emit(out, b, nullptr, f, s + 50, 0, kProtonated);
            break;
          default:
            Emit(out, b, nullptr, f, s, 0, kDissociation + mark);
            break;
        }
      } else {
        Emit(out, b, nullptr, f, s, 0, kDissociation + mark);
      }
      // Hydrogen loss to the departing radical.
      if ((small != 0 && !pz) || HasTransferableHydrogen(*b, *m)) {
        // A departing OH or NH2 has a fixed score, so the neighbour mark, which belongs to the
        // averaged score, is dropped for it.
        const int score = small == 2 ? 90 : small == 3 ? 80 : s;
        Emit(out, b, nullptr, f, score, -1, small != 0 ? kHLossDissociation : kHLossDissociation + mark);
      }
      // Gamma-hydrogen shift onto a double or aromatic bond.
      if (const MolBond* acceptor = FindGammaAcceptor(*b, m)) {
        const int g = mol.GammaShiftScore(*acceptor);
        Emit(out, b, nullptr, f, g, 1, kGammaShift);
        if (soft) Emit(out, b, nullptr, f, g, 2, kGammaShift);
        // Moving two hydrogens needs at least two outside the piece: with total = 10, hF = 8
        // passes and hF = 9 does not.
        if (hF + 1 < total && IsHetero(*m)) Emit(out, b, nullptr, f, g, 2, kTwoHShift);
      }
      // Heteroatom fragment gaining hydrogens in the ion-neutral complex.
      if (IsHetero(*m)) {
        // The oxygen side of a C-O bond gets 5 extra points. Every hydrogen gained here must come
        // from the rest of the molecule, hence the tests on total - hF.
        const int sh = s + (b->Joins(kCarbon, kOxygen) && m->element == kOxygen ? 5 : 0);
        if (total - hF > 0) {
          if (mol.offset == 0) Emit(out, b, nullptr, f, sh, 1, kHGainInComplex);
          if (soft) Emit(out, b, nullptr, f, sh, 2, kHGainInComplex);
        }
        if (total - hF > 1 && mol.offset == 0 && HasDoubleBond(f)) Emit(out, b, nullptr, f, sh, 2, kTwoHGainInComplex);
      }
    }
    b->cut = false;
  }
}

// Ring cleavages ----------------------------------------------------------------------

namespace {

using BondPath = BondList;  // at most four bonds

// Grows a path by one bond at its free end. A path of one bond is free at both ends; a longer one
// only at the atom not shared with the previous bond, after which the loop stops.
void ExtendPath(const BondPath& path, std::vector<BondPath>& out) {
  if (path.empty() || path.size() > 3) return;
  const MolBond* last = path.back();
  const MolBond* previous = path.size() > 1 ? path[path.size() - 2] : nullptr;
  for (int i = 0; i < 2; ++i) {
    const MolAtom* a = last->atom(i);
    if (previous != nullptr && Contains(a->bonds, previous)) continue;
    for (MolBond* r : a->bonds) {
      if (r == last || r->cut || Contains(path, r)) continue;
      BondPath longer = path;
      longer.push_back(r);
      out.push_back(std::move(longer));
    }
    if (previous != nullptr) break;
  }
}

std::vector<BondPath> ExtendPaths(const std::vector<BondPath>& in) {
  std::vector<BondPath> out;
  for (const auto& p : in) ExtendPath(p, out);
  return out;
}

}  // namespace

// Three-bond paths end one bond away from b, four-bond paths two away. In a plain six-membered
// ring numbered from b as 1, bonds 3 and 5 are at distance one. Bond 4 is reached from both
// directions and is listed twice at distance two; AddFragment merges the repeats.
void FindRingPartners(MolBond& b, BondList& distanceOne, BondList& distanceTwo) {
  distanceOne.clear();
  distanceTwo.clear();
  if (b.RingSize() == 0) return;
  const std::vector<BondPath> three = ExtendPaths(ExtendPaths({BondPath{&b}}));
  for (const auto& p : three)
    if (IsRingSingleBond(*p.back())) distanceOne.push_back(p.back());
  for (const auto& p : ExtendPaths(three))
    if (IsRingSingleBond(*p.back())) distanceTwo.push_back(p.back());
}

// One cut only opens a ring, so a second is needed to free a piece. A pair can come up from either
// of its bonds, each time with the score of the outer one; the engine keeps the higher.
void CleaveRingBondPairs(const Emitter& out) {
  MoleculeGraph& mol = out.mol;
  const size_t atomCount = mol.atoms.size();
  const bool soft = mol.SoftIonisation();
  BondList one, two;
  AtomList f;
  for (const auto& bp : mol.bonds) {
    MolBond* b = bp.get();
    if (!IsRingSingleBond(*b) || b->RingSize() == 3) continue;
    FindRingPartners(*b, one, two);
    const auto [s1, s2] = mol.BondScores(*b);
    const int s[2] = {s1, s2};
    b->cut = true;
    for (MolBond* c : one) {
      c->cut = true;
      for (int i = 0; i < 2; ++i) {
        f.clear();
        CollectConnectedAtoms(b->atom(i), f);
        // A piece as large as the molecule means that the two cuts did not separate anything, for
        // example because another ring still holds it together.
        if (f.empty() || f.size() >= atomCount) continue;
        Emit(out, b, c, f, s[i], 0, kOneTwoDissociation);
        if (TotalHydrogens(f) > 0) Emit(out, b, c, f, s[i], -1, kHTransferInRing);
        if (soft) Emit(out, b, c, f, s[i], 1, kOneTwoDissociation);
      }
      c->cut = false;
    }
    for (MolBond* c : two) {
      c->cut = true;
      for (int i = 0; i < 2; ++i) {
        const MolAtom* a = b->atom(i);
        // A valence sum equal to the number of bonds means that all bonds of the atom are single.
        // Only such carbons are used for partners at distance two.
        if (a->element != kCarbon || a->ValenceSum() != static_cast<int>(a->bonds.size())) continue;
        f.clear();
        CollectConnectedAtoms(b->atom(i), f);
        if (f.empty() || f.size() >= atomCount || TotalHydrogens(f) <= 0) continue;
        Emit(out, b, c, f, s[i], -1, kHTransferInRing);
        if (soft) Emit(out, b, c, f, s[i], 0, kHTransferInRing);
      }
      c->cut = false;
    }
    b->cut = false;
  }
}

// Diester displacement ----------------------------------------------------------------

namespace {

// Describes the chain alpha, acyl bond, carbonyl, acylOxygen bond, esterOxygen, alkylOxygen bond.
// The pointers refer to objects owned by the graph, and all are set once MatchEster returns true.
struct EsterSite {
  MolAtom* alpha = nullptr;
  MolAtom* carbonyl = nullptr;
  MolAtom* esterOxygen = nullptr;
  MolBond* acylOxygen = nullptr;
  MolBond* alkylOxygen = nullptr;
  MolBond* acyl = nullptr;
};

// Accepts a carbonyl with exactly one singly bonded carbon and one singly bonded oxygen that leads
// on to another atom. Free acids fail because their oxygen has one bond, carbonates because they
// have two such oxygens. After a false return, site may be partly filled and must not be used.
bool MatchEster(MolAtom* atom, EsterSite& site) {
  site = EsterSite{};
  if (atom->type != kTypeCO || atom->bonds.size() != 3) return false;
  site.carbonyl = atom;
  for (MolBond* b : atom->bonds) {
    if (b->order != 1) continue;
    MolAtom* x = b->Other(atom);
    if (x->element == kOxygen) {
      if (site.esterOxygen != nullptr || x->bonds.size() != 2) return false;
      site.esterOxygen = x;
      site.acylOxygen = b;
      site.alkylOxygen = x->bonds[0] == b ? x->bonds[1] : x->bonds[0];
    } else if (x->element == kCarbon) {
      if (site.alpha != nullptr) return false;
      site.alpha = x;
      site.acyl = b;
    } else {
      return false;
    }
  }
  return site.alpha != nullptr && site.esterOxygen != nullptr && site.acylOxygen != nullptr &&
         site.alkylOxygen != nullptr && site.acyl != nullptr;
}

// The bond of an alpha carbon besides its acyl bond, when it has exactly one.
const MolBond* SoleOtherBond(const EsterSite& s) {
  if (s.alpha->bonds.size() != 2) return nullptr;
  return s.alpha->bonds[0] == s.acyl ? s.alpha->bonds[1] : s.alpha->bonds[0];
}

// BondScores gives the score for atom(0) first and for atom(1) second; this picks the one for
// side.
int SideScore(const MoleculeGraph& mol, const MolBond& b, const MolAtom* side) {
  const auto [s1, s2] = mol.BondScores(b);
  return b.atom(0) == side ? s1 : s2;
}

// The two esters play different parts: a loses its alkyl group and keeps the oxygen, b loses its
// whole alkoxy group. The caller therefore runs each pair both ways.
void EmitDiesterDisplacement(const Emitter& out, const EsterSite& a, const EsterSite& b) {
  MoleculeGraph& mol = out.mol;
  a.alkylOxygen->cut = true;
  b.acylOxygen->cut = true;
  const AtomList f = Connected(a.esterOxygen);
  // The piece counts only if it still holds both carbonyls, so the link between the esters must
  // have survived the cuts.
  if (Contains(f, a.carbonyl) && Contains(f, b.carbonyl)) {
    const int s = std::max(SideScore(mol, *a.alkylOxygen, a.esterOxygen), SideScore(mol, *b.acylOxygen, b.carbonyl));
    Emit(out, a.alkylOxygen, b.acylOxygen, f, s, 1, kDisplacement);
    if (mol.SoftIonisation()) Emit(out, a.alkylOxygen, b.acylOxygen, f, s, 2, kDisplacement);
  }
  a.alkylOxygen->cut = false;
  b.acylOxygen->cut = false;
}

}  // namespace

void DisplaceDiesters(const Emitter& out) {
  if (out.engine == nullptr) return;
  std::vector<EsterSite> sites;
  for (const auto& a : out.mol.atoms) {
    EsterSite s;
    if (MatchEster(a.get(), s)) sites.push_back(s);
  }
  std::vector<std::pair<size_t, size_t>> pairs;
  // First pattern: the two alpha carbons are joined directly by a double or aromatic bond, as in
  // an ortho diester on a benzene ring.
  for (size_t i = 0; i < sites.size(); ++i)
    for (const MolBond* x : sites[i].alpha->bonds) {
      if (x == sites[i].acyl || !IsDoubleOrAromaticBond(*x)) continue;
      const MolAtom* z = x->Other(sites[i].alpha);
      for (size_t j = i + 1; j < sites.size(); ++j)
        if (sites[j].alpha == z) pairs.emplace_back(i, j);
    }
  // Second pattern: both alpha carbons are singly bonded to one middle atom and have no further
  // bonds, as in a glutarate. Starting j above i lists each pair once.
  for (size_t i = 0; i < sites.size(); ++i) {
    const MolBond* x = SoleOtherBond(sites[i]);
    if (x == nullptr || x->order != 1) continue;
    const MolAtom* z = x->Other(sites[i].alpha);
    if (z->type != kTypeCs || z->bonds.size() != 2) continue;
    for (size_t j = i + 1; j < sites.size(); ++j) {
      const MolBond* y = SoleOtherBond(sites[j]);
      if (y != nullptr && y->order == 1 && y->Other(sites[j].alpha) == z) pairs.emplace_back(i, j);
    }
  }
  for (const auto& [i, j] : pairs) {
    EmitDiesterDisplacement(out, sites[i], sites[j]);
    EmitDiesterDisplacement(out, sites[j], sites[i]);
  }
}

// Unspecified multi-bond cleavages ----------------------------------------------------

void CleaveChainPairs(const Emitter& out) {
  MoleculeGraph& mol = out.mol;
  const int f = TotalHydrogens(mol.AtomRefs()) + (mol.offset == 1 ? 1 : 0);
  if (f == 0) return;
  const bool soft = mol.SoftIonisation();
  BondList chain;
  for (const auto& b : mol.bonds)
    if (IsChainBond(*b)) chain.push_back(b.get());  // bond order is the fixed order of pairs
  BondList incident, silicon;
  for (MolBond* b1 : chain) {
    b1->cut = true;
    for (int i = 0; i < 2; ++i) {
      MolAtom* u = b1->atom(i);
      const AtomList p = Connected(u);
      if (p.size() <= 1) continue;
      const int hP = TotalHydrogens(p);
      // A shift of 3 takes three hydrogens from outside the piece. Since m below is part of p,
      // enough hydrogens outside p means enough outside m.
      const bool g1 = IsHetero(*u) && f >= hP + 3 && FindGammaAcceptor(*b1, u) != nullptr;
      CollectIncidentBonds(p, incident);
      BondList later;
      for (MolBond* x : incident)
        if (IsChainBond(*x) && x->index > b1->index) later.push_back(x);
      // Fixes the order of second cuts, and with it the order in which fragments enter the list.
      std::sort(later.begin(), later.end(), [](const MolBond* x, const MolBond* y) { return x->index < y->index; });
      for (MolBond* b2 : later) {
        b2->cut = true;
        for (int k = 0; k < 2; ++k) {
          MolAtom* v = b2->atom(k);
          const AtomList m = Connected(v);
          // Keeps the side of b2 that still holds u, the end of the first cut, so both cleaved
          // bonds border the piece.
          if (!Contains(m, u)) continue;
          const int l = TotalHydrogens(m);
          const bool g2 = f >= l + 3 && IsHetero(*v) && FindGammaAcceptor(*b2, v) != nullptr;
          if (g1 || g2) {
            EmitUnspecifiedFragment(out, b1, b2, nullptr, m, 3);
            if (soft && f >= l + 4) EmitUnspecifiedFragment(out, b1, b2, nullptr, m, 4);
          } else {
            // With f = 10, a piece with l = 9 can gain the one hydrogen outside it. With l = 10
            // nothing is left to gain, and the loss of one is tried instead.
            if (f >= l + 1) {
              EmitUnspecifiedFragment(out, b1, b2, nullptr, m, 1);
            } else if (mol.offset != 0 || l > 0) {
              EmitUnspecifiedFragment(out, b1, b2, nullptr, m, -1);
            }
            if (soft && f >= l + 2) EmitUnspecifiedFragment(out, b1, b2, nullptr, m, 2);
          }
          // Both cuts lie on the same silicon, which is left with two neighbours. If both are
          // methyls, a third cut removes one of them; cutting the other would give the same
          // composition, so only silicon[0] is used.
          if (v == u && u->element == kSilicon && m.size() == 3) {
            BondList mBonds;
            CollectIncidentBonds(m, mBonds);
            silicon.clear();
            for (MolBond* x : mBonds)
              if (!x->cut && IsSiliconMethylBond(*x)) silicon.push_back(x);
            if (silicon.size() == 2) {
              silicon[0]->cut = true;
              const AtomList m2 = Connected(u);
              EmitUnspecifiedFragment(out, b1, b2, silicon[0], m2, 0);
              EmitUnspecifiedFragment(out, b1, b2, silicon[0], m2, 2);
              silicon[0]->cut = false;
            }
          }
        }
        b2->cut = false;
      }
    }
    b1->cut = false;
  }
}

// Cuts each pair of single ring bonds once, at any distance, then tries a third cut at a chain
// bond of the freed piece. b3 cannot coincide with b1 or b2, because those are ring bonds.
void CleaveRingPairs(const Emitter& out) {
  MoleculeGraph& mol = out.mol;
  const size_t atomCount = mol.atoms.size();
  const bool soft = mol.SoftIonisation();
  BondList ring;
  for (const auto& b : mol.bonds)
    if (IsRingSingleBond(*b)) ring.push_back(b.get());
  BondList incident;
  for (size_t i1 = 0; i1 < ring.size(); ++i1) {
    MolBond* b1 = ring[i1];
    b1->cut = true;
    for (size_t i2 = 0; i2 < i1; ++i2) {
      MolBond* b2 = ring[i2];
      b2->cut = true;
      for (int k = 0; k < 2; ++k) {
        MolAtom* u = b1->atom(k);
        const AtomList p = Connected(u);
        // Leaves out single atoms, and pairs that do not split the molecule, such as bonds in two
        // separate rings.
        if (p.size() <= 1 || p.size() >= atomCount) continue;
        // Picks an end of b2 that lies inside the piece, so that the hydrogen test looks at the
        // ion side of the cut.
        MolAtom* w = Contains(p, b2->atom(0)) ? b2->atom(0) : b2->atom(1);
        const bool transfer12 = HasTransferableHydrogen(*b1, *u) || HasTransferableHydrogen(*b2, *w);
        EmitUnspecifiedFragment(out, b1, b2, nullptr, p, 0);
        // The piece can give up a hydrogen only if one sits next to either cut. The same result
        // decides below whether the three-cut piece is also emitted with a shift of 0.
        if (transfer12) EmitUnspecifiedFragment(out, b1, b2, nullptr, p, -1);
        if (soft) EmitUnspecifiedFragment(out, b1, b2, nullptr, p, 1);
        CollectIncidentBonds(p, incident);
        for (MolBond* b3 : incident) {
          if (!IsChainBond(*b3)) continue;
          b3->cut = true;
          for (int m = 0; m < 2; ++m) {
            MolAtom* x = b3->atom(m);
            const AtomList q = Connected(x);
            // The piece must keep u, or it would no longer border the first ring cut, and must
            // have at least two atoms.
            if (q.size() < 2 || !Contains(q, u)) continue;
            EmitUnspecifiedFragment(out, b1, b2, b3, q, 1);
            if (transfer12 || HasTransferableHydrogen(*b3, *x)) EmitUnspecifiedFragment(out, b1, b2, b3, q, 0);
            if (soft) EmitUnspecifiedFragment(out, b1, b2, b3, q, 2);
          }
          b3->cut = false;
        }
      }
      b2->cut = false;
    }
    b1->cut = false;
  }
}

}  // namespace dormik
