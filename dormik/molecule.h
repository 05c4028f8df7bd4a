#pragma once
// Dormik's molecule: the caller's structure drawing turned into atoms (element, hydrogens,
// charge, radical) and bonds (order, cut flag, per-end neighbour descriptors, smallest
// ring), the element and type tables, the neighbour rules of the cleavage scores and the
// counting helpers. One graph lives for one export call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct StructureRecord;

namespace dormik {

// Element indexes are atomic number minus 1.
inline constexpr int kElementCount = 96;
inline constexpr int kHydrogen = 0, kCarbon = 5, kNitrogen = 6, kOxygen = 7, kFluorine = 8, kSodium = 10,
                     kSilicon = 13, kPhosphorus = 14, kSulfur = 15, kChlorine = 16, kPotassium = 18,
                     kBromine = 34, kIodine = 52;

enum AtomType : int {
  kTypeUnknown = 0, kTypeSite = 1, kTypeAny = 2, kTypeH = 3, kTypeCs = 4, kTypeCd = 5, kTypeCb = 6, kTypeCt = 7,
  kTypeCO = 8, kTypeCN = 9, kTypeO = 10, kTypeCl = 11, kTypeBr = 12, kTypeI = 13, kTypeN = 14, kTypeNO2 = 15,
  kTypeNO = 16, kTypeNd = 17, kTypeNt = 18, kTypeNb = 19, kTypeNC = 20, kTypeS = 21, kTypeSO = 22, kTypeSO2 = 23,
  kTypeP = 24, kTypeSi = 25
};
inline constexpr int kAtomTypeCount = 26;

enum GroupType : int {
  kGroupAny = 0, kGroupH = 1, kGroupCdRR = 2, kGroupCdRH = 3, kGroupCdH2 = 4, kGroupCdRd = 5, kGroupRng3 = 6,
  kGroupRng4 = 7, kGroupN = 8, kGroupNd = 9, kGroupH2 = 10, kGroupRH = 11, kGroupRR = 12
};
inline constexpr int kGroupTypeCount = 13;

inline constexpr int kNoScore = -500;

// The element symbol ("" outside 0..95) and the library's nominal mass of an element.
std::string_view ElementSymbol(int element);
double ElementNominalMass(int element);
// Element index of an exact, case-sensitive symbol; -1 when there is none.
int FindElementSymbol(std::string_view symbol);
// The element indexes sorted by symbol text.
const std::vector<int>& FormulaElementOrder();

// The name of an atom type, or with `group` of a group type; "" for an unknown number.
const char* LookupTypeName(int number, bool group);

struct NeighbourDescriptor {
  int type = 0;
  int group = 0;
  int a = 0;  // counts for the side that keeps the charge
  int b = 0;  // counts for the opposite side
};

// The neighbour rules as loaded, one row per rule entry in search and lookup order (for
// checking the loaded tables against their source).
struct NeighbourRuleRow {
  int rule, centre, slot, type, group, a, b;
};
std::vector<NeighbourRuleRow> LoadedNeighbourRules();

// Whether any neighbour rule has this centre type.
bool IsRuleAtomType(int type);
// Fits the first rule for `type` that matches; reorders the list and fills the increments.
bool MatchNeighbourRule(int type, std::vector<NeighbourDescriptor>& list);

struct BondSegment {
  uint8_t cut = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool SamePosition(const BondSegment& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
  bool operator==(const BondSegment& o) const { return cut == o.cut && SamePosition(o); }
};

struct MolBond;

struct MolAtom {
  int element = kCarbon;
  int type = kTypeUnknown;
  int hydrogens = 0;
  int sodium = 0;
  int potassium = 0;
  int radical = 0;
  int charge = 0;
  bool labelled = false;
  int32_t x = 0, y = 0;
  std::vector<std::pair<int32_t, int32_t>> extraPositions;  // folded hydrogen atoms
  std::vector<MolBond*> bonds;
  bool bridging = false;
  int index = 0;  // position in the graph's atom list once built

  bool SetLabel(std::string_view text);
  int NominalMass() const;
  int ValenceSum() const;
  bool RemoveBond(const MolBond* bond);
  int CountBondsOfOrder(int order) const;
};

struct BondEnd {
  MolAtom* atom = nullptr;
  std::vector<NeighbourDescriptor> descriptors;
};

struct MolBond {
  int order = 1;  // 1 single, 2 double, 3 triple, 4 aromatic
  bool cut = false;
  BondEnd end[2];
  std::vector<MolAtom*> ring;  // smallest ring through the bond, empty when none
  int index = 0;

  MolAtom* atom(int i) const { return end[i].atom; }
  MolAtom* Other(const MolAtom* a) const { return end[0].atom == a ? end[1].atom : end[0].atom; }
  int RingSize() const { return static_cast<int>(ring.size()); }
  bool Joins(int e1, int e2) const {
    return (end[0].atom->element == e1 && end[1].atom->element == e2) ||
           (end[0].atom->element == e2 && end[1].atom->element == e1);
  }
  BondSegment GetSegment() const {
    return BondSegment{static_cast<uint8_t>(cut ? 1 : 0), end[0].atom->x, end[0].atom->y, end[1].atom->x, end[1].atom->y};
  }
};

using AtomList = std::vector<MolAtom*>;
using BondList = std::vector<MolBond*>;

bool IsDoubleOrAromaticBond(const MolBond& b);
bool IsSiliconMethylBond(const MolBond& b);

class MoleculeGraph {
 public:
  MoleculeGraph() = default;
  MoleculeGraph(const MoleculeGraph&) = delete;
  MoleculeGraph& operator=(const MoleculeGraph&) = delete;

  std::vector<std::unique_ptr<MolAtom>> atoms;
  std::vector<std::unique_ptr<MolBond>> bonds;
  MolBond* doubleBondFrom = nullptr;
  MolBond* doubleBondTo = nullptr;
  int offset = 0;  // ionisation mass offset: 0, 1, 23 or 39
  // Every atom of the drawing carries its element and hydrogens: the build got past the
  // labels. A graph refused before that point has atoms of unknown element taken as
  // carbon and no hydrogens, so its formula and masses mean nothing.
  bool atomsComplete = false;

  // Builds the graph from a drawing; false when it is incomplete or unusable (what was
  // built stays).
  bool Build(const StructureRecord& record, int ionisationOffset);
  MolAtom* FindAtomAt(int32_t x, int32_t y) const;
  MolAtom* FindOrAddAtom(int32_t x, int32_t y);
  void FoldHydrogens();
  int CountComponents() const;
  void FillStructureInfo(int32_t counts[18]) const;
  AtomList AtomRefs() const;
  BondList BondRefs() const;
  bool IsomerActive() const { return doubleBondFrom != nullptr && doubleBondTo != nullptr; }
  bool SoftIonisation() const { return offset >= 1; }

  // Perception: rings, atom types, descriptor lists of the single bonds.
  void Perceive();
  // Cleavage scores for the fragment on end 1 and on end 2, with the isomer rule.
  std::pair<int, int> BondScores(const MolBond& b) const;
  int GammaShiftScore(const MolBond& acceptor) const;

 private:
  void Renumber();
};

// Atoms reachable from `start` over uncut bonds, depth first, `start` first.
void CollectConnectedAtoms(MolAtom* start, AtomList& out);
int SumNominalMass(const AtomList& atoms);
int CountAtomsOfElement(const AtomList& atoms, int element);
int CountOtherElements(const AtomList& atoms, const std::vector<int>& elements);
bool IsElectronCountEven(int offset, const AtomList& atoms);
bool HasHeteroAtom(const AtomList& atoms);
int TotalHydrogens(const AtomList& atoms);
// Every bond of the listed atoms once, in first-seen order.
void CollectIncidentBonds(const AtomList& atoms, BondList& out);

// Perception services used by the passes.
bool IsConjugatedMultiple(const MolBond& b);
std::pair<int, int> CleavageScores(const MolBond& b);
MolBond* FindGammaAcceptor(const MolBond& b, const MolAtom* fragmentSide);
int HydrogenLossScore(const MolAtom& atom);
int MaxHydrogenLossScore(const AtomList& atoms);

}  // namespace dormik
