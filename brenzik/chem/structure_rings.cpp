/*
 * Finds the aromatic rings of a drawn structure and writes their bond orders and six-ring centres
 * back into its record. Preparation first turns bonds drawn as aromatic into alternating single
 * and double ones and then looks for alternating rings, so a ring drawn either way goes through
 * the same search. Both steps work on copies of the atom records and hand them back only on
 * success. Inside the search, a class per atom and flag bits in the bond orders carry the findings
 * from one stage to the next, so the stages depend on their order. The flags are stripped before
 * the orders go back to the caller.
 */
#include "brenzik/chem/structure_rings.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace brenzik {
namespace {

constexpr int kFlagBits = 0x70;
// Limits the stored centres only; a six-ring found beyond the limit still becomes aromatic.
constexpr int kMaxCentres = 254;

int Plain(int8_t order) { return order & ~kFlagBits; }

// Returns -1 when b has no bond to a, so it also serves as the test whether two atoms are bonded.
int MirrorSlot(const AtomWorkRecord& b, int a) {
  for (int s = 0; s < b.neighbourCount; ++s)
    if (b.neighbour[s] == a) return s;
  return -1;
}

// Sets the order of the bond in `slot` of atom a on both ends.
void SetBond(std::span<AtomWorkRecord> atoms, int a, int slot, int8_t order) {
  AtomWorkRecord& x = atoms[static_cast<size_t>(a)];
  x.order[slot] = order;
  const int b = x.neighbour[slot];
  // The two ends number their slots independently, so the other end has to be looked up. Without a
  // slot back, only this end changes.
  const int mirror = MirrorSlot(atoms[static_cast<size_t>(b)], a);
  if (mirror >= 0) atoms[static_cast<size_t>(b)].order[mirror] = order;
}

// ---- Kekulé assignment ----

// Gives aromatic bonds orders 1 and 2 by a depth-first search with undo. In region mode
// (used after the ring search) bonds count as aromatic by their plain order, only the
// atoms of linked regions start, and reaching an atom of an aromatic six-ring succeeds
// exactly when the bond into it is single.
class Kekulizer {
 public:
  Kekulizer(std::span<AtomWorkRecord> work, std::vector<AtomWorkRecord> snapshot, const std::vector<uint8_t>* classes)
      : work_(work), snapshot_(std::move(snapshot)), classes_(classes), stamp_(work.size(), 0), onPath_(work.size(), false) {}

  // Without classes the order must be exactly 4. With them the ring search has left its flags on
  // the bonds, so 0x54 and 0x74 count as well.
  bool Aromatic(int8_t order) const { return classes_ ? Plain(order) == 4 : order == 4; }
  bool SnapshotAromatic(int8_t order) const { return classes_ ? Plain(order) == 4 : order == 4; }
  int AromaticCount(const AtomWorkRecord& a) const {
    int k = 0;
    for (int s = 0; s < a.neighbourCount; ++s) k += Aromatic(a.order[s]);
    return k;
  }
  bool SixRingAtom(int a) const { return classes_ && (*classes_)[static_cast<size_t>(a)] >= 4; }

  // Walks on from atom a, `incoming` being the order planned for the bond it came by. An atom
  // entered by a single bond needs a double one, so it gives 2 first and 1 afterwards; one entered
  // by a double bond gives only 1. In a six-ring 0 to 5 started at 0, the planned orders are 2, 1,
  // 2, 1, 2, and atom 5 closes the ring with 1. Orders are written while the recursion unwinds.
  bool Assign(int a, int from, int incoming, int start) {
    stamp_[static_cast<size_t>(a)] = ++counter_;
    const int myStamp = counter_;
    onPath_[static_cast<size_t>(a)] = true;
    AtomWorkRecord& atom = work_[static_cast<size_t>(a)];
    int give = incoming == 1 ? 2 : 1;
    bool reversalAllowed = false;
    if (incoming == 1 && a != start) {
      int others = 0;
      for (int s = 0; s < atom.neighbourCount; ++s) others += atom.neighbour[s] != from && Aromatic(atom.order[s]);
      // With exactly two ways on, a failed walk can be repeated in the opposite slot order, which
      // offers the double bond to the other neighbour first.
      reversalAllowed = others == 2;
    }
    bool forward = true, tried = false;
    int slot = 0;
    const auto leave = [&](bool ok) {
      onPath_[static_cast<size_t>(a)] = false;
      return ok;
    };
    while (true) {
      if (forward ? slot >= atom.neighbourCount : slot < 0) break;
      const int s = slot;
      slot += forward ? 1 : -1;
      const int b = atom.neighbour[s];
      // An atom on the current path is not entered again; the bond that closes a ring is left for
      // the loop at the end, which makes it single.
      if (b == from || !Aromatic(atom.order[s]) || onPath_[static_cast<size_t>(b)]) continue;
      tried = true;
      bool ok;
      if (SixRingAtom(b)) {
        ok = give == 1;
      } else {
        ok = Assign(b, a, give, start);
      }
      if (ok) {
        SetBond(work_, a, s, static_cast<int8_t>(give));
        // Only the starting atom stops after its first double bond. Region mode passes -1 as
        // start, which matches no atom, so there each atom goes through all its slots.
        if (a == start) return leave(true);
        give = 1;
        continue;
      }
      // Takes back the failed branch and also the earlier successful branches of this atom, since
      // their atoms all have higher stamps. That is why the second try can begin again with give =
      // 2.
      Undo(myStamp);
      if (reversalAllowed && forward) {
        reversalAllowed = false;
        forward = false;
        tried = false;
        slot = atom.neighbourCount - 1;
        give = 2;
        continue;
      }
      return leave(false);
    }
    // A double bond is still needed but no aromatic bond is left to take it. An all-aromatic
    // five-ring ends here: after 2, 1, 2, 1 the fifth atom finds only the start, which is on the
    // path.
    if (give == 2 && !tried) return leave(false);
    // This also sets the bond back to `from` to 1; the caller writes its own planned order over it
    // after the return.
    for (int s = 0; s < atom.neighbourCount; ++s) {
      if (Aromatic(atom.order[s])) SetBond(work_, a, s, 1);
    }
    return leave(true);
  }

  // Bonds of the atoms stamped after `stamp` go back to aromatic where the snapshot had them.
  void Undo(int stamp) {
    for (size_t i = 0; i < work_.size(); ++i) {
      // Stamps grow with each atom entered, across several starts too, so the comparison picks
      // just the atoms entered later.
      if (stamp_[i] <= stamp) continue;
      const AtomWorkRecord& before = snapshot_[i];
      for (int s = 0; s < before.neighbourCount; ++s) {
        if (SnapshotAromatic(before.order[s])) SetBond(work_, static_cast<int>(i), s, before.order[s]);
      }
      stamp_[i] = 0;
    }
  }

  void ClearPath() { std::fill(onPath_.begin(), onPath_.end(), false); }

  // Each atom with k aromatic bonds in the snapshot must have exactly one of them double.
  // Atoms with none double are pending after pass 0.
  bool Check(bool pass0, bool& pending) const {
    pending = false;
    for (size_t i = 0; i < work_.size(); ++i) {
      if (classes_ && !InRegion(static_cast<int>(i))) continue;
      int k = 0, d = 0;
      for (int s = 0; s < snapshot_[i].neighbourCount; ++s) {
        if (!SnapshotAromatic(snapshot_[i].order[s])) continue;
        ++k;
        d += Plain(work_[i].order[s]) == 2;
      }
      // In pass 0 an atom with two or more aromatic bonds may still lack its double bond, because
      // walks start only at atoms with exactly two. An atom with a single aromatic bond gets no
      // such delay.
      if (k > 1 && d == 0 && pass0) {
        pending = true;
      } else if (!(d == 1 || k == 0)) {
        return false;
      }
    }
    return true;
  }

  std::vector<bool> region;
  // An empty region list means that all atoms belong.
  bool InRegion(int a) const { return region.empty() || region[static_cast<size_t>(a)]; }

 private:
  std::span<AtomWorkRecord> work_;
  std::vector<AtomWorkRecord> snapshot_;
  const std::vector<uint8_t>* classes_;
  std::vector<int> stamp_;
  std::vector<bool> onPath_;
  int counter_ = 0;
};

}  // namespace

// Works on a copy, so a result of 0 leaves `atoms` unchanged. Pass 0 starts at atoms with exactly
// two aromatic bonds; pass 1 runs only if atoms are pending and starts wherever an aromatic bond
// is left. A structure without aromatic bonds returns 1.
int KekulizeAromaticBonds(std::span<AtomWorkRecord> atoms) {
  std::vector<AtomWorkRecord> copy(atoms.begin(), atoms.end());
  Kekulizer k(copy, std::vector<AtomWorkRecord>(atoms.begin(), atoms.end()), nullptr);
  bool pending = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (int s = 0; s < static_cast<int>(copy.size()); ++s) {
      const int aromatic = k.AromaticCount(copy[static_cast<size_t>(s)]);
      if (pass == 0 ? aromatic != 2 : aromatic < 1) continue;
      k.ClearPath();
      if (!k.Assign(s, -1, 1, s)) return 0;
    }
    if (!k.Check(pass == 0, pending)) return 0;
    if (!pending) break;
  }
  std::copy(copy.begin(), copy.end(), atoms.begin());
  return 1;
}

namespace {

// ---- Ring search ----

bool IsAromaticCapable(const AtomWorkRecord& a) {
  const std::string_view l = AtomLabel(a);
  if (l == "C" || l == "N" || l == "P") return true;
  if (l.size() <= 3 && (l.starts_with("Si") || l.starts_with("Sb") || l.starts_with("Bi") || l.starts_with("As"))) return true;
  // Neutral oxygen does not qualify. MarkAromaticOnium gives oxygen and sulphur with two or more
  // aromatic bonds the charge that is asked for here.
  if (l == "O") return a.charge == 1 && a.radical == 0;
  if (l == "S") return (a.charge == 1 && a.radical == 0) || (a.charge == 0 && a.radical == 1);
  return false;
}

// Atom classes: 0 not a candidate, 1 candidate, 2 on a ring of candidates, 3 on an aromatic ring,
// 4 on an aromatic six-ring. The stages of Run raise them step by step. `input_` must keep the
// original orders until Run succeeds, because reverting a region and a second attempt both read
// it.
class RingSearch {
 public:
  RingSearch(std::span<AtomWorkRecord> input, int fourRingMode) : input_(input), fourRingMode_(fourRingMode) {}

  int Run(std::vector<RingCentre>& centres) {
    const size_t n = input_.size();
    classes_.assign(n, 0);
    // The second attempt skips Classify and starts from the classes ResolveNonSixRings left
    // behind, so atoms it set to 0 are no longer candidates for FindConjugatedCycles. The copy,
    // its flags and the centres begin afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
      copy_.assign(input_.begin(), input_.end());
      centres_.clear();
      pos_.assign(n, 0);
      path_.clear();
      if (attempt == 0) Classify();
      FindBoronNitrogenRings();
      FindConjugatedCycles();
      AlternatingRings();
      SixRings();
      // A nonzero fourRingMode leaves aromatic rings of other sizes as they were found.
      if (fourRingMode_ == 0) {
        const int resolved = ResolveNonSixRings();
        if (resolved <= 0) {
          if (attempt == 0) continue;
          return 0;
        }
      }
      for (size_t i = 0; i < n; ++i) {
        if (classes_[i] == 0) continue;
        // Without this the caller would see values such as 0x74 instead of 4.
        for (int s = 0; s < copy_[i].neighbourCount; ++s) copy_[i].order[s] = static_cast<int8_t>(copy_[i].order[s] & ~kFlagBits);
      }
      std::copy(copy_.begin(), copy_.end(), input_.begin());
      centres = centres_;
      return 1;
    }
    return 0;
  }

 private:
  AtomWorkRecord& A(int i) { return copy_[static_cast<size_t>(i)]; }
  uint8_t& Class(int i) { return classes_[static_cast<size_t>(i)]; }

  void Classify() {
    for (size_t i = 0; i < copy_.size(); ++i) {
      const AtomWorkRecord& a = copy_[i];
      if (a.neighbourCount < 2 || !IsAromaticCapable(a)) continue;
      bool single = false, dbl = false, aromatic = false, other = false;
      for (int s = 0; s < a.neighbourCount; ++s) {
        const int o = Plain(a.order[s]);
        single |= o == 1;
        dbl |= o == 2;
        aromatic |= o == 4;
        other |= o != 1 && o != 2 && o != 4;
      }
      // Needs a single and a double bond together, or an aromatic one; a triple bond rules the
      // atom out.
      if (!other && ((single && dbl) || aromatic)) classes_[i] = 1;
    }
  }

  // Marks the path positions first..last (and the closing bond) as a ring of candidates.
  void MarkRingPath(const std::vector<int>& ring) {
    for (size_t i = 0; i < ring.size(); ++i) {
      Class(ring[i]) = std::max<uint8_t>(Class(ring[i]), 2);
      const int a = ring[i], b = ring[(i + 1) % ring.size()];
      const int s = MirrorSlot(A(a), b);
      if (s >= 0) SetBond(copy_, a, s, static_cast<int8_t>(A(a).order[s] | kRingBond));
    }
  }

  // Rings are marked only while this is false, so each marking flags at least one new bond and the
  // repeated searches come to an end.
  bool AllBondsFlagged(const std::vector<int>& ring, int flag) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const int s = MirrorSlot(A(ring[i]), ring[(i + 1) % ring.size()]);
      if (s < 0 || !(A(ring[i]).order[s] & flag)) return false;
    }
    return true;
  }

  // Six-membered rings of alternating B and N joined by alternating single and double bonds.
  void FindBoronNitrogenRings() {
    for (int a = 0; a < static_cast<int>(copy_.size()); ++a) {
      const std::string_view l = AtomLabel(A(a));
      // Class 0 is let in because B is not a label Classify accepts; MarkRingPath then lifts the
      // ring's atoms to class 2.
      if (Class(a) > 1 || (l != "N" && l != "B") || A(a).neighbourCount < 2 || A(a).neighbourCount > 3) continue;
      const std::string_view other = l == "N" ? "B" : "N";
      for (int s = 0; s < A(a).neighbourCount; ++s) {
        const int b = A(a).neighbour[s];
        const int o = A(a).order[s];
        if (AtomLabel(A(b)) != other || (o != 1 && o != 2)) continue;
        std::vector<int> ring = {a, b};
        if (SearchBoronNitrogen(ring, o)) MarkRingPath(ring);
      }
    }
  }

  // An aromatic bond fits either place in the alternation, a triple bond neither.
  bool FitsStep(int8_t order, int expected) {
    const int plain = Plain(order);
    if (plain == 3) return false;
    if (order == 4 || (plain == 4 && (order & kRingBond))) return true;
    return plain == expected;
  }

  // Extends `ring` atom by atom and leaves the complete ring in it on success. The wanted order is
  // 3 - lastOrder, so 1 asks for 2 and 2 for 1; after an aromatic bond the next order is not
  // tested.
  bool SearchBoronNitrogen(std::vector<int>& ring, int lastOrder) {
    const int a = ring.back();
    const int expected = lastOrder == 4 ? 0 : 3 - lastOrder;
    for (int s = 0; s < A(a).neighbourCount; ++s) {
      const int c = A(a).neighbour[s];
      if (c == ring[ring.size() - 2]) continue;
      if (expected != 0 && !FitsStep(A(a).order[s], expected)) continue;
      if (c == ring.front()) {
        if (ring.size() == 6) return true;
        continue;
      }
      if (ring.size() >= 6 || std::find(ring.begin(), ring.end(), c) != ring.end()) continue;
      // The label must equal the one two places back, which gives the sequence B, N, B, N, B, N.
      if (AtomLabel(A(c)) != AtomLabel(A(ring[ring.size() - 2]))) continue;
      ring.push_back(c);
      if (SearchBoronNitrogen(ring, Plain(A(a).order[s]))) return true;
      ring.pop_back();
    }
    return false;
  }

  // Depth-first search in which a bond to an atom still on the path closes a ring. Each atom is
  // expanded once, so this flags ring bonds but does not list every ring; the later stages search
  // again among the flagged bonds.
  void FindConjugatedCycles() {
    std::vector<bool> expanded(copy_.size(), false);
    for (int start = 0; start < static_cast<int>(copy_.size()); ++start) {
      if (Class(start) != 1 || expanded[static_cast<size_t>(start)]) continue;
      std::vector<int> path;
      std::vector<int> onPath(copy_.size(), 0);
      std::function<void(int, int)> dfs = [&](int a, int from) {
        expanded[static_cast<size_t>(a)] = true;
        path.push_back(a);
        onPath[static_cast<size_t>(a)] = static_cast<int>(path.size());
        for (int s = 0; s < A(a).neighbourCount; ++s) {
          const int c = A(a).neighbour[s];
          if (c == from || Class(c) < 1 || Plain(A(a).order[s]) == 3) continue;
          if (a == start && (A(a).order[s] & kRingBond)) continue;
          if (onPath[static_cast<size_t>(c)] > 0) {
            // Positions are one-based: with path 7, 3, 9, 4 and a bond from 4 back to 3 at
            // position 2, the ring is 3, 9, 4.
            const std::vector<int> ring(path.begin() + onPath[static_cast<size_t>(c)] - 1, path.end());
            if (ring.size() >= 3 && !AllBondsFlagged(ring, kRingBond)) MarkRingPath(ring);
            continue;
          }
          if (!expanded[static_cast<size_t>(c)]) dfs(c, a);
        }
        onPath[static_cast<size_t>(a)] = 0;
        path.pop_back();
      };
      dfs(start, -1);
    }
  }

  // Rings of alternating bonds through ring bonds; six-rings and larger (4n+2, or 8 with one
  // chord) become aromatic.
  void AlternatingRings() {
    // A newly aromatic bond fits either place, so one ring can open the way for the next. In
    // naphthalene drawn with a single middle bond, one six-ring has three double bonds and the
    // other two; the second alternates only once the middle bond has become aromatic.
    for (bool found = true; found;) {
      found = false;
      for (int a = 0; a < static_cast<int>(copy_.size()); ++a) {
        if (Class(a) == 2) {
          found |= StartAlternating(a, -1);
        } else if (Class(a) >= 3) {
          for (int s = 0; s < A(a).neighbourCount; ++s) {
            const int c = A(a).neighbour[s];
            // Mask 0x50 covers the ring and aromatic-ring bits, so this picks ring bonds between
            // aromatic atoms that are not aromatic themselves, where a fused ring may still close.
            if (Class(c) >= 3 && (A(a).order[s] & 0x50) == kRingBond) found |= StartAlternating(a, c);
          }
        }
      }
    }
  }

  bool StartAlternating(int a, int only) {
    path_.clear();
    std::fill(pos_.begin(), pos_.end(), 0);
    first_ = only;
    return SearchAlternatingRing(a, -1, 0);
  }

  bool SearchAlternatingRing(int a, int from, int expected) {
    path_.push_back(a);
    pos_[static_cast<size_t>(a)] = static_cast<int>(path_.size());
    bool done = false;
    if (A(a).neighbourCount >= 2) {
      const bool atStart = path_.size() == 1;
      for (int s = 0; s < A(a).neighbourCount && !done; ++s) {
        const int c = A(a).neighbour[s];
        if (c == from || Class(c) <= 1 || !(A(a).order[s] & kRingBond)) continue;
        if (atStart && first_ >= 0 && c != first_) continue;
        const int g = Plain(A(a).order[s]);
        int want = expected;
        if (atStart) {
          // The first bond fixes the alternation, so it must be a plain single or double one.
          if (g == 4) continue;
          want = g;
        } else if (g != 4 && g != expected) {
          continue;
        }
        if (pos_[static_cast<size_t>(c)] > 0) {
          const std::vector<int> ring(path_.begin() + pos_[static_cast<size_t>(c)] - 1, path_.end());
          const int m = static_cast<int>(ring.size());
          const int minimum = fourRingMode_ ? 4 : 6;
          // m % 4 == 2 admits 6, 10, 14 and so on; 4 passes only when fourRingMode lowers the
          // minimum. The accepted sizes are all even, so the closing bond alternates with the
          // ring's first bond even when the ring is cut from the middle of the path.
          if (m >= minimum && (m % 4 == 2 || m == 8 || m == 4) && !AllBondsFlagged(ring, kAromaticRingBond) &&
              (m != 8 || CheckEightRing(ring))) {
            MarkAromaticRing(ring);
            done = true;
          }
          continue;
        }
        // The next order is the opposite of the place this bond took, not of its own order: an
        // aromatic bond standing where 1 was wanted is followed by 2.
        done = SearchAlternatingRing(c, a, want == 1 ? 2 : 1);
      }
    }
    pos_[static_cast<size_t>(a)] = 0;
    path_.pop_back();
    return done;
  }

  // Counts bonds between atoms 3 to 5 places apart, each pair once since j > i. A chord over 3 or
  // 5 places splits the eight atoms into a four-ring and a six-ring, one over 4 places into two
  // five-rings.
  bool CheckEightRing(const std::vector<int>& ring) {
    int chords = 0;
    for (size_t i = 0; i < ring.size(); ++i)
      for (size_t j = i + 3; j <= i + 5 && j < ring.size(); ++j)
        if (MirrorSlot(A(ring[i]), ring[j]) >= 0) ++chords;
    return chords == 1;
  }

  void MarkAromaticRing(const std::vector<int>& ring) {
    const bool six = ring.size() == 6;
    for (size_t i = 0; i < ring.size(); ++i) {
      Class(ring[i]) = std::max<uint8_t>(Class(ring[i]), six ? 4 : 3);
      const int a = ring[i], b = ring[(i + 1) % ring.size()];
      const int s = MirrorSlot(A(a), b);
      if (s < 0) continue;
      // Six-ring bonds become 0x74 and others 0x54. Carrying the old 0x20 over keeps a six-ring
      // bond at 0x74 when a larger ring runs across it later.
      const int8_t order = static_cast<int8_t>(4 | (six ? 0x70 : 0x50) | (A(a).order[s] & kAromaticSixRingBond));
      SetBond(copy_, a, s, order);
    }
    if (six && static_cast<int>(centres_.size()) < kMaxCentres) {
      long sx = 0, sy = 0;
      for (int a : ring) {
        sx += A(a).x;
        sy += A(a).y;
      }
      // Rounds to the nearest integer with halves away from zero, alike on both sides: a sum of 15
      // gives 3 and -15 gives -3.
      const auto mean = [](long sum) { return static_cast<int>(sum >= 0 ? (sum + 3) / 6 : -((3 - sum) / 6)); };
      centres_.push_back({mean(sx), mean(sy)});
    }
  }

  // Six-rings in fused aromatic systems whose bonds were found through larger rings.
  void SixRings() {
    for (bool found = true; found;) {
      found = false;
      for (int a = 0; a < static_cast<int>(copy_.size()); ++a) {
        if (Class(a) < 3) continue;
        path_.clear();
        std::fill(pos_.begin(), pos_.end(), 0);
        found |= SearchSixRing(a, -1, 0);
      }
    }
  }

  // Walks aromatic bonds without regard to alternation. AlternatingRings passes over a ring whose
  // bonds are all flagged already, so a six-ring covered by larger rings gets its class 4 and its
  // centre here. `sixBonds` counts the bonds on the path that already belong to an aromatic
  // six-ring.
  bool SearchSixRing(int a, int from, int sixBonds) {
    if (A(a).neighbourCount <= 1 || path_.size() >= 7) return false;
    path_.push_back(a);
    pos_[static_cast<size_t>(a)] = static_cast<int>(path_.size());
    const bool atStart = path_.size() == 1;
    bool any = false;
    for (int s = 0; s < A(a).neighbourCount; ++s) {
      const int c = A(a).neighbour[s];
      const int8_t o = A(a).order[s];
      if (c == from || Class(c) < 3 || !(o & kAromaticRingBond)) continue;
      if (atStart && (o & kAromaticSixRingBond)) continue;
      const int count = sixBonds + ((o & kAromaticSixRingBond) ? 1 : 0);
      if (path_.size() == 6 && c == path_.front()) {
        // Fewer than six means the ring adds at least one six-ring bond, which keeps SixRings from
        // looping forever.
        if (count < 6) {
          MarkAromaticRing(path_);
          any = true;
          if (!atStart) break;
        }
        continue;
      }
      if (pos_[static_cast<size_t>(c)] > 0) continue;
      if (SearchSixRing(c, a, count)) {
        any = true;
        if (!atStart) break;
      }
    }
    pos_[static_cast<size_t>(a)] = 0;
    path_.pop_back();
    return any;
  }

  // Aromatic rings that are not six-membered stay only when tied to aromatic six-rings.
  int ResolveNonSixRings() {
    const int n = static_cast<int>(copy_.size());
    std::vector<int> region(static_cast<size_t>(n), -1);
    std::vector<bool> linked;
    for (int a = 0; a < n; ++a) {
      if (Class(a) != 3 || region[static_cast<size_t>(a)] >= 0) continue;
      const int id = static_cast<int>(linked.size());
      int links = 0;
      std::vector<int> stack = {a};
      region[static_cast<size_t>(a)] = id;
      while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int s = 0; s < A(x).neighbourCount; ++s) {
          const int c = A(x).neighbour[s];
          // A link is a bond to a six-ring atom that was not single in the input; one is enough to
          // keep the whole region.
          if (Class(c) == 4 && input_[static_cast<size_t>(x)].order[s] != 1) ++links;
          if (Class(c) != 3 || Plain(A(x).order[s]) == 3 || region[static_cast<size_t>(c)] >= 0) continue;
          region[static_cast<size_t>(c)] = id;
          stack.push_back(c);
        }
      }
      linked.push_back(links > 0);
    }
    bool anyLinked = false;
    for (int a = 0; a < n; ++a) {
      const int id = region[static_cast<size_t>(a)];
      if (id < 0) continue;
      if (linked[static_cast<size_t>(id)]) {
        anyLinked = true;
        continue;
      }
      // Revert the region: its atoms and their bonds to six-ring atoms as drawn.
      A(a) = input_[static_cast<size_t>(a)];
      Class(a) = 0;
      // The atom was restored as a whole, but its six-ring neighbours still hold the aromatic
      // order in their own slots.
      for (int s = 0; s < A(a).neighbourCount; ++s) {
        const int c = A(a).neighbour[s];
        const int m = MirrorSlot(A(c), a);
        if (Class(c) == 4 && m >= 0) A(c).order[m] = input_[static_cast<size_t>(c)].order[m];
      }
    }
    if (anyLinked) {
      // copy_ is changed in place through the span, while the second argument is a separate
      // snapshot for Undo. A failure needs no repair here, since the next attempt fills copy_
      // anew.
      Kekulizer k(copy_, copy_, &classes_);
      k.region.assign(static_cast<size_t>(n), false);
      for (int a = 0; a < n; ++a) {
        const int id = region[static_cast<size_t>(a)];
        k.region[static_cast<size_t>(a)] = id >= 0 && linked[static_cast<size_t>(id)];
      }
      bool ok = true, pending = false;
      for (int pass = 0; pass < 2 && ok; ++pass) {
        for (int a = 0; a < n && ok; ++a) {
          if (!k.region[static_cast<size_t>(a)]) continue;
          const int aromatic = k.AromaticCount(A(a));
          if (pass == 0 ? aromatic != 2 : aromatic < 1) continue;
          for (int s = 0; s < A(a).neighbourCount && ok; ++s) {
            const int c = A(a).neighbour[s];
            if (Class(c) != 4 || Plain(A(a).order[s]) != 4) continue;
            k.ClearPath();
            // Enters the region from a six-ring atom by a single bond, so atom a has to find its
            // double bond elsewhere.
            if (k.Assign(a, c, 1, -1)) {
              SetBond(copy_, a, s, 1);
            } else {
              ok = false;
            }
          }
        }
        if (ok) ok = k.Check(pass == 0, pending);
        if (!pending) break;
      }
      if (!ok) {
        // Linked regions drop out, and the other atoms still in play return to plain candidates
        // for the second attempt.
        for (int a = 0; a < n; ++a) {
          if (k.region[static_cast<size_t>(a)]) {
            Class(a) = 0;
          } else if (Class(a) != 0) {
            Class(a) = 1;
          }
        }
        return 0;
      }
      return 1;
    }
    // 0x54 between two six-ring atoms is a bond aromatic only through a larger ring. If it was
    // single in the input, it becomes single again; each end resets its own slot when the loop
    // reaches it.
    for (int a = 0; a < n; ++a) {
      if (Class(a) != 4) continue;
      for (int s = 0; s < A(a).neighbourCount; ++s) {
        const int c = A(a).neighbour[s];
        if (Class(c) == 4 && static_cast<uint8_t>(A(a).order[s]) == 0x54 && input_[static_cast<size_t>(a)].order[s] == 1) A(a).order[s] = 1;
      }
    }
    return 1;
  }

  std::span<AtomWorkRecord> input_;
  int fourRingMode_;
  std::vector<AtomWorkRecord> copy_;
  std::vector<uint8_t> classes_;
  std::vector<int> path_, pos_;
  std::vector<RingCentre> centres_;
  int first_ = -1;
};

// Twice the bond-order sum with aromatic bonds counting 3, halved, plus written hydrogens;
// `error` is set for orders outside 1..4, an odd sum or a valence above `limit`.
int AtomValence(const AtomWorkRecord& a, int limit, bool& error) {
  // Doubling keeps the one and a half of an aromatic bond whole. Two aromatic bonds and a single
  // one give 3 + 3 + 2 = 8, valence 4; three aromatic bonds give 9, less 1, also 4.
  int doubled = 0, aromatic = 0;
  error = false;
  for (int s = 0; s < a.neighbourCount; ++s) {
    const int o = a.order[s];
    if (o < 1 || o > 4) error = true;
    if (o == 4) {
      ++aromatic;
      doubled += 3;
    } else {
      doubled += 2 * o;
    }
  }
  if (aromatic == 3) {
    doubled -= 1;
  } else if (aromatic != 0 && aromatic != 2) {
    error = true;
  }
  if (doubled % 2 != 0 || doubled / 2 > limit) error = true;
  // Hydrogens are added after the limit check, so `limit` applies to the bonds alone. A value is
  // returned even when `error` is set.
  return doubled / 2 + std::max<int>(0, a.labelHydrogens);
}

// Gives neutral O and S with at least two aromatic bonds a charge of +1. It counts bonds of order
// 4, so it has to run before these are turned into single and double ones.
void MarkAromaticOnium(std::span<AtomWorkRecord> atoms) {
  for (AtomWorkRecord& a : atoms) {
    const std::string_view l = AtomLabel(a);
    if ((l != "O" && l != "S") || a.neighbourCount < 2 || a.charge != 0 || a.radical != 0) continue;
    int aromatic = 0;
    for (int s = 0; s < a.neighbourCount; ++s) aromatic += a.order[s] == 4;
    if (aromatic > 1) a.charge = 1;
  }
}

// Turns a positive N with a singly bonded, negative, hydrogen-free end O into the uncharged form
// with a double bond. Both atoms are marked so that PrepareStructureRecord can remove the charges
// from their labels.
void ConvertChargeSeparatedNitro(std::span<AtomWorkRecord> atoms) {
  for (int i = 0; i < static_cast<int>(atoms.size()); ++i) {
    AtomWorkRecord& n = atoms[static_cast<size_t>(i)];
    if (AtomLabel(n) != "N") continue;
    const bool shape = n.neighbourCount == 3 ||
                       (n.neighbourCount == 4 && n.order[0] == 1 && n.order[1] == 1 && n.order[2] == 1 && n.order[3] == 1);
    if (!shape || n.charge <= 0) continue;
    for (int s = 0; s < n.neighbourCount; ++s) {
      AtomWorkRecord& o = atoms[n.neighbour[s]];
      if (AtomLabel(o) != "O" || o.neighbourCount != 1 || o.labelHydrogens != 0 || o.charge >= 0 || n.order[s] != 1)
        continue;
      bool error = false;
      const int valence = AtomValence(n, 5, error);
      // The new double bond adds one, so N must be below 5: with one double and two single bonds
      // it has 4 and ends at 5, after which a further O is left alone.
      if (error || valence >= 5) continue;
      SetBond(atoms, i, s, 2);
      n.charge = 0;
      o.charge = 0;
      n.chargeRemoved |= 1;
      o.chargeRemoved |= 1;
    }
  }
}

}  // namespace

// On 0 the atoms are unchanged and `centres` is empty; on 1 the orders carry no flag bits.
int FindAromaticRings(std::span<AtomWorkRecord> atoms, int fourRingMode, std::vector<RingCentre>& centres) {
  centres.clear();
  RingSearch search(atoms, fourRingMode);
  return search.Run(centres);
}

// Returns 0 on success, -1 when the atoms cannot be built or the aromatic bonds cannot be
// assigned, and 1 when the ring search fails. With kPrepareOnlyFormula it returns the formula's
// own result. Bond types, ring centres and charge removals reach the record only after all steps
// have succeeded.
int PrepareStructureRecord(StructureRecord* record, int convertNitro, unsigned flags, std::string& formula, int formulaSize) {
  if (flags & kPrepareOnlyLabels) {
    NormalizeStructureLabels(record);
    return 0;
  }
  if (record == nullptr) return -1;
  const StructureRecordCounts counts = CheckedStructureCounts(*record);
  std::vector<AtomWorkRecord> work(static_cast<size_t>(std::max(1, counts.points)));
  // BuildAtomWorkRecords expects zeroed records. At least one is allocated, so there is memory to
  // clear even for a drawing without points.
  std::memset(work.data(), 0, work.size() * sizeof(AtomWorkRecord));
  const int n = BuildAtomWorkRecords(*record, work, 1);
  // Normalizing comes last on each path, after the labels have been read for the atoms and the
  // charge removal has rewritten them.
  const auto finish = [&](int result) {
    if (flags & kPrepareNormalizeLabels) NormalizeStructureLabels(record);
    return result;
  };
  if (n < 0) return finish(-1);
  std::span<AtomWorkRecord> atoms(work.data(), static_cast<size_t>(n));
  int result = 0;
  if (n > 0) {
    result = BuildStructureFormula(formula, formulaSize, atoms);
    if (flags & kPrepareOnlyFormula) return finish(result);
    MarkAromaticOnium(atoms);
    result = KekulizeAromaticBonds(atoms) == 1 ? 0 : -1;
  }
  if (result != 0) return finish(result);
  if (convertNitro) ConvertChargeSeparatedNitro(atoms);
  std::vector<RingCentre> centres;
  if (FindAromaticRings(atoms, 0, centres) == 0) return finish(1);

  for (const AtomWorkRecord& a : atoms) {
    if ((a.chargeRemoved & 1) && a.labelIndex > 0) {
      std::string text = RecordLabel(*record, a.labelIndex - 1);
      StripChargeSigns(text);
      SetRecordLabel(*record, a.labelIndex - 1, text);
    }
  }
  for (int i = 0; i < n; ++i) {
    const AtomWorkRecord& a = atoms[static_cast<size_t>(i)];
    for (int s = 0; s < a.neighbourCount; ++s) {
      // Each bond is stored at both ends; taking it from the lower atom index writes it once.
      if (a.neighbour[s] < i || a.order[s] < 1) continue;
      const int bond = std::abs(a.bondRef[s]) - 1;
      // bondRef is one-based and negative at the second end, hence the abs and the - 1 above.
      // Types are stored one below the order: a double bond as 1, an aromatic one as 3.
      if (bond >= 0 && bond < counts.bonds) record->bondType[bond] = static_cast<uint8_t>(a.order[s] - 1);
    }
  }
  // A drawing without atoms also gets here and has its ring count set to 0.
  record->ringCount = static_cast<int32_t>(std::min<size_t>(centres.size(), kMaxCentres));
  for (int r = 0; r < record->ringCount; ++r) {
    record->ringX[r] = centres[static_cast<size_t>(r)].x;
    record->ringY[r] = centres[static_cast<size_t>(r)].y;
  }
  return finish(0);
}

}  // namespace brenzik
