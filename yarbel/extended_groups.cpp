// The rule base of the extended structural groups: ring systems first, then every atom in
// atom order through the same sequence of rule blocks, then the rules over the whole
// molecule. Groups are named as in the set; ExtendedGroup turns a name into its code when
// this file compiles.

#include "yarbel/extended_groups.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace yarbel {
namespace {

// Counts the structural groups of one typed molecule into the caller's counter array.
// MatchExtendedGroups builds an ExtendedCounter, whose constructor clears the counters, and
// returns the result of Run. RingSystems looks at whole ring systems, AtomArrays and FormulaAndRdb
// leave tables that later rules read, AtomRules adds what an atom and its neighbours show, and
// MoleculeRules derives groups from the counters and flags the others left. The rules see the
// neighbour lists as AssignAtomTypes leaves them: an absorbed carbonyl oxygen is no longer a
// neighbour but part of the code CO.
#define G(name) ExtendedGroup(name)

// Compares exactly two characters. One-letter codes are padded with a blank, so "C " means a
// carbon without a bonding letter and does not match CO or CB.
bool Code(const PerceivedAtom& a, const char* code) { return a.type[0] == code[0] && a.type[1] == code[1]; }
// Tests the element whatever the bonding: "S" matches atoms coded "S ", SO and So alike.
bool Element(const PerceivedAtom& a, const char* symbol) { return std::strcmp(a.symbol, symbol) == 0; }
bool IsCarbon(const PerceivedAtom& a) { return Element(a, "C"); }

// How many neighbours of each kind an atom has, by their type code and degree.
struct NeighbourStats {
  // The digit is the neighbour's own degree, hydrogens not counted: nC1 counts chain ends such as
  // methyl, nC4 carbons with four heavy neighbours.
  int nC = 0, nC1 = 0, nC2 = 0, nC3 = 0, nC4 = 0;
  int nCl = 0, nF = 0, nCO = 0, nCB = 0, nS2 = 0;
  // nOH takes oxygens of degree 1 and nOR all others, so nO is the sum of the two.
  int nO = 0, nOH = 0, nOR = 0;
  int nCD1 = 0, nCD2 = 0;
  int nN1 = 0, nN2 = 0, nN3 = 0;
};

// Borrows the molecule and the counter array, both of which must outlive it. An object is good for
// one Run: the parsed formula is appended to and the three flags are only ever cleared, so a
// second call would start from the leftovers of the first.
class ExtendedCounter {
 public:
  ExtendedCounter(const PerceivedMolecule& m, int32_t* counters) : m_(m), c_(counters) {
    std::memset(c_, 0, sizeof(int32_t) * kExtendedGroupCount);
  }

  // The order matters. AtomRules reads the arrays of AtomArrays, and MoleculeRules needs the
  // parsed formula, the flags and the counters. A return of -1 means the formula gave no value;
  // the atom and molecule rules have run all the same.
  int Run() {
    if (m_.ringSystemCount > 0) RingSystems();
    AtomArrays();
    const int rdb = FormulaAndRdb();
    for (int a = 0; a < m_.atomCount; ++a) AtomRules(a);
    MoleculeRules();
    return rdb;
  }

 private:
  const PerceivedAtom& At(int i) const { return m_.atoms[i]; }
  int Degree(int i) const { return At(i).neighbourCount; }
  int Neighbour(int i, int k) const { return At(i).neighbours[k]; }
  int BondType(int i, int k) const { return At(i).bondTypes[k]; }
  void Add(int code) { ++c_[code]; }
  void Set(int code, int value) { c_[code] = value; }
  // Has and CountOf look at the low 8 bits of a counter as a signed number: 3 reads as 3, 200 as
  // -56 and 256 as 0.
  bool Has(int code) const { return static_cast<int8_t>(c_[code] & 0xFF) != 0; }
  int8_t CountOf(int code) const { return static_cast<int8_t>(c_[code] & 0xFF); }

  // The first neighbour of `a` with type code `code`, or -1.
  int NeighbourWithCode(int a, const char* code) const {
    for (int k = 0; k < Degree(a); ++k)
      if (Code(At(Neighbour(a, k)), code)) return Neighbour(a, k);
    return -1;
  }

  // The pair test of an atom of degree 2: 1 when its first and second neighbours have the
  // codes x and y in this order, -1 when in the other order, 0 when neither.
  int Pair(int a, const char* x, const char* y) const {
    // Most callers only ask whether the result is nonzero, meaning the pair is there in either
    // order. TwoNeighbourRules also uses the sign to know which neighbour is the carbon.
    if (Degree(a) != 2) return 0;
    const PerceivedAtom& n1 = At(Neighbour(a, 0));
    const PerceivedAtom& n2 = At(Neighbour(a, 1));
    if (Code(n1, x) && Code(n2, y)) return 1;
    if (Code(n1, y) && Code(n2, x)) return -1;
    return 0;
  }

  // 1. Ring systems.
  void RingSystems();
  void BenzeneSubstitution(const std::vector<int>& ringAtoms, int t);

  // 2. Per-atom arrays.
  void AtomArrays();

  // 3. Formula entries and the ring-plus-double-bond value.
  int FormulaAndRdb();

  // 4. Per-atom rules.
  void AtomRules(int a);
  NeighbourStats Stats(int a) const;
  void AlkylChain(int a);
  void CarbonylRules(int a, const NeighbourStats& s);
  void EtherRules(int a, const NeighbourStats& s);
  void TerminalAtomRules(int a, const NeighbourStats& s);
  void TwoNeighbourRules(int a, const NeighbourStats& s);

  // 5. Whole-molecule rules.
  void MoleculeRules();

  const PerceivedMolecule& m_;
  int32_t* c_;
  // One entry per atom, filled by AtomArrays: saturated carbon neighbours, carbon neighbours of a
  // CD atom not reached by a double bond, and hetero-like neighbours of a carbon.
  std::vector<int> satC_, cdC_, het_;
  struct FormulaEntry {
    char symbol[3];
    int count;
  };
  std::vector<FormulaEntry> formula_;
  // These start true and AtomRules clears them at the first atom that contradicts them, so they
  // are meaningful only after the last atom.
  bool allSaturated_ = true, unsaturationFree_ = true, unbranched_ = true;
};

// Takes the ring systems one by one: gathers counts over the atoms of a system, then picks one
// branch by size and aromatic atoms, then adds the fusion, spiro and hetero groups that apply to
// any branch. The groups after the loop depend on the totals of all systems.
void ExtendedCounter::RingSystems() {
  const int n = m_.atomCount;
  // Counts an atom's neighbours within its own ring system: 2 in a plain ring, 3 where rings are
  // fused or bridged, 4 at a spiro centre.
  std::vector<int> inSys(static_cast<size_t>(n), 0);
  for (int a = 0; a < n; ++a) {
    if (At(a).ringSystem == 0) continue;
    for (int k = 0; k < Degree(a); ++k)
      if (At(Neighbour(a, k)).ringSystem == At(a).ringSystem) ++inSys[a];
  }
  for (int s = 1; s <= m_.ringSystemCount; ++s) {
    int size = 0, nCBs = 0, nCFs = 0, nSatCs = 0, nCs = 0, nHets = 0, nOs = 0, nSs = 0, nNs = 0, nNBs = 0;
    int dbl = 0, subst = 0, oSub = 0, cSub = 0, cbSub = 0, acid = 0;
    int nFusion = 0, nAdjFusion = 0, nLoneFusion = 0, nSpiro = 0;
    std::vector<int> atoms;
    for (int a = 0; a < n; ++a) {
      const PerceivedAtom& A = At(a);
      if (A.ringSystem != s) continue;
      atoms.push_back(a);
      ++size;
      nCBs += Code(A, "CB");
      nCFs += Code(A, "CF");
      nSatCs += Code(A, "C ");
      if (IsCarbon(A)) ++nCs;
      else ++nHets;
      nOs += Element(A, "O");
      nSs += Element(A, "S");
      nNs += Element(A, "N");
      nNBs += Code(A, "NB");
      for (int k = 0; k < Degree(a); ++k) {
        const int x = Neighbour(a, k);
        const PerceivedAtom& X = At(x);
        // A double bond between two ring atoms is met from both ends and counts twice, one leading
        // out of the ring counts once. The furan test below therefore expects 4 for two ring
        // double bonds.
        if (BondType(a, k) == 2) ++dbl;
        // What follows concerns bonds that leave the system. Each one counts as a substituent,
        // also when it leads to another ring system.
        if (X.ringSystem == s) continue;
        ++subst;
        oSub += Code(X, "O ");
        cSub += Code(X, "C ");
        cbSub += Code(X, "CB");
        if (BondType(a, k) == 2 && Code(X, "CD") && Code(A, "CD")) Add(G("exoC=C"));
        // With its oxygen absorbed, a carboxyl carbon has two neighbours left, the ring atom and
        // the hydroxyl oxygen. An oxygen of degree 1 among them marks the acid; an ester oxygen
        // has degree 2 and is passed over.
        if (Code(X, "CO") && Degree(x) == 2) {
          for (int j = 0; j < 2; ++j) {
            const int y = Neighbour(x, j);
            if (Code(At(y), "O ") && Degree(y) == 1) ++acid;
          }
        }
      }
      // Aromatic CB atoms are left out, while the CF atoms shared by two aromatic rings count.
      // Adjacent fusion atoms share a ring bond, as in decalin; lone ones are bridgeheads, as in
      // norbornane, whose two bridgeheads do not touch.
      if (inSys[a] == 3 && !Code(A, "CB")) {
        ++nFusion;
        bool adjacent = false;
        for (int k = 0; k < Degree(a); ++k) {
          const int y = Neighbour(a, k);
          if (At(y).ringSystem == s && inSys[y] == 3) adjacent = true;
        }
        if (adjacent) ++nAdjFusion;
        else ++nLoneFusion;
      } else if (inSys[a] == 4) {
        ++nSpiro;
      }
    }

    const bool allCarbon = nCs == size;
    const auto carbocycle = [&] {
      if (allCarbon && nCBs == 0) Add(G("carbcy"));
    };
    // Returns after the system is done.
    const auto specialSize = [&] {
      if (size == 9 && nCBs == 6 && nNs == 1 && nNBs == 0 && dbl == 1 && nCs == 8) {
        Add(G("indole"));
        if (subst == 1) Add(G("indolyl"));
        return;
      }
      if (size == 17) {
        if (allCarbon) {
          Add(G("C17-ring"));
          if (nCBs == 0) Add(G("carbcy"));
        }
        return;
      }
      carbocycle();
    };
    // Size alone does not make a large ring, since a fused system is large too, so the first
    // groups require that no atom is fused or spiro. Cyclododecane gets the groups for eight or
    // more and for twelve, then the carbocycle group through specialSize.
    const auto largeRing = [&] {
      if (nFusion == 0 && nSpiro == 0) {
        if (size > 7) Add(G(">=8-ring"));
        if (size == 12) Add(G("12-ring"));
      }
      specialSize();
    };

    // The branches are tried from the most specific aromatic pattern to plain size, so a benzene
    // ring does not reach the general six-ring case further down.
    if (nCBs == 6 && size == 6) {
      Add(G("Ph-all"));
      if (oSub > 0) Add(G("Ph-O"));
      if (acid > 0) Add(G("PhCO2H"));
      if (subst == 1) {
        Add(G("ph"));
        if (cSub > 0) Add(G("Ph-Csat"));
        else if (cbSub > 0) Add(G("Ph-Ar"));
      } else if (subst >= 2 && subst <= 6) {
        // The table starts at two substituents: with 3 the index is 1, the entry for three.
        // Unsubstituted benzene gets none of these groups, only the one for all benzene rings.
        static constexpr int kBySubst[] = {G("Ph-2sub"), G("Ph-3sub"), G("Ph-4sub"), G("Ph-5sub"), G("Ph-6sub")};
        Add(kBySubst[subst - 2]);
        Add(G("Ph-2+sub"));
      } else if (subst > 6) {
        Add(G("Ph-2+sub"));
      }
      BenzeneSubstitution(atoms, subst);
    } else if (size == 10 && nCBs == 8) {
      // Naphthalene has eight CB atoms and two shared CF atoms. The anthracene and phenanthrene
      // test below works the same way with ten and four.
      if (nCFs == 2) {
        Add(G("Naph"));
        carbocycle();
      } else {
        largeRing();
      }
    } else if (size == 14 && nCBs == 10) {
      if (nCFs == 4) {
        Add(G("An/Phen"));
        carbocycle();
      } else {
        largeRing();
      }
    } else if (nCBs == 5 && nNBs == 1) {
      Add(G("pyridine"));
      specialSize();
    } else if (size >= 3 && size <= 7) {
      // The smallest ring has three atoms, so size minus 3 is the table index: a five-ring reads
      // entry 2. The table of saturated rings ends at six, which is why its use also checks the
      // size.
      const int k = size - 3;
      if (allCarbon) {
        static constexpr int kRing[] = {G("C3-ring"), G("C4-ring"), G("C5-ring"), G("C6-ring"), G("C7-ring")};
        static constexpr int kSaturated[] = {G("cy-prop"), G("cy-but"), G("cy-pent"), G("cy-hex")};
        Add(kRing[k]);
        // A ring counts as saturated only if each of its atoms has the code "C "; one ring ketone
        // carbon, coded CO, is enough to prevent it.
        if (nSatCs == size && size <= 6) Add(kSaturated[k]);
        if (nSatCs == size && subst == 1 && size == 5) Add(G("cy-C5H9"));
        if (nSatCs == size && subst == 1 && size == 6) Add(G("cC6H11"));
        if (nCBs == 0) Add(G("carbcy"));
      } else {
        static constexpr int kHetRing[] = {G("Het3-ring"), G("Het4-ring"), G("Het5-ring"), G("Het6-ring"),
                                           G("Het7-ring")};
        Add(kHetRing[k]);
        if (size == 5) {
          if (nOs > 0) Add(G("CO-5-ring"));
          if (nNs > 0) Add(G("CN-5-ring"));
          // Four carbons in a five-ring leave one hetero atom. Nitrogen and oxygen are tested by
          // name, and the last branch takes whatever else it is.
          if (nCs == 4 && dbl == 4) {
            if (nNs == 1) Add(G("pyrrole"));
            else if (nOs == 1) Add(G("furan"));
            else Add(G("thiophene"));
          }
        } else if (size == 6) {
          if (nOs > 0) Add(G("CO-6-ring"));
          if (nNs > 0) Add(G("CN-6-ring"));
        }
      }
    } else {
      largeRing();
    }

    // These tests come after the size branches and add to them. A system with both lone and
    // adjacent fusion atoms gets both groups.
    if (nFusion > 0) {
      if (nLoneFusion > 0) Add(G("bicy"));
      if (nAdjFusion > 0) Add(G("cond"));
      if (nFusion > 3) Add(G("4+brid"));
    }
    if (nSpiro > 0) Add(G("spiro"));
    if (nHets > 0) Add(G("hetcyc"));
  }
  // Here the counters hold the number of all-carbon ring systems of that size in the whole
  // molecule, so these tests have to wait until the loop is done.
  if (CountOf(G("C6-ring")) == 1) Add(G("cyhex-1"));
  if (CountOf(G("C6-ring")) == 2) Add(G("cyhex-2"));
  if (CountOf(G("C5-ring")) == 1) Add(G("cypent-1"));
  if (CountOf(G("C5-ring")) == 2) Add(G("cypent-2"));
  // Has to come before the next line, which builds on its result. Only the all-carbon rings are
  // asked for; a hetero ring of the same size has its own counters.
  if (Has(G("C3-ring")) || Has(G("C4-ring")) || Has(G("C5-ring"))) Add(G("345-ring"));
  if (Has(G("345-ring")) || Has(G("C6-ring"))) Add(G("3456-ring"));
}

// Finds out which substituents one benzene ring carries and adds single groups and combinations.
// The counts are of ring atoms that bear a substituent, but only zero or not matters later, so a
// ring with two methyl groups adds PhCH3 once. The argument t is the number of bonds leaving the
// ring.
void ExtendedCounter::BenzeneSubstitution(const std::vector<int>& ringAtoms, int t) {
  int Br = 0, CO = 0, CHO = 0, OR = 0, OH = 0, C4 = 0, C3 = 0, C2 = 0, C1 = 0, SO2 = 0, N = 0, NMe = 0, Cl = 0;
  int N3 = 0, N2 = 0, N1 = 0, ND = 0;
  bool OMe = false;
  // Returns the neighbour's index rather than a yes or no, so that the ether oxygen can be
  // followed to its other side. A negative degree accepts any degree.
  const auto hasNeighbour = [&](int a, const char* code, int degree) {
    for (int k = 0; k < Degree(a); ++k) {
      const int x = Neighbour(a, k);
      if (Code(At(x), code) && (degree < 0 || Degree(x) == degree)) return x;
    }
    return -1;
  };
  for (int a : ringAtoms) {
    Br += hasNeighbour(a, "Br", 1) >= 0;
    CO += hasNeighbour(a, "CO", -1) >= 0;
    // A CO atom of degree 1 has nothing but the ring beside it, its oxygen being absorbed, and is
    // a formyl group; the line above counts it among all carbonyls as well.
    CHO += hasNeighbour(a, "CO", 1) >= 0;
    const int ether = hasNeighbour(a, "O ", 2);
    if (ether >= 0) {
      ++OR;
      OMe = false;
      for (int k = 0; k < Degree(ether); ++k) {
        const int y = Neighbour(ether, k);
        // The ring atom on the other side of the oxygen is coded CB, so only a methyl carbon can
        // satisfy this.
        if (Code(At(y), "C ") && Degree(y) == 1) OMe = true;
      }
    }
    OH += hasNeighbour(a, "O ", 1) >= 0;
    C4 += hasNeighbour(a, "C ", 4) >= 0;
    C3 += hasNeighbour(a, "C ", 3) >= 0;
    C2 += hasNeighbour(a, "C ", 2) >= 0;
    C1 += hasNeighbour(a, "C ", 1) >= 0;
    SO2 += hasNeighbour(a, "So", 1) >= 0;
    N += hasNeighbour(a, "N ", -1) >= 0;
    bool methylated = false;
    // All neighbours are gone through because the nitrogen has to be examined one step further,
    // for a methyl carbon of its own.
    for (int k = 0; k < Degree(a); ++k) {
      const int x = Neighbour(a, k);
      if (!Code(At(x), "N ")) continue;
      for (int j = 0; j < Degree(x); ++j) {
        const int y = Neighbour(x, j);
        if (Code(At(y), "C ") && Degree(y) == 1) methylated = true;
      }
    }
    NMe += methylated;
    Cl += hasNeighbour(a, "Cl", 1) >= 0;
    N3 += hasNeighbour(a, "N ", 3) >= 0;
    N2 += hasNeighbour(a, "N ", 2) >= 0;
    N1 += hasNeighbour(a, "N ", 1) >= 0;
    ND += hasNeighbour(a, "ND", 2) >= 0;
  }
  if (OH) Add(G("PhOH"));
  if (OMe) Add(G("PhOCH3"));
  if (OR) Add(G("Ph-O-"));
  if (N) Add(G("Ph-Nsat"));
  if (Cl) Add(G("PhCl"));
  if (N2) Add(G("PhNH"));
  if (N1) Add(G("PhNH2"));
  if (CHO) Add(G("PhCHO"));
  if (C1) Add(G("PhCH3"));
  if (C2) Add(G("PhCH2"));
  if (C3) Add(G("PhCH"));
  // A ring with several kinds of saturated carbon still gets the common group PhCsat once, which
  // is why it sits in both branches of this test.
  if (C4) {
    Add(G("PhC"));
    Add(G("PhCsat"));
  } else if (C3 || C2 || C1) {
    Add(G("PhCsat"));
  }
  if (Br) Add(G("PhBr"));
  if (CO) Add(G("PhCO"));
  // The combinations apply only to an exact number of substituents and ignore their positions.
  // Vanillin has three, among them formyl, ether and hydroxyl, and so gets both C6H3O(CHO) and
  // C6H3CHO(OH).
  if (t == 2) {
    if (Br) Add(G("C6H4Br"));
    if (OH && CO) Add(G("C6H4OHCO"));
    if (OH && C2) Add(G("C6H4OHCH2"));
    if (OR && C2) Add(G("C6H4(O)(CH2)"));
    if (CO && Br) Add(G("C6H4BrCO"));
    if (SO2) Add(G("C6H4SO2"));
    if (N && OR) Add(G("C6H4N(O)"));
    if (Cl && C2) Add(G("C6H4Cl(CH2)"));
    if (C2 && NMe) Add(G("C6H4(CH2)NMe2"));
    if (N3 && OMe) Add(G("C6H4(N)OCH3"));
    if (OR && NMe) Add(G("C6H4(O)NMe2"));
    if (N2 && OMe) Add(G("C6H4(NH)OCH3"));
    if (SO2 && NMe) Add(G("C6H4SO2(NME2)"));
    if (ND && CO) Add(G("C6H4CO(ND)"));
  } else if (t == 3) {
    if (CHO && OR) Add(G("C6H3O(CHO)"));
    if (CHO && OH) Add(G("C6H3CHO(OH)"));
    if (Cl && OR) Add(G("C6H3Cl(O)"));
    if (OR && N2) Add(G("C6H3O(NH)"));
    if (ND && C1) Add(G("C6H3CH3(ND)"));
    if (ND && OH) Add(G("C6H3OH(ND)"));
  } else if (t == 1) {
    if (N3) Add(G("C6H5NH0"));
    if (N2) Add(G("C6H5NH"));
  }
}

// Prepares counts that AtomRules needs for a neighbour as well as for the atom itself, so they
// must be complete for the whole molecule before the first atom is handled.
void ExtendedCounter::AtomArrays() {
  const size_t n = static_cast<size_t>(m_.atomCount);
  satC_.assign(n, 0);
  cdC_.assign(n, 0);
  het_.assign(n, 0);
  for (int a = 0; a < m_.atomCount; ++a) {
    const bool cd = Code(At(a), "CD"), carbon = IsCarbon(At(a));
    for (int k = 0; k < Degree(a); ++k) {
      const PerceivedAtom& X = At(Neighbour(a, k));
      satC_[a] += Code(X, "C ");
      // In isobutene the CH2 end gets 0 and the carbon bearing the two methyl groups gets 2.
      if (cd && IsCarbon(X) && BondType(a, k) != 2) ++cdC_[a];
      // A carbonyl or nitrile neighbour counts like a hetero atom here, because its oxygen or
      // nitrogen is only visible through the code.
      if (carbon && (!IsCarbon(X) || Code(X, "CO") || Code(X, "CN"))) ++het_[a];
    }
  }
}

// Splits the formula text into element and count, then computes rings plus double bonds from the
// valences. Returns -1 for text that does not parse, other elements or an odd sum. Entries read
// before such a stop stay in formula_ and are still used by MoleculeRules.
int ExtendedCounter::FormulaAndRdb() {
  const char* p = m_.formula;
  const char* end = m_.formula + sizeof m_.formula;
  // The length check allows for a text that fills its array without a terminator.
  while (p < end && *p && formula_.size() < 50) {
    if (!std::isupper(static_cast<unsigned char>(*p))) return -1;  // not a formula text
    FormulaEntry e{{*p++, ' ', 0}, 0};
    if (p < end && std::islower(static_cast<unsigned char>(*p))) e.symbol[1] = *p++;
    int count = 0;
    bool digits = false;
    // The bound lets the number grow to at most six digits, far from overflow. A seventh digit is
    // left over and then fails the capital letter test at the start of the next entry.
    while (p < end && std::isdigit(static_cast<unsigned char>(*p)) && count < 100000) {
      count = count * 10 + (*p++ - '0');
      digits = true;
    }
    e.count = digits ? count : 1;
    formula_.push_back(e);
  }
  if (formula_.empty()) return -1;
  // This is twice the value until it is halved below. Carbon and silicon add 2, nitrogen and
  // phosphorus 1, hydrogen and halogens take 1 away, oxygen and sulfur change nothing. Benzene,
  // C6H6, gives 2 + 12 - 6 = 8 and so the value 4.
  int b = 2;
  for (const FormulaEntry& e : formula_) {
    const std::string_view s(e.symbol, 2);
    if (s == "C " || s == "Si") b += 2 * e.count;
    else if (s == "H ") b -= e.count;
    else if (s == "N " || s == "P ") b += e.count;
    else if (s == "F " || s == "Cl" || s == "Br" || s == "I ") b -= e.count;
    else if (s != "O " && s != "S ") return -1;
  }
  // An odd sum means the formula does not fit a neutral molecule with all electrons paired, so no
  // group is added.
  if (b % 2 != 0) return -1;
  const int value = b / 2;
  // The groups for 0 to 9 must have consecutive codes in the set, since the value is added to the
  // first one.
  if (value >= 0 && value <= 9) Add(G("RDB0") + value);
  else Add(G("RDB10_PLUS"));
  if (value >= 6) Add(G("RDB5_PLUS"));
  return value;
}

// Collects the neighbour counts once per atom; AtomRules hands them on to the terminal,
// two-neighbour, carbonyl and ether rules. Bond types play no part here, so a rule that depends on
// them has to look at the bond itself.
NeighbourStats ExtendedCounter::Stats(int a) const {
  NeighbourStats s;
  for (int k = 0; k < Degree(a); ++k) {
    const int x = Neighbour(a, k);
    const PerceivedAtom& X = At(x);
    const int d = Degree(x);
    if (Code(X, "C ")) {
      ++s.nC;
      s.nC1 += d == 1;
      s.nC2 += d == 2;
      s.nC3 += d == 3;
      s.nC4 += d == 4;
    }
    s.nCl += Code(X, "Cl");
    s.nF += Code(X, "F ");
    s.nCO += Code(X, "CO");
    s.nCB += Code(X, "CB");
    s.nS2 += Code(X, "S ") && d == 2;
    if (Code(X, "O ")) {
      ++s.nO;
      s.nOH += d == 1;
      s.nOR += d != 1;
    }
    if (Code(X, "CD")) {
      s.nCD1 += d == 1;
      s.nCD2 += d == 2;
    }
    if (Code(X, "N ")) {
      s.nN1 += d == 1;
      s.nN2 += d == 2;
      s.nN3 += d == 3;
    }
  }
  return s;
}

// Called for a saturated carbon at the end of a chain. It walks along atoms of degree 2 and counts
// the saturated carbons, the end itself not included. A straight chain with two free ends is
// walked from both and counted twice.
void ExtendedCounter::AlkylChain(int a) {
  const int x = Neighbour(a, 0);
  if (Degree(x) != 2) return;
  int i = 0, previous = a, current = x;
  // A chain ends at an atom that is not a saturated carbon or not of degree 2; the bound
  // only guards against a walk that could not end.
  for (int steps = 0; steps <= m_.atomCount; ++steps) {
    if (!Code(At(current), "C ")) break;
    ++i;
    // The atom has two neighbours, one of them the atom just left, so the other one is the way on.
    const int next = Neighbour(current, 0) == previous ? Neighbour(current, 1) : Neighbour(current, 0);
    if (Degree(next) != 2) break;
    previous = current;
    current = next;
  }
  // The count i is one less than the number of carbons with the end included. In hexane it reaches
  // 4, which adds the group for five or more and the fourth code from C2alk on. The nine codes
  // from C2alk must be consecutive.
  if (i > 3) Add(G("C5+-alkyl"));
  if (i > 9) Add(G("C11+alk"));
  if (i >= 1 && i <= 9) Add(G("C2alk") + i - 1);
}

// Applies the atom rules to one atom. The blocks are independent of each other and an atom may add
// to many of them. A pattern that involves two like atoms is usually found from both sides, so the
// counters hold matches per atom, not the number of groups drawn.
void ExtendedCounter::AtomRules(int a) {
  const PerceivedAtom& A = At(a);
  const int deg = Degree(a);
  const NeighbourStats s = Stats(a);
  const bool cSat = Code(A, "C ");

  // 4.1
  for (int k = 0; k < deg; ++k)
    if (BondType(a, k) > 1) unsaturationFree_ = false;
  if (cSat && deg == 1) AlkylChain(a);
  // 4.2
  if (Element(A, "N") && (Code(A, "NB") || Code(A, "NI") || Code(A, "ND"))) Add(G("Ndbl"));
  // 4.3
  if (std::isupper(static_cast<unsigned char>(A.type[1])) || A.type[1] == 'o') unsaturationFree_ = false;
  // 4.4
  static constexpr const char* kBno[] = {"B", "N", "O", "Si", "Ge", "Sn", "Pb", "P", "S"};
  static constexpr const char* kAsSe[] = {"As", "Se", "Sb", "Te", "Bi", "Po"};
  for (const char* e : kBno)
    if (Element(A, e)) Add(G("BNO+"));
  for (const char* e : kAsSe)
    if (Element(A, e)) Add(G("AsSe+"));
  // Sorts a C=C bond by the other carbons on its two ends. But-2-ene has one on each side and adds
  // its group from both ends. In isobutene only the CH2 end matches, where deg is 1 and the far
  // end has 2.
  if (Code(A, "CD")) {
    for (int k = 0; k < deg; ++k) {
      const int y = Neighbour(a, k);
      if (!Code(At(y), "CD") || BondType(a, k) != 2) continue;
      const int mm = cdC_[a], nn = cdC_[y];
      if (deg != 1) {
        if (mm == 1 && nn == 1) Add(G("-C=C-"));
        if ((mm == 1 && nn == 2) || (mm == 2 && nn == 1)) Add(G("-C=C<"));
        if (mm == 2 && nn == 2) Add(G(">C=C<"));
      } else {
        Add(nn == 2 ? G("1C=C<") : G("1C=C-"));
      }
    }
  }
  // 4.5
  if (deg > 2) unbranched_ = false;
  // 4.6
  if (Code(A, "CF")) Add(G("PAH"));
  if (Code(A, "NI")) Add(G("imino"));
  if (Code(A, "NO")) Add(G("NO"));
  if (Code(A, "SO")) Add(G("SO"));
  // The letter o stands for two absorbed oxygens, so neither appears among the neighbours, and
  // what is left are the two sides of the sulfone.
  if (Code(A, "So")) {
    Add(G("SO2"));
    Add(G("SO2_CHAIN"));
    if (s.nCB > 0) Add(G("ArSO2"));
  }
  // 4.7
  if (cSat && s.nO == 2) {
    Add(G("O-C-O"));
    if (s.nC1 == 1) Add(G("O-CCH3-O"));
  }
  // 4.8
  if (cSat) {
    if (deg == 1 || deg == 2) Add(G("CH2/CH3"));
    if (s.nC1 > 1 && s.nOR > 0) Add(G("CMe2-O"));
    if (s.nCl == 2) Add(G("-CCl2"));
  }
  // 4.9
  if (Code(A, "O ") && deg == 2 && s.nCB > 0 && s.nCO > 0) Add(G("Ar-O-CO"));
  // 4.10
  if (cSat && deg == 2) {
    // A saturated carbon of degree 2 has just two neighbours, so two nonzero counts of different
    // kinds describe both. Benzyl alcohol has nCB 1 and nOH 1 and gets Ar-CH2-O and ArCH2OH, but
    // not Ar-CH2-O-, which needs an oxygen of degree 2.
    Add(G("CH2"));
    if (s.nCl == 1) Add(G("CH2Cl"));
    if (s.nCO > 0) Add(G("CH2C=O"));
    if (s.nC2 == 2) Add(G("(CH2)3-ch"));
    if (s.nCB > 0 && s.nOR > 0) Add(G("Ar-CH2-O-"));
    // Same condition as for CH2C=O above, but a separate counter; the set has several such near
    // twins and each must be kept up.
    if (s.nCO > 0) Add(G("CH2-C=O"));
    if (s.nCB > 0 && s.nO > 0) Add(G("Ar-CH2-O"));
    if (s.nC1 > 0 && s.nCO > 0) Add(G("CO-CH2CH3"));
    if (s.nCB > 0 && s.nOH > 0) Add(G("ArCH2OH"));
    if (s.nC2 > 0 && s.nN2 > 0) Add(G("CH2-CH2-NH"));
    if (s.nC2 > 0 && s.nOH > 0) Add(G("CH2-CH2OH"));
    if (s.nCB > 0 && s.nCO > 0) Add(G("Ar-CH2-CO"));
    if (s.nCO > 0 && s.nC2 > 0) Add(G("CO-CH2-CH2"));
    if (s.nCO == 2) Add(G("CO-CH2-CO"));
    if (s.nN3 > 0 && s.nC1 > 0) Add(G("N-CH2CH3"));
    if (s.nS2 > 0 && s.nC2 > 0) Add(G("S-CH2-CH2"));
    if (s.nS2 > 0 && s.nC1 > 0) Add(G("S-CH2-CH3"));
    if (s.nN1 > 0) {
      Add(G("CH2-NH2"));
      if (s.nC2 > 0) Add(G("CH2-CH2-NH2"));
    }
    // Either both neighbours are inner chain carbons or one is a chain end.
    if (s.nC2 == 2 || (s.nC2 == 1 && s.nC1 == 1)) Add(G("C3H7/(CH2)3"));
  }
  const bool hasSatCarbonNeighbour = NeighbourWithCode(a, "C ") >= 0;
  // 4.11
  if (cSat && deg == 3) {
    Add(G("Ctert"));
    if (s.nC == 3) Add(G("CH-alk"));
    // Cumene has two methyl groups and an aromatic neighbour, so it gets CH(CH3)2 and ArCH(CH3)2;
    // RCH(CH3)2 needs all three neighbours to be saturated carbons.
    if (s.nC1 == 2) {
      Add(G("CH(CH3)2"));
      if (s.nCB > 0) Add(G("ArCH(CH3)2"));
      if (s.nC == 3) Add(G("RCH(CH3)2"));
    }
    if (hasSatCarbonNeighbour) {
      Add(G("Ctert-chain"));
      if (s.nC == 3) Add(G("CH-alk-chain"));
    }
    if (s.nC1 == 2) {
      if (s.nN2 > 0) Add(G("NH-CH(CH3)2"));
      if (s.nN3 > 0) Add(G("N-CH(CH3)2"));
      if (s.nCO > 0) Add(G("CO-CH(CH3)2"));
    }
    if (s.nCB > 0 && s.nOH > 0) Add(G("Ar-CH(OH)"));
    if (s.nN1 > 0) {
      Add(G("CH-NH2"));
      if (s.nCO > 0) Add(G("CO-CH-NH2"));
    }
  }
  // 4.12
  if (cSat && deg == 4) {
    Add(G(">C<"));
    if (s.nC1 > 1) Add(G("C-(CH3)2"));
    if (hasSatCarbonNeighbour) {
      Add(G(">C<-chain"));
      if (s.nC == 4) {
        Add(G(">C<-alk"));
        Add(G(">C<-alk-chain"));
      }
    }
    if (s.nCl == 3) {
      Add(G("CCl3"));
      if (s.nCB > 0) Add(G("ArCCl3"));
    }
    if (s.nC1 > 0 && s.nOH > 0) Add(G("CH3-C-OH"));
    if (s.nN2 > 0 && s.nC1 == 2) Add(G("NH-C(CH3)2"));
    // More than two methyl groups make a tert-butyl group, and exactly one of the three variants
    // follows. In tert-butanol the fourth neighbour is an oxygen, neither aromatic nor saturated
    // carbon, so the variant is ?C(CH3)3.
    if (s.nC1 > 2) {
      Add(G("C(CH3)3"));
      if (s.nCB > 0) Add(G("ArC(CH3)3"));
      else if (s.nC == 4) Add(G("RC(CH3)3"));
      else Add(G("?C(CH3)3"));
    }
    if (s.nF == 3) {
      Add(G("CF3"));
      if (s.nCO == 1) Add(G("COCF3"));
      if (s.nCB == 1) Add(G("ArCF3"));
    }
  }
  // 4.13
  if (Code(A, "CD")) {
    if (s.nC2 > 0 && s.nCD1 > 0) Add(G("allyl"));
    if (s.nCB > 0) {
      Add(G("Ar-C=C"));
      if (deg == 3 && s.nCD1 > 0) Add(G("Ar-C=CH2"));
      if (deg == 2 && s.nCD1 > 0) Add(G("Ar-CH=CH2"));
    }
    // Conjugation is noted once per atom, however many CD neighbours it has by single bonds. In
    // butadiene the two inner carbons each add C=CC=C.
    bool conjugated = false;
    for (int k = 0; k < deg; ++k) {
      const PerceivedAtom& Y = At(Neighbour(a, k));
      if (BondType(a, k) == 2) {
        // Added for each end of a C=C bond whose carbons are both coded CD; MoleculeRules halves
        // the total to get back to bonds.
        Add(G("C=C_any"));
        Add(G("C=C"));
      }
      if (Code(Y, "CD") && BondType(a, k) == 1) conjugated = true;
      if (!IsCarbon(Y)) Add(G("C=CX"));
    }
    if (conjugated) Add(G("C=CC=C"));
    for (int k = 0; k < deg; ++k) {
      const int y = Neighbour(a, k);
      const PerceivedAtom& Y = At(y);
      if (!IsCarbon(Y) || BondType(a, k) != 2) continue;
      const int dy = Degree(y);
      // Three cases: both carbons outside rings, both in the same ring system, or neither. A
      // double bond from a ring to an outside carbon falls through and gets no group here.
      if (A.ringSystem == 0 && Y.ringSystem == 0) {
        if (deg == 3 && dy == 3) Add(G(">C=C<_nr"));
        else if (deg == 3 || dy == 3) Add(G("C=C<_nr"));
      } else if (A.ringSystem == Y.ringSystem) {
        if (deg == 3 && dy == 3) Add(G(">C:C<"));
        else if (deg == 3 || dy == 3) Add(G("C:C<"));
      }
      if (deg == 1) {
        if (dy == 3) Add(G("CH2=C-"));
        else if (dy == 2) Add(G("CH2=C<"));
      }
      // Only the first double-bonded carbon is considered.
      break;
    }
  }
  // 4.14
  if (cSat && deg == 3 && satC_[a] == 3) {
    // Looks for two branched carbons side by side. In 2,3-dimethylbutane each of them has three
    // saturated carbon neighbours, so the group is added twice.
    for (int k = 0; k < deg; ++k) {
      const int y = Neighbour(a, k);
      if (Code(At(y), "C ") && satC_[y] == 3) Add(G(">-<"));
    }
  }
  // 4.15
  if (het_[a] == 2) Add(G("11-fn"));
  // 4.16
  if (Code(A, "CB")) {
    Add(G("AR"));
    int x = -1, nitrogen = -1;
    for (int k = 0; k < deg && x < 0; ++k)
      if (Code(At(Neighbour(a, k)), "C ") && BondType(a, k) == 1) x = Neighbour(a, k);
    for (int k = 0; k < deg && nitrogen < 0; ++k)
      if (Code(At(Neighbour(a, k)), "N ") && BondType(a, k) == 1) nitrogen = Neighbour(a, k);
    // A saturated carbon takes precedence; the nitrogen groups are tried only when the ring atom
    // has none.
    if (x >= 0) {
      const PerceivedAtom& X = At(x);
      Add(G("ArC"));
      // A substituent in the same ring system closes a ring with the aromatic one, as in tetralin,
      // and gets the dotted name. Toluene's methyl lies outside and gets Ar-C, Ar-CHx and
      // Ar-CH2,3, but not Ar-CH2, which asks for two hydrogens.
      if (X.ringSystem == A.ringSystem) {
        Add(G("Ar.C"));
      } else {
        Add(G("Ar-C"));
        if (X.hydrogens == 2) Add(G("Ar-CH2"));
      }
      if (X.ringSystem != A.ringSystem) {
        if (Degree(x) < 4) Add(G("Ar-CHx"));
        if (Degree(x) <= 2) Add(G("Ar-CH2,3"));
      }
    } else if (nitrogen >= 0) {
      Add(G("ArN"));
      if (At(nitrogen).ringSystem == A.ringSystem) {
        Add(G("Ar.N"));
        if (Degree(nitrogen) == 2) Add(G("Ar.NH"));
      } else {
        Add(G("Ar-N"));
      }
    }
  }
  // 4.17 - 4.19: bonds to carbon, nitrogen, oxygen and sulfur, each kind at most once per atom.
  bool single[4] = {}, doubled[4] = {}, tripled[4] = {};  // C, N, O, S
  // Flags instead of counts: an ether oxygen has two carbon neighbours but adds C-O once. Absorbed
  // atoms are not in the list, so a carbonyl oxygen does not show up here.
  for (int k = 0; k < deg; ++k) {
    const PerceivedAtom& X = At(Neighbour(a, k));
    const int e = IsCarbon(X) ? 0 : Element(X, "N") ? 1 : Element(X, "O") ? 2 : Element(X, "S") ? 3 : -1;
    if (e < 0) continue;
    const int t = BondType(a, k);
    if (t == 1) single[e] = true;
    if (t == 2) doubled[e] = true;
    if (t == 3) tripled[e] = true;
  }
  // Set when an O, N or S atom is bonded to its own element, so that ONS-self is added once per
  // atom for whichever of the three it is.
  bool selfBond = false;
  if (Element(A, "O")) {
    if (single[0]) Add(G("C-O"));
    if (single[1]) Add(G("N-O"));
    bool oxygenNeighbour = false;
    for (int k = 0; k < deg; ++k) oxygenNeighbour |= Element(At(Neighbour(a, k)), "O");
    if (oxygenNeighbour) {
      selfBond = true;
      Add(G("O-O"));
    }
  }
  if (Element(A, "N")) {
    if (single[0]) Add(G("N-C"));
    if (doubled[0]) Add(G("N=C"));
    if (tripled[0]) Add(G("N#C"));
    if (single[1]) {
      selfBond = true;
      Add(G("N-N"));
    }
    if (doubled[1]) Add(G("N=N"));
  }
  if (Element(A, "S")) {
    if (s.nC1 == 1) Add(G("SCH3"));
    if (s.nCB > 0) {
      Add(G("ArS"));
      Add(G("Ar-S"));
    }
    if (single[0]) Add(G("S-C"));
    if (doubled[0]) Add(G("S=C"));
    if (single[2]) Add(G("S-O"));
    if (single[1]) Add(G("S-N"));
    if (single[3]) {
      selfBond = true;
      Add(G("S-S"));
      Add(G("SS"));
    }
    if (s.nC2 > 0) Add(G("CH2SH"));
  }
  if (selfBond) Add(G("ONS-self"));
  // 4.20
  if (Code(A, "N ")) {
    if (s.nC1 > 0) {
      Add(G("NCH3"));
      Add(G("N-CH3"));
    }
    if (s.nCO > 0) Add(G("C=ONH"));
    // Degree 2 and 3 are treated apart because the same neighbour counts mean different groups: a
    // methyl and a carbonyl neighbour describe a secondary amide completely, but leave one place
    // open on a tertiary nitrogen.
    if (deg == 2) {
      if (s.nCB > 0 && s.nCO > 0) Add(G("Ar-NH-CO"));
      if (s.nCO > 0 && s.nC2 > 0) Add(G("CO-NH-CH2"));
      if (s.nN2 > 0) Add(G("NH-NH"));
      if (s.nC1 > 0) Add(G("NH-CH3"));
      if (s.nC2 > 0) Add(G("NH-CH2"));
    } else if (deg == 3) {
      Add(G("N-trisub"));
      if (s.nC1 == 2) {
        Add(G("N(CH3)2"));
        if (s.nC2 > 0) Add(G("CH2-N(CH3)2"));
        if (s.nC3 > 0) Add(G("CH-N(CH3)2"));
      }
      if (s.nC2 > 0) {
        Add(G("Ntri-CH2"));
        if (s.nCO > 0) Add(G("CO-N-CH2"));
      }
      if (s.nCB == 1 && s.nC1 == 1) Add(G("Ar-NCH3"));
      if (s.nCB == 1 && s.nC1 == 2) Add(G("ArN(CH3)2"));
    }
  }
  // 4.21
  if (Code(A, "Si") && deg == 4 && s.nC1 == 3) {
    // The condition asks for exactly three methyl groups, so tetramethylsilane, with four, does
    // not qualify. In a silyl ether the fourth neighbour is the oxygen.
    Add(G("Si(CH3)3"));
    if (s.nOR == 1) Add(G("OSi(CH3)3"));
  }
  // 4.22
  if (Code(A, "CO")) {
    // These groups apply to carbonyl carbons of any degree. CarbonylRules adds more for those of
    // degree 2, and TerminalAtomRules handles the formyl group.
    Add(G("C=O"));
    if (s.nN2 > 0) Add(G("CO.NH"));
    if (s.nC1 > 0 && s.nC2 > 0) Add(G("CH2-COCH3"));
    if (s.nO == 2) Add(G("O-CO-O"));
    Add(G("-C=O"));
    if (s.nN2 > 0) {
      Add(G("CO-NH"));
      if (s.nC2 > 0) Add(G("NH-CO-CH2"));
    }
    if (s.nC2 == 2) Add(G("CH2-CO-CH2"));
    if (s.nC3 > 0 && s.nOH > 0) Add(G("CH-COOH"));
    if (s.nC2 > 0 && s.nOH > 0) Add(G("CH2-COOH"));
    if (s.nOR > 0 && s.nN2 > 0) Add(G("O-CO-NH"));
    if (s.nN2 == 2) Add(G("NH-CO-NH"));
    if (s.nCO > 0) Add(G("CO-CO"));
    if (s.nS2 > 0 && s.nC1 > 0) Add(G("S_COCH3"));
  }
  // 4.23
  if (Element(A, "P")) {
    if (s.nCB > 0) Add(G("Ar-P"));
    // Counts single-bonded bridging oxygens, double-bonded oxygens still in the list, and terminal
    // double-bonded sulfurs. A phosphate ester with degree 4 has 3, 1 and 0; its thio counterpart
    // has 3, 0 and 1.
    int e = 0, o = 0, sulfur = 0;
    for (int k = 0; k < deg; ++k) {
      const int x = Neighbour(a, k);
      const PerceivedAtom& X = At(x);
      if (Element(X, "O") && BondType(a, k) == 1 && Degree(x) == 2) ++e;
      if (Element(X, "O") && BondType(a, k) == 2) ++o;
      if (Element(X, "S") && BondType(a, k) == 2 && Degree(x) == 1) ++sulfur;
    }
    if (deg == 4 && e == 3 && o == 1) Add(G("PO4"));
    else if (deg == 4 && e == 3 && sulfur == 1) Add(G("PO2S"));
    if (deg == 3 && e == 3) Add(G("PO3"));
    if (o > 0 && sulfur == 0) {
      Add(G("P=O"));
      if (s.nC2 > 0) Add(G("CH2-PO"));
    }
    if (sulfur > 0 && o == 0) Add(G("P=S"));
    // One group per single bond, chosen by the neighbour's code, so a phosphorus with three
    // aromatic neighbours adds P-Ar three times.
    for (int k = 0; k < deg; ++k) {
      if (BondType(a, k) != 1) continue;
      const PerceivedAtom& X = At(Neighbour(a, k));
      if (Code(X, "S ")) Add(G("P-S"));
      else if (Code(X, "C ")) Add(G("P-R"));
      else if (Code(X, "CB")) Add(G("P-Ar"));
      else if (Code(X, "N ")) Add(G("P-N"));
    }
  }
  // 4.24
  if (Code(A, "CT")) {
    const int t = NeighbourWithCode(a, "CT");
    if (t >= 0) {
      Add(G("C#C"));
      if (s.nCB > 0) Add(G("Ar-C#C"));
      if (s.nCO > 0) Add(G("CO-C#C"));
      if (deg == 1) Add(G("C#CH"));
      if (deg == 2) {
        if (s.nCB > 0) Add(G("C#CB"));
        // Added from the inner triple-bonded carbon: one neighbour is the CH2 group, the other the
        // bare end of the triple bond. Propargyl alcohol matches this way.
        if (s.nC2 == 1 && Degree(t) == 1) Add(G("propargyl"));
      }
    }
  }
  // 4.25
  if (!cSat) allSaturated_ = false;
  // 4.26
  if (Code(A, "No")) {
    Add(G("NO2"));
    // Both oxygens are absorbed, so the first neighbour is what the nitro group is attached to.
    // The null case covers a nitrogen with nothing left beside it.
    const PerceivedAtom* first = deg > 0 ? &At(Neighbour(a, 0)) : nullptr;
    if (first && Code(*first, "CB")) Add(G("ArNO2"));
    else if (first && Code(*first, "C ")) Add(G("RNO2"));
    else Add(G("?NO2"));
  }
  // 4.27, 4.28
  if (deg == 1) TerminalAtomRules(a, s);
  // The two methods read neighbour slots 0, or 0 and 1, without checking, so the degree tests here
  // are their precondition.
  if (deg == 2) TwoNeighbourRules(a, s);
}

// Handles atoms with one neighbour. Together with the element, the number of hydrogens identifies
// the end group: one on oxygen is a hydroxyl, three on carbon a methyl. The code and degree of the
// single neighbour then choose the variant.
void ExtendedCounter::TerminalAtomRules(int a, const NeighbourStats& s) {
  const PerceivedAtom& A = At(a);
  const PerceivedAtom& N1 = At(Neighbour(a, 0));
  const int d1 = Degree(Neighbour(a, 0));
  const bool singleBond = BondType(a, 0) == 1;
  if (Code(A, "CN")) {
    Add(G("CN"));
    // Comes in addition to the chain below, where a sulfur neighbour ends in the last branch; a
    // thiocyanate therefore gets SCN, CN and ?CN.
    if (Code(N1, "S ")) Add(G("SCN"));
    if (Code(N1, "CB")) Add(G("ArCN"));
    else if (Code(N1, "C ")) Add(G("RCN"));
    else Add(G("?CN"));
  }
  // Terminal halogens by what they are bonded to: saturated, aromatic, carbonyl, double-
  // and triple-bonded carbon.
  const auto halogen = [&](int any, int r, int ar, int co, int cd, int ct, int other) {
    Add(any);
    if (Code(N1, "C ")) Add(r);
    else if (Code(N1, "CB")) Add(ar);
    else if (Code(N1, "CO")) Add(co);
    else if (Code(N1, "CD")) Add(cd);
    else if (Code(N1, "CT")) Add(ct);
    else Add(other);
  };
  switch (A.hydrogens) {
    case 1:
      if (Element(A, "P")) Add(G("PH2"));
      if (Element(A, "O") && singleBond) {
        Add(G("OH"));
        if (Code(N1, "CO")) {
          Add(G("CO2H"));
        } else if (Code(N1, "CB")) {
          Add(G("ArOH"));
        } else if (Code(N1, "C ")) {
          Add(G("ROH"));
          // The carbon's degree includes the oxygen: ethanol has 2 and is primary, tert-butanol
          // has 4. Methanol has 1 and gets only OH and ROH.
          if (d1 == 2) Add(G("pOH"));
          if (d1 == 3) Add(G("sOH"));
          if (d1 == 4) Add(G("tOH"));
        } else if (Code(N1, "NI")) {
          Add(G("=NOH"));
        } else {
          Add(G("?OH"));
        }
      } else if (Code(A, "S ") && singleBond) {
        Add(G("SH"));
      } else if (Code(A, "CO") && singleBond) {
        Add(G("CHO"));
        if (Code(N1, "CB")) {
          Add(G("ArCHO"));
        } else if (Code(N1, "C ")) {
          Add(G("RCHO"));
          if (d1 == 2) Add(G("CH2CHO"));
        } else {
          Add(G("?CHO"));
        }
        if (s.nN2 > 0) Add(G("NH-CHO"));
      }
      break;
    case 3:
      if (IsCarbon(A)) {
        Add(G("CH3"));
        if (s.nCO > 0) Add(G("CO-CH3"));
        if (s.nCB > 0) Add(G("ArCH3"));
        if (s.nC > 0) Add(G("CCH3"));
        if (s.nO > 0) Add(G("OCH3"));
      }
      if (Element(A, "Si")) Add(G("SiH3"));
      break;
    case 2:
      if (Element(A, "P")) Add(G("PH2"));
      if (Code(A, "CD")) Add(G("C=CH2"));
      if (Element(A, "N")) {
        Add(G("NH2"));
        if (Code(N1, "C ")) Add(G("RNH2"));
        else if (Code(N1, "CB")) Add(G("ArNH2"));
        else Add(G("?NH2"));
      }
      break;
    case 0:
      // The plain fluorine counter is not touched here, because MoleculeRules sets it from the
      // formula.
      if (Element(A, "F")) {
        if (Code(N1, "CB")) Add(G("ArF"));
        else if (Code(N1, "C ")) Add(G("RF"));
        else if (Code(N1, "CO")) Add(G("COF"));
      }
      if (Element(A, "Cl"))
        halogen(G("Cl"), G("RCl"), G("ArCl"), G("COCl"), G("C=CCl"), G("C#CCl"), G("?Cl"));
      if (Element(A, "Br"))
        halogen(G("Br"), G("RBr"), G("ArBr"), G("COBr"), G("C=CBr"), G("C#CBr"), G("?Br"));
      if (Element(A, "I")) {
        halogen(G("I"), G("RI"), G("ArI"), G("COI"), G("C=CI"), G("C#CI"), G("?I"));
        if (s.nC2 > 0) Add(G("CH2I"));
      }
      break;
    default: break;
  }
}

// Called from TwoNeighbourRules, so the carbon has exactly two neighbours besides its absorbed
// oxygen. The first tests are independent and note partial features. The chain at the end names
// the pair of neighbours as a whole and stops at the first match.
void ExtendedCounter::CarbonylRules(int a, const NeighbourStats& s) {
  const bool hasN = NeighbourWithCode(a, "N ") >= 0, hasO = NeighbourWithCode(a, "O ") >= 0;
  if (hasN) Add(G("amide"));
  if (s.nN1 > 0) {
    Add(G("CONH2"));
    if (s.nC > 0) Add(G("RCONH2"));
    else if (s.nCB > 0) Add(G("ArCONH2"));
  }
  if (s.nN2 > 0) {
    Add(G("CONH"));
    if (s.nC1 > 0) Add(G("NH-CO-CH3"));
    if (s.nC > 0) Add(G("RCONH"));
    else if (s.nCB > 0) Add(G("ArCONH"));
  }
  // Both places are taken by nitrogen and oxygen, which makes it a carbamate.
  if (hasN && hasO) {
    Add(G("NC=OO"));
    Add(G("N-C=O-O"));
  }
  if (s.nCB > 0) {
    Add(G("ArCO"));
    Add(G("Ar-CO"));
    if (s.nC2 > 0) Add(G("Ar-CO-CH2"));
    if (s.nC1 > 0) Add(G("Ar-COCH3"));
  }
  if (s.nC2 > 0) Add(G("CO-CH2"));
  // nOR excludes acids, whose oxygen has degree 1. Methyl acetate gets C=OO, CO-O and CH3CO-O
  // here, acetic acid only the CO-O/OH group below.
  if (s.nOR > 0) {
    Add(G("C=OO"));
    Add(G("CO-O"));
    if (s.nC1 == 1) Add(G("CH3CO-O"));
  }
  if (s.nO > 0) Add(G("CO-O/OH"));
  // The neighbour of the pair test that has `code` (the atom is of degree 2).
  const auto partner = [&](const char* code) {
    // Valid only after the pair test has found the code: if the first neighbour does not have it,
    // the second is returned unchecked.
    return Code(At(Neighbour(a, 0)), code) ? Neighbour(a, 0) : Neighbour(a, 1);
  };
  // Acetic acid matches with a carbon and an oxygen both of degree 1 and gets CH3C=OO as well as
  // RCO2H.
  if (Pair(a, "C ", "O ")) {
    if (Degree(partner("C ")) == 1) Add(G("CH3C=OO"));
    if (Degree(partner("O ")) == 1) Add(G("RCO2H"));
  } else if (s.nC == 2) {
    Add(G("RCOR"));
    Add(G("C-C=O-C"));
  } else if (s.nCB > 0 && s.nC > 0) {
    Add(G("ArCOR"));
  } else if (s.nCB == 2) {
    Add(G("ArCOAr"));
  } else if (Pair(a, "C ", "CD") || Pair(a, "CD", "CD")) {
    Add(G("CC=OC="));
  } else if (Pair(a, "CB", "O ")) {
    Add(G("ArCOO"));
    if (Degree(partner("O ")) == 1) Add(G("ArCO2H"));
  } else if (Pair(a, "N ", "C ")) {
    Add(G("RAmide"));
    if (Degree(partner("C ")) == 1 && Degree(partner("N ")) > 1) Add(G("CH3CON"));
  } else if (Pair(a, "N ", "CB")) {
    Add(G("ArAmide"));
  } else if (Pair(a, "CB", "Cl") || Pair(a, "CB", "Br") || Pair(a, "CB", "I ")) {
    Add(G("ARC=OX"));
  } else if (Pair(a, "C ", "Cl") || Pair(a, "C ", "Br") || Pair(a, "C ", "I ")) {
    Add(G("RC=OX"));
  }
}

// Called from TwoNeighbourRules for an oxygen with two neighbours. As in CarbonylRules,
// independent features come first and one exclusive chain last.
void ExtendedCounter::EtherRules(int a, const NeighbourStats& s) {
  Add(G("ether"));
  Add(G("-O-"));
  if (s.nC2 == 2) Add(G("CH2-O-CH2"));
  if (s.nC4 > 0 && s.nC2 > 0) Add(G("C-O-CH2"));
  if (s.nC3 > 0 && s.nC2 > 0) Add(G("CH-O-CH2"));
  // The chain end is the methyl, and since only one more neighbour exists, the inner tests decide
  // between an aryl ether and a methyl ester.
  if (s.nC1 == 1) {
    if (s.nCB > 0) Add(G("ArOCH3"));
    else if (s.nCO > 0) Add(G("CO-OCH3"));
  }
  if (Code(At(Neighbour(a, 0)), "CB")) {
    Add(G("ArO"));
    Add(G("Ar-O"));
  }
  if (s.nC2 > 0) {
    Add(G("O-CH2"));
    if (s.nC1 > 0) Add(G("CH2-O-CH3"));
    if (s.nCB > 0) Add(G("ArO-CH2"));
  }
  const auto partner = [&](const char* code) {
    return Code(At(Neighbour(a, 0)), code) ? Neighbour(a, 0) : Neighbour(a, 1);
  };
  // Phosphorus and carbonyl partners are tested before the plain ethers, so an ester oxygen is not
  // reported as an ether in this chain. In ethyl acetate the alcohol carbon has degree 2, which
  // adds CO-O-CH2.
  if (Pair(a, "P ", "C ")) {
    Add(G("P-O-R"));
  } else if (Pair(a, "P ", "CB")) {
    Add(G("P-O-Ar"));
  } else if (Pair(a, "CO", "C ")) {
    Add(G("RC=OOR"));
    Add(G("R-CO2-R"));
    // A carbonyl carbon of degree 1 has only this oxygen beside it, which makes the group a
    // formate.
    if (Degree(partner("CO")) == 1) Add(G("O=CHOR"));
    else if (Degree(partner("C ")) == 2) Add(G("CO-O-CH2"));
  } else if (Pair(a, "CO", "CB")) {
    Add(G("RC=OOR"));
    Add(G("Ar-CO2-R"));
    if (Degree(partner("CO")) == 1) Add(G("O=CHOAr"));
  } else if (Pair(a, "CO", "CO")) {
    Add(G("O=COC=O"));
  } else if (s.nC == 2) {
    Add(G("ROR"));
    Add(G("R-O-R"));
  } else if (s.nCB == 2) {
    Add(G("ArOAr"));
    Add(G("Ar-O-Ar"));
  } else if (s.nCB > 0 && s.nC > 0) {
    Add(G("ArOR"));
    Add(G("Ar-O-R"));
  } else if (Pair(a, "CD", "C ")) {
    Add(G("C-O-Cd"));
  }
}

// Handles atoms with exactly two neighbours and passes carbonyl carbons and oxygens on to their
// own methods.
void ExtendedCounter::TwoNeighbourRules(int a, const NeighbourStats& s) {
  const PerceivedAtom& A = At(a);
  const int n1 = Neighbour(a, 0), n2 = Neighbour(a, 1);
  const PerceivedAtom &N1 = At(n1), &N2 = At(n2);
  const int d1 = Degree(n1), d2 = Degree(n2);
  if (Code(A, "SO")) Add(G("S=O"));
  if (Code(A, "C ")) {
    // Requires that neither neighbour is a chain end, so in pentane only the middle carbon adds
    // the group.
    if (Pair(a, "C ", "C ") && d1 > 1 && d2 > 1) Add(G("C3+-alkyl"));
    // The sign tells which of d1 and d2 belongs to the carbon and which to the oxygen; the two
    // branches are mirror images.
    const int orientation = Pair(a, "C ", "O ");
    bool ethoxy = false;
    if (orientation == 1) {
      if (d1 < 3 && d2 == 2) Add(G("C2H5O/CH2CH2O"));
      // Only the carbon side is asked for here. Ethanol therefore gets OCH2CH3 although its
      // oxygen, of degree 1, fails the test above.
      ethoxy = d1 == 1;
    } else if (orientation == -1) {
      if (d1 == 2 && d2 < 3) Add(G("C2H5O/CH2CH2O"));
      ethoxy = d2 == 1;
    }
    if (ethoxy) Add(G("OCH2CH3"));
    if ((Code(N1, "C ") && d1 <= 2) || (Code(N2, "C ") && d2 < 3)) Add(G("C2H5/CH2CH2"));
  }
  // Two double bonds on one carbon make it the centre of a cumulated system; in allene both
  // neighbours are coded CD.
  if (IsCarbon(A) && BondType(a, 0) == 2 && BondType(a, 1) == 2) {
    if (Pair(a, "NI", "NI")) Add(G("N=C=N"));
    if (Pair(a, "O ", "NI")) Add(G("N=C=O"));
    if (Pair(a, "NI", "S ")) Add(G("S=C=O"));
    if (Pair(a, "CD", "CD")) Add(G("C=C=C"));
  }
  if (Element(A, "Si")) Add(G("SiH3"));
  // Needs two neighbours and one hydrogen. An amide nitrogen fits neither named pair, its carbonyl
  // carbon being coded CO, and goes to ?NH?.
  if (Code(A, "N ") && A.hydrogens == 1) {
    if (Pair(a, "CB", "C ")) Add(G("ArNHR"));
    else if (Pair(a, "C ", "C ")) Add(G("R2NH"));
    else Add(G("?NH?"));
  }
  if (Code(A, "S ")) {
    if (s.nCB > 0 && s.nC1 > 0) Add(G("Ar-S-CH3"));
    if (s.nC2 > 0) Add(G("S-CH2"));
    if (s.nCB > 0 && s.nC2 > 0) Add(G("Ar-S-CH2"));
    if (s.nC1 > 0) Add(G("S-CH3_CHAIN"));
    if (s.nC4 > 0) Add(G("S-Ctert"));
    if (s.nC2 > 0) Add(G("S-CH"));
  }
  if (Code(A, "CO")) CarbonylRules(a, s);
  if (Code(A, "O ")) EtherRules(a, s);
}

// Derives groups from what the other passes left behind. The element counters have to be set
// first, because the halogen, nitrogen, oxygen and silicon groups below read them.
void ExtendedCounter::MoleculeRules() {
  static constexpr struct {
    const char* symbol;
    int code;
  } kElementCounts[] = {{"O ", G("O")}, {"N ", G("N")}, {"F ", G("F")}, {"B ", G("B")},
                        {"S ", G("S")}, {"Si", G("Si")}, {"P ", G("P")}};
  // Numbers come from the formula rather than the atom table, which absorbed oxygen, nitrogen,
  // sulfur and phosphorus atoms have left. An element that does not occur keeps its counter at 0.
  for (const auto& [symbol, code] : kElementCounts)
    for (const FormulaEntry& e : formula_)
      if (std::string_view(e.symbol, 2) == symbol) Set(code, e.count);
  Add(G("nocycle"));
  // An absorbed oxygen takes its double bond out of the neighbour list, so AtomRules also clears
  // this flag on the letter of the code; otherwise a ketone would pass as saturated.
  if (unsaturationFree_) Add(G("sat"));
  if (unbranched_) Add(G("nobr"));
  // AR is counted for CB atoms only, so this concerns aromatic carbons in six-membered rings.
  if (!Has(G("AR"))) Add(G("NoAr"));
  if (Has(G("F")) || Has(G("Cl")) || Has(G("Br")) || Has(G("I"))) Add(G("halogen"));
  if (Has(G("F")) || Has(G("I"))) Add(G("F-or-I"));
  if (Has(G("COF")) || Has(G("COCl")) || Has(G("COBr")) || Has(G("COI"))) Add(G("COX"));
  if (Has(G("O-CH2")) || Has(G("OCH3"))) Add(G("OCH2/OCH3"));
  if (Has(G("AsSe+")) || Has(G("BNO+"))) Add(G("AsSeBNO+"));
  const int si = CountOf(G("Si")), nitrogen = CountOf(G("N")), oxygen = CountOf(G("O"));
  if (si == 1) Add(G("Si1"));
  if (si == 2) Add(G("Si2"));
  if (nitrogen == 1) Add(G("N1"));
  if (nitrogen == 2) Add(G("N2"));
  if (nitrogen > 2) Add(G("N3+"));
  // The codes from O1 to O4 must be consecutive: 3 oxygens add O1 + 2.
  if (oxygen >= 1 && oxygen <= 4) Add(G("O1") + oxygen - 1);
  if (oxygen > 4) Add(G("O5+"));
  // Multiple bonds were counted at both of their carbons, hence the division. Butadiene has 4 such
  // ends, so k is 2 and the second code from 1C=#C on is taken.
  const int k = (CountOf(G("C=C_any")) + CountOf(G("C#C"))) / 2;
  if (k >= 1 && k <= 5) Add(G("1C=#C") + k - 1);
  if (k > 5) Add(G("6+C=#C"));
  // Two entries, carbon and hydrogen in either order, make a hydrocarbon. Saturation is judged by
  // the atom codes alone, so cyclohexane gets HCSAT despite its ring.
  if (formula_.size() == 2) {
    const std::string_view first(formula_[0].symbol, 2), second(formula_[1].symbol, 2);
    if ((first == "C " && second == "H ") || (first == "H " && second == "C ")) {
      Add(G("HC"));
      Add(allSaturated_ ? G("HCSAT") : G("HCUNS"));
    }
  }
}

#undef G

}  // namespace

// The array needs no preparation, since all kExtendedGroupCount counters are cleared first. A
// result of -1 does not make them invalid: only the ring-plus-double-bond groups are then absent.
int MatchExtendedGroups(const PerceivedMolecule& molecule, int32_t counters[kExtendedGroupCount]) {
  return ExtendedCounter(molecule, counters).Run();
}

}  // namespace yarbel
