/*
 * Estimates a retention index by splitting a molecule into known atom groups and adding one
 * increment per group. EstimateRetentionIndex drives the work: it fills the connection table,
 * perceives rings, judges reliability, types the atoms, then lets CountGroups assign every atom to
 * exactly one row of kGroups. The row number is the shared key: it indexes the group table and the
 * counts, and the compound classes name their groups by row ranges. The class that fits the counts
 * supplies the interval and the name reported with the sum. The step order matters, because typing
 * removes atoms that the reliability check has to see and group matching needs both type codes and
 * ring sizes.
 */
#include "kolbet/estimation.h"

#include <algorithm>
#include <cmath>

#include "kolbet/ctable.h"
#include "kolbet/molecule_input.h"

namespace kolbet {
namespace {

// One atom of a group. All five fields are compared for equality, so a 0 is a demand and not a
// wildcard.
struct PatternAtom {
  const char* type;  // 3 characters
  // Counted in the typed table: a ketone carbon has 2, because its oxygen has been absorbed into
  // the code "CO ".
  int neighbours;
  int hydrogens;
  // 1 for an atom in a ring of whatever size, 0 for one in no ring.
  int ring;
  // The value AttachmentClass gives the atom: 4 on an aromatic "CB " carbon, 1 to 3 for a chlorine
  // or OH on a saturated carbon, otherwise 0.
  int attachment;
};

// A group is rooted at atoms[0]: the second and third atoms must both be neighbours of the first,
// so a three-atom row lists its middle atom first.
struct RetentionGroup {
  // 1 to 3. Entries of atoms beyond it have a null type and must not be passed to Matches.
  int size;
  PatternAtom atoms[3];
  // Added once per occurrence; it can be negative, as for -F.
  double increment;
};

// Rows in matching order: larger functional groups first, so that their atoms are taken
// before the single-atom rows see them.
constexpr RetentionGroup kGroups[kGroupRows] = {
    {3, {{"NA ", 2, 0, 0, 0}, {"NA ", 2, 0, 0, 0}, {"N  ", 2, 1, 0, 0}}, 0.0},       // -N=N-NH-
    {3, {{"CD ", 3, 0, 1, 0}, {"NI ", 2, 0, 1, 0}, {"N  ", 2, 1, 1, 0}}, 564.3},     // -Nr=CrR-NrH-
    {2, {{"CO ", 2, 0, 0, 0}, {"O  ", 1, 1, 0, 0}}, 466.4},                          // -CO-OH
    {2, {{"CO ", 2, 0, 0, 0}, {"O  ", 2, 0, 0, 0}}, 266.7},                          // -CO-O-
    {2, {{"CO ", 2, 0, 1, 0}, {"O  ", 2, 0, 1, 0}}, 465.3},                          // -CrO-Or-
    {2, {{"CO ", 2, 0, 0, 0}, {"N  ", 1, 2, 0, 0}}, 519.4},                          // -CO-NH2
    {2, {{"CO ", 2, 0, 0, 0}, {"N  ", 2, 1, 0, 0}}, 499.6},                          // -CO-NH-
    {2, {{"CO ", 2, 0, 1, 0}, {"N  ", 2, 1, 1, 0}}, 403.1},                          // -CrO-NrH-
    {2, {{"CO ", 2, 0, 0, 0}, {"N  ", 3, 0, 0, 0}}, 289.7},                          // -CO-N<
    {2, {{"CO ", 2, 0, 1, 0}, {"N  ", 3, 0, 1, 0}}, 450.5},                          // -CrO-Nr<
    {2, {{"NO ", 1, 0, 0, 0}, {"N  ", 3, 0, 0, 0}}, 458.5},                          // >N-NO
    {2, {{"NO ", 1, 0, 0, 0}, {"N  ", 3, 0, 1, 0}}, 567.4},                          // >Nr-NO
    {2, {{"NI ", 2, 0, 1, 0}, {"N  ", 2, 1, 1, 0}}, 498.0},                          // =Nr-NrH-
    {2, {{"NA ", 2, 0, 0, 0}, {"NA ", 2, 0, 0, 0}}, 169.7},                          // -N=N-
    {2, {{"N  ", 3, 0, 0, 0}, {"O  ", 1, 1, 0, 0}}, 0.0},                            // >N-OH
    {2, {{"O  ", 2, 0, 0, 0}, {"O  ", 1, 1, 0, 0}}, 370.6},                          // -O-OH
    {2, {{"P  ", 4, 0, 0, 0}, {"O  ", 1, 0, 0, 0}}, 0.0},                            // >(P=O)-
    {1, {{"No ", 1, 0, 0, 0}}, 392.3},                                               // -NO2
    {1, {{"So ", 2, 0, 0, 0}}, 506.7},                                               // -SO2-
    {1, {{"CO ", 1, 1, 0, 0}}, 298.4},                                               // -HCO
    {1, {{"CO ", 2, 0, 0, 0}}, 235.4},                                               // >CO
    {1, {{"CO ", 2, 0, 1, 0}}, 291.2},                                               // >CrO
    {1, {{"CS ", 2, 0, 0, 0}}, 485.5},                                               // >CS
    {1, {{"CS ", 2, 0, 1, 0}}, 428.3},                                               // >CrS
    {1, {{"CN ", 1, 0, 0, 0}}, 355.3},                                               // -CN
    {1, {{"CN ", 1, 0, 0, 4}}, 274.6},                                               // p-CN
    {1, {{"NO ", 1, 0, 0, 0}}, 124.4},                                               // -NO
    {1, {{"SO ", 2, 0, 0, 0}}, 471.4},                                               // >SO
    {1, {{"C  ", 1, 3, 0, 0}}, 110.0},                                               // -CH3
    {1, {{"C  ", 2, 2, 0, 0}}, 99.4},                                                // >CH2
    {1, {{"C  ", 2, 2, 1, 0}}, 119.9},                                               // >CrH2
    {1, {{"C  ", 3, 1, 0, 0}}, 24.7},                                                // >CH-
    {1, {{"C  ", 3, 1, 1, 0}}, 71.0},                                                // >CrH-
    {1, {{"C  ", 4, 0, 0, 0}}, -6.3},                                                // >C<
    {1, {{"C  ", 4, 0, 1, 0}}, 34.5},                                                // >Cr<
    {1, {{"CD ", 1, 2, 0, 0}}, 96.1},                                                // =CH2
    {1, {{"CD ", 2, 1, 0, 0}}, 103.4},                                               // =CH-
    {1, {{"CD ", 2, 1, 1, 0}}, 111.0},                                               // =CrH-
    {1, {{"CD ", 3, 0, 0, 0}}, 69.9},                                                // =C<
    {1, {{"CD ", 3, 0, 1, 0}}, 90.5},                                                // =Cr<
    {1, {{"CB ", 2, 1, 1, 0}}, 113.4},                                               // aaCH
    {1, {{"CB ", 3, 0, 1, 0}}, 116.6},                                               // aaC-
    {1, {{"CF ", 3, 0, 1, 0}}, 162.1},                                               // aaaC
    {1, {{"CT ", 1, 1, 0, 0}}, 99.1},                                                // tCH
    {1, {{"CT ", 2, 0, 0, 0}}, 108.1},                                               // tC-
    {1, {{"F  ", 1, 0, 0, 0}}, -16.5},                                               // -F
    {1, {{"F  ", 1, 0, 0, 4}}, -28.3},                                               // p-F
    {1, {{"Cl ", 1, 0, 0, 0}}, 186.8},                                               // -Cl
    {1, {{"Cl ", 1, 0, 0, 1}}, 235.8},                                               // 1-Cl
    {1, {{"Cl ", 1, 0, 0, 2}}, 215.4},                                               // 2-Cl
    {1, {{"Cl ", 1, 0, 0, 3}}, 167.9},                                               // 3-Cl
    {1, {{"Cl ", 1, 0, 0, 4}}, 176.7},                                               // p-Cl
    {1, {{"Br ", 1, 0, 0, 0}}, 306.8},                                               // -Br
    {1, {{"Br ", 1, 0, 0, 4}}, 316.5},                                               // p-Br
    {1, {{"I  ", 1, 0, 0, 0}}, 424.9},                                               // -I
    {1, {{"I  ", 1, 0, 0, 4}}, 400.9},                                               // p-I
    {1, {{"O  ", 1, 1, 0, 0}}, 150.2},                                               // -OH
    {1, {{"O  ", 1, 1, 0, 1}}, 253.3},                                               // 1-OH
    {1, {{"O  ", 1, 1, 0, 2}}, 237.0},                                               // 2-OH
    {1, {{"O  ", 1, 1, 0, 3}}, 186.8},                                               // 3-OH
    {1, {{"O  ", 1, 1, 0, 4}}, 217.4},                                               // p-OH
    {1, {{"O  ", 2, 0, 0, 0}}, 75.9},                                                // -O-
    {1, {{"O  ", 2, 0, 1, 0}}, 108.9},                                               // -Or-
    {1, {{"N  ", 1, 2, 0, 0}}, 253.6},                                               // -NH2
    {1, {{"N  ", 1, 2, 0, 4}}, 308.5},                                               // p-NH2
    {1, {{"N  ", 2, 1, 0, 0}}, 198.5},                                               // >NH
    {1, {{"N  ", 2, 1, 1, 0}}, 265.6},                                               // >NrH
    {1, {{"N  ", 3, 0, 0, 0}}, 38.6},                                                // >N-
    {1, {{"N  ", 3, 0, 1, 0}}, 123.0},                                               // >Nr-
    {1, {{"NI ", 2, 0, 0, 0}}, 211.8},                                               // =N-
    {1, {{"NI ", 2, 0, 1, 0}}, 148.9},                                               // =Nr-
    {1, {{"NB ", 2, 0, 1, 0}}, 107.2},                                               // aaN
    {1, {{"NI ", 1, 1, 0, 0}}, -11.5},                                               // =NH
    {1, {{"S  ", 1, 1, 0, 0}}, 314.2},                                               // -SH
    {1, {{"S  ", 1, 1, 0, 4}}, 316.0},                                               // p-SH
    {1, {{"S  ", 2, 0, 0, 0}}, 250.8},                                               // -S-
    {1, {{"S  ", 2, 0, 1, 0}}, 261.0},                                               // -Sr-
    {1, {{"P  ", 1, 2, 0, 0}}, 0.0},                                                 // -PH2
    {1, {{"P  ", 2, 1, 0, 0}}, 0.0},                                                 // >PH
    {1, {{"P  ", 3, 0, 0, 0}}, 116.1},                                               // >P-
    {1, {{"Si ", 3, 1, 0, 0}}, 43.1},                                                // >SiH-
    {1, {{"Si ", 4, 0, 0, 0}}, -111.2},                                              // >Si<
    {1, {{"Si ", 4, 0, 1, 0}}, -122.2},                                              // >Sir<
    {1, {{"Sn ", 4, 0, 0, 0}}, 0.0},                                                 // >Sn<
    {1, {{"Se ", 2, 0, 0, 0}}, 0.0},                                                 // -Se-
    {1, {{"B  ", 3, 0, 0, 0}}, 0.0},                                                 // >B-
};

// A class is described by rows of kGroups, both ends of a range included. Inserting or moving a
// group row therefore means renumbering these ranges and the ones written out in Qualifies.
struct CompoundClass {
  const char* name;
  double interval;
  bool anyOtherGroups;  // rows 28-44 may appear (otherwise only the hydrocarbon rows)
  std::initializer_list<std::pair<int, int>> required;  // row ranges of which one is present
};

// Rows 28-39 and 43-44 are the saturated, olefinic and acetylenic carbons, 40-42 the aromatic
// ones; every class allows the former, all but the hydrocarbons the latter.
const CompoundClass kClasses[] = {
    {"Hydrocarbons", 38.7, false, {}},
    {"Aromatic Hydrocarbons", 55.0, false, {{40, 42}}},
    {"Alcohols", 40.8, true, {{56, 59}}},
    {"Phenols", 69.7, true, {{60, 60}}},
    {"Aldehydes", 45.3, true, {{19, 19}}},
    {"Ketones", 57.0, true, {{20, 21}}},
    {"Esters", 46.5, true, {{3, 4}}},
    {"Ethers", 67.8, true, {{61, 62}}},
    {"Carboxylic acids", 50.9, true, {{2, 2}}},
    {"Nitrogen-containing", 82.5, true, {{0, 1}, {5, 14}, {17, 17}, {24, 25}, {63, 72}}},
    {"Sulfur-containing", 45.8, true, {{18, 18}, {22, 23}, {27, 27}, {73, 76}}},
    {"Florine-containing", 34.0, true, {{45, 46}}},
    {"Chlorine-containing", 71.6, true, {{47, 51}}},
    {"Bromine-containing", 61.7, true, {{52, 53}}},
    {"Iodine-containing", 45.0, true, {{54, 55}}},
};
// Reported when no class qualifies, as for 2-chloroethanol: its chlorine row rules out the
// alcohols and its OH row rules out the chlorine compounds. The interval 88.5 is wider than that
// of every class.
constexpr const char* kDiverseName = "Diverse functional groups";
constexpr double kDiverseInterval = 88.5;
constexpr const char* kLowReliabilityName = "Low reliability";
// Subtracted from the sum of increments; the interval below then replaces that of a class.
constexpr double kLowReliabilityShift = 123.0;
constexpr double kLowReliabilityInterval = 174.0;

// A class qualifies when every row present is either required or allowed, and at least one
// required row is present if the class names any. One foreign functional group is enough to
// disqualify it.
bool Qualifies(const CompoundClass& c, const std::array<uint8_t, kGroupRows>& counts) {
  const auto allowed = [&c](int row) {
    if (row >= 28 && row <= 39) return true;
    if (row >= 43 && row <= 44) return true;
    if (row >= 40 && row <= 42) return c.anyOtherGroups;
    return false;
  };
  // An empty list asks for nothing, so plain hydrocarbons qualify on the allowed rows alone.
  bool requiredPresent = c.required.size() == 0;
  for (int row = 0; row < kGroupRows; ++row) {
    if (counts[static_cast<size_t>(row)] == 0) continue;
    bool required = false;
    for (const auto& [from, to] : c.required) required = required || (row >= from && row <= to);
    // The required test comes before the allowed one: aromatic hydrocarbons have anyOtherGroups
    // false, so rows 40-42 pass for them only because they are required.
    if (required) requiredPresent = true;
    else if (!allowed(row)) return false;
  }
  return requiredPresent;
}

// Tells apart substituents whose increment depends on the carbon they sit on. Only the first
// neighbour is examined, which is enough because the rows with a nonzero attachment all describe
// atoms with a single neighbour.
int AttachmentClass(const ConnectionTable& t, const TableAtom& x) {
  const std::string code = x.type.substr(0, 2);
  if (x.neighbours.empty()) return 0;
  const TableAtom& y = t.atoms[static_cast<size_t>(x.neighbours[0])];
  const std::string yCode = y.type.substr(0, 2);
  if (code == "Cl" || (code == "O " && x.hydrogens == 1)) {
    if (yCode == "CB") return 4;
    // The hydrogens left on the saturated carbon give its degree: CH3 or CH2 gives 1, CH gives 2,
    // none gives 3. The OH of ethanol sits on a CH2, so it gets 1 and matches the 253.3 row, not
    // the plain -OH row.
    if (yCode == "C ") return (y.hydrogens == 2 || y.hydrogens == 3) ? 1 : y.hydrogens == 1 ? 2 : 3;
    return 0;
  }
  // These groups have only an aromatic variant, so a saturated carbon gives 0 here, unlike for
  // chlorine and OH.
  if (code == "CN" || code == "NO" || code == "F " || code == "I " || code == "Br" ||
      (code == "N " && x.hydrogens == 2) || (code == "S " && x.hydrogens == 1))
    return yCode == "CB" ? 4 : 0;
  return 0;
}

// The type comparison covers the padding blanks, so codes in the table must keep their three
// characters.
bool Matches(const ConnectionTable& t, int a, const std::vector<int>& attachment, const PatternAtom& p) {
  const TableAtom& atom = t.atoms[static_cast<size_t>(a)];
  return atom.type == p.type && static_cast<int>(atom.neighbours.size()) == p.neighbours &&
         atom.hydrogens == p.hydrogens && (atom.ringSize != 0 ? 1 : 0) == p.ring &&
         attachment[static_cast<size_t>(a)] == p.attachment;
}

// Expects the table with rings perceived but not yet typed, so that atoms absorbed later still
// count in the total. The table must not be empty, since its size is a divisor.
bool IsLowReliability(const ConnectionTable& rings) {
  const int n = static_cast<int>(rings.atoms.size());
  const auto share = [&](const char* symbol) {
    const auto c = std::count_if(rings.atoms.begin(), rings.atoms.end(), [&](const TableAtom& a) { return a.symbol == symbol; });
    // Strictly more than a fifth: tetramethylsilane, with 1 silicon in 5 atoms, stays below the
    // limit, while trimethylsilane with 1 in 4 exceeds it.
    return static_cast<float>(c) / static_cast<float>(n) > 0.2f;
  };
  if (share("Si") || share("F")) return true;
  if (rings.ringSystemCount == 0) return false;
  int largest = 0;
  for (const TableAtom& a : rings.atoms) largest = std::max(largest, a.ringSize);
  // A rough number of rings the atoms would fill if each ring size were packed separately, rounded
  // up per size. Many more simple cycles than that means a heavily fused or bridged skeleton.
  double expected = 0;
  for (int s = 3; s <= largest; ++s) {
    const auto c = std::count_if(rings.atoms.begin(), rings.atoms.end(), [s](const TableAtom& a) { return a.ringSize == s; });
    if (c > 0) expected += std::ceil(static_cast<double>(c) / s);
  }
  // Naphthalene has 10 atoms in six-membered rings, so 2 are expected; its 3 cycles (two rings and
  // the perimeter) give 1.5 and pass. Four linearly fused benzene rings have 18 atoms and 10
  // cycles: 10 / 3 is about 3.3, which is low reliability.
  return expected > 0 && rings.ringCount / expected >= 2.5;
}

bool AcceptedElements(const ConnectionTable& t) {
  static const char* const kAccepted[] = {"H", "C", "N", "O", "F", "Si", "P", "S", "Cl", "Br", "I"};
  // Also catches symbols outside the element table, for which FillTable succeeds but leaves the
  // carbon count at 0.
  if (t.carbonCount < 2) return false;
  for (const TableAtom& a : t.atoms)
    if (std::none_of(std::begin(kAccepted), std::end(kAccepted), [&a](const char* s) { return a.symbol == s; })) return false;
  return true;
}

}  // namespace

// Greedy assignment: rows are tried in table order and an atom once taken is not reconsidered, so
// the order of kGroups decides the result. Returns false if an atom is left over; the counts then
// cover only part of the molecule.
bool CountGroups(const ConnectionTable& t, std::array<uint8_t, kGroupRows>& counts, int* unassigned) {
  counts.fill(0);
  const size_t n = t.atoms.size();
  std::vector<int> attachment(n);
  // Computed once for all atoms, since it depends on the types and bonds alone and not on what has
  // been assigned.
  for (size_t a = 0; a < n; ++a) attachment[a] = AttachmentClass(t, t.atoms[a]);
  std::vector<bool> assigned(n, false);
  size_t left = n;
  const auto take = [&](int row, std::initializer_list<int> atoms) {
    // The count is 8 bits wide. PerceiveRings refuses 250 atoms or more, so it cannot wrap for
    // tables that come through EstimateRetentionIndex.
    ++counts[static_cast<size_t>(row)];
    for (int a : atoms) assigned[static_cast<size_t>(a)] = true;
    left -= atoms.size();
  };
  for (int row = 0; row < kGroupRows && left > 0; ++row) {
    const RetentionGroup& g = kGroups[row];
    for (size_t a = 0; a < n; ++a) {
      if (assigned[a] || !Matches(t, static_cast<int>(a), attachment, g.atoms[0])) continue;
      const auto& nb = t.atoms[a].neighbours;
      if (g.size == 1) {
        take(row, {static_cast<int>(a)});
        continue;
      }
      for (size_t i = 0; i < nb.size(); ++i) {
        // Nothing is marked until the whole group is found, so a partial match leaves its atoms
        // free for later rows.
        if (assigned[static_cast<size_t>(nb[i])] || !Matches(t, nb[i], attachment, g.atoms[1])) continue;
        if (g.size == 2) {
          take(row, {static_cast<int>(a), nb[i]});
          // Atom a is now taken; going on to its other neighbours would count it in a second
          // group.
          break;
        }
        int third = -1;
        // The third atom is sought among the neighbours of the first, and k != i keeps one atom
        // from filling both places.
        for (size_t k = 0; k < nb.size() && third < 0; ++k)
          if (k != i && !assigned[static_cast<size_t>(nb[k])] && Matches(t, nb[k], attachment, g.atoms[2])) third = nb[k];
        if (third >= 0) {
          take(row, {static_cast<int>(a), nb[i], third});
          break;
        }
      }
    }
  }
  // Reports the 0-based index of the first atom no row matched; on success the caller's variable
  // is left as it was.
  if (left != 0 && unassigned != nullptr)
    *unassigned = static_cast<int>(std::find(assigned.begin(), assigned.end(), false) - assigned.begin());
  return left == 0;
}

// Returns false, with result untouched, when a step refuses the molecule. Ethanol gives 110.0 +
// 99.4 + 253.3 = 462.7 and, as an alcohol, the interval 40.8.
bool EstimateRetentionIndex(const InputMolecule& mol, Estimate& result) {
  ConnectionTable table;
  if (!FillTable(mol, table) || !IsConnected(table) || !AcceptedElements(table)) return false;
  ConnectionTable rings = table;
  if (!PerceiveRings(rings)) return false;
  // Has to run before TypeAtoms, which absorbs terminal atoms and would change the element shares.
  const bool lowReliability = IsLowReliability(rings);
  ConnectionTable typed = rings;
  if (!TypeAtoms(typed)) return false;
  std::array<uint8_t, kGroupRows> counts{};
  if (!CountGroups(typed, counts)) return false;
  // Summed in single precision, row by row, as the increments were fitted.
  float total = 0;
  for (int row = 0; row < kGroupRows; ++row)
    total += static_cast<float>(counts[static_cast<size_t>(row)] * kGroups[row].increment);
  // Negative increments can outweigh the rest: hexafluoroethane sums to 2 * -6.3 + 6 * -16.5 =
  // -111.6 and gets no estimate. Written as a negation, the test would also stop a NaN.
  if (!(total > 0)) return false;
  if (lowReliability) {
    // The class search is skipped here. Trimethylsilane sums to 3 * 110.0 + 43.1 = 373.1 and is
    // reported as 250.1 with interval 174.
    result = {static_cast<double>(total) - kLowReliabilityShift, kLowReliabilityInterval, kLowReliabilityName};
    return true;
  }
  const CompoundClass* chosen = nullptr;
  // If several classes qualify, the one with the widest interval wins, so the more cautious figure
  // is reported whatever the order of kClasses.
  for (const CompoundClass& c : kClasses)
    if (Qualifies(c, counts) && (chosen == nullptr || c.interval > chosen->interval)) chosen = &c;
  result = {static_cast<double>(total), chosen ? chosen->interval : kDiverseInterval, chosen ? chosen->name : kDiverseName};
  return true;
}

}  // namespace kolbet
