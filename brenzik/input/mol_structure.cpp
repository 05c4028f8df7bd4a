/*
 * Turns a parsed molecule into the drawing record. BuildStructureRecordFromMol repairs its own
 * copy first, because bond sums, hydrogens and points are all worked out from the repaired lists.
 * CountAtomBonds gives the bond sum from which an atom's hydrogens follow, by its valence field or
 * else by StandardValence, and the count ends up in the atom's label. ApplyIsotopeMasses is a
 * separate step that must run before the build if isotope masses are to show, since the build
 * takes each mass difference as it finds it.
 */
#include "brenzik/input/mol_structure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "brenzik/input/sd_formula.h"

namespace brenzik {
namespace {

using formats::MolAtom;
using formats::MolBond;
using formats::ParsedMolecule;

// Compared with the bond count before any repair, so bonds that would be dropped count as well.
constexpr int kMaxInputBonds = 254;

// The match is exact and takes in z: atoms that overlap in the flat drawing but differ in depth
// stay apart.
bool SamePlace(const MolAtom& a, const MolAtom& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Rounds a drawing coordinate half away from zero, a hair below the half.
int32_t RoundCoordinate(double v) {
  // An exact half goes towards zero on both sides: 2.5 gives floor(2.99999) = 2 and -2.5 gives -2,
  // while 2.6 gives 3.
  const double r = v >= 0 ? std::floor(v + 0.49999) : -std::floor(0.49999 - v);
  // Clamped before the cast, since converting a double beyond the range of int32_t is undefined.
  return static_cast<int32_t>(std::clamp(r, -1e9, 1e9));
}

// Bonds joining an atom to itself or to an atom that is not there, and bonds whose two
// atoms sit on one spot, are dropped.
void DropBadBonds(ParsedMolecule& mol) {
  const int atoms = static_cast<int>(mol.atoms.size());
  // Runs from the back so that an erase moves only bonds already checked.
  for (size_t i = mol.bonds.size(); i-- > 0;) {
    const MolBond& b = mol.bonds[i];
    // The range tests must come before SamePlace, which indexes the atoms with both ends.
    const bool bad = b.first == b.second || b.first < 1 || b.first > atoms || b.second < 1 || b.second > atoms ||
                     SamePlace(mol.atoms[static_cast<size_t>(b.first - 1)], mol.atoms[static_cast<size_t>(b.second - 1)]);
    if (bad) mol.bonds.erase(mol.bonds.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// An atom drawn on the very spot of an earlier one is that atom: its bonds move over.
void MergeCoincidingAtoms(ParsedMolecule& mol) {
  // Relies on DropBadBonds having run: with bonds between atoms on one spot gone, moving an end to
  // the kept atom cannot join an atom to itself.
  for (int t = static_cast<int>(mol.atoms.size()) - 1; t >= 0; --t) {
    for (int p = static_cast<int>(mol.atoms.size()) - 1; p > t; --p) {
      if (!SamePlace(mol.atoms[static_cast<size_t>(p)], mol.atoms[static_cast<size_t>(t)])) continue;
      mol.atoms.erase(mol.atoms.begin() + p);
      // Bond ends are 1-based. With atom 3 merged into atom 1, a bond 3-4 becomes 1-3: one end
      // moves over, the other steps down with its atom.
      const int gone = p + 1, kept = t + 1;
      for (MolBond& b : mol.bonds) {
        for (int* end : {&b.first, &b.second}) {
          if (*end == gone) *end = kept;
          else if (*end > gone) --*end;
        }
      }
    }
  }
}

struct AtomHydrogens {
  int count = 0;
  bool labelled = false;
};

AtomHydrogens HydrogensOf(const ParsedMolecule& mol, size_t index) {
  const MolAtom& a = mol.atoms[index];
  const AtomBondSum bonds = CountAtomBonds(mol, static_cast<int>(index) + 1);
  const int s = bonds.orderSum, v = a.valence;
  if (a.aliased || (a.symbol == "C" && bonds.bondCount == 0)) return {0, true};
  if (a.symbol.size() == 2 || (a.symbol.size() == 1 && a.symbol != "C") || v > 0) {
    // A valence field of 15 means zero valence: the atom carries no hydrogen.
    if (v == 15) return {0, false};
    // A valence of 4 with a bond sum of 3 leaves one hydrogen and asks for a label, which a plain
    // carbon would not get otherwise. With both at 0 nothing is stated and the tests below decide.
    if (v >= s && v + s != 0) return {v - s, v - s != 0};
    if (a.charge != 0) return {};
    if (bonds.bondCount == 0 && a.radical == 0) return {};
    // A nitrogen with a bond sum of 2 gets 3 - 2 = 1 hydrogen; a radical code of 2 takes that one
    // away.
    const int h = StandardValence(a.symbol, s) - (a.radical == 2 ? 1 : 0);
    return {std::max(0, h), false};
  }
  return {};
}

// The sign goes before its number, and only a charge beyond 1 has one: nitrogen with four
// hydrogens and charge 1 gives "NH4+", calcium with charge 2 gives "Ca+2".
std::string LabelText(const MolAtom& a, int hydrogens) {
  std::string text = a.symbol;
  if (a.symbol == "H" && a.massDiff == 1) text = "D";
  else if (a.symbol == "H" && a.massDiff == 2) text = "T";
  if (hydrogens == 1) text += 'H';
  else if (hydrogens > 1) text += 'H' + std::to_string(hydrogens);
  if (a.radical == 2) text += '.';
  else if (a.radical == 3) text += ':';
  if (a.charge != 0) {
    text += a.charge > 0 ? '+' : '-';
    if (std::abs(a.charge) > 1) text += std::to_string(std::abs(a.charge));
  }
  return text.substr(0, 5);
}

}  // namespace

AtomBondSum CountAtomBonds(const ParsedMolecule& mol, int atom) {
  AtomBondSum sum;
  int aromatic = 0;
  for (const MolBond& b : mol.bonds) {
    if (b.first != atom && b.second != atom) continue;
    ++sum.bondCount;
    // Aromatic bonds are counted apart because their sum is rounded as a whole. Types outside 1 to
    // 4 count as single.
    if (b.type == 4) ++aromatic;
    else sum.orderSum += (b.type >= 1 && b.type <= 3) ? b.type : 1;
  }
  // One and a half per aromatic bond, rounded down. A ring nitrogen with two of them sums to 3,
  // which uses up its table valence and leaves no hydrogen.
  sum.orderSum += aromatic == 2 ? 3 : aromatic == 3 ? 4 : aromatic * 3 / 2;
  return sum;
}

int StandardValence(const std::string& symbol, int orderSum) {
  static constexpr struct {
    const char* symbol;
    int valence;
  } kTable[] = {{"H", 1},  {"Li", 1}, {"Be", 2}, {"B", 3},  {"C", 4},  {"N", 3},  {"O", 2},  {"F", 1},  {"Na", 1},
                {"Mg", 2}, {"Al", 3}, {"Si", 4}, {"P", 3},  {"S", 2},  {"Cl", 1}, {"Ar", 0}, {"K", 1},  {"Ca", 2},
                {"Sc", 3}, {"Ti", 2}, {"V", 3},  {"Cr", 2}, {"Mn", 2}, {"Fe", 2}, {"Co", 5}, {"Ni", 2}, {"Cu", 2},
                {"Zn", 4}, {"Ga", 2}, {"Ge", 4}, {"As", 3}, {"Se", 2}, {"Br", 1}, {"Kr", 0}, {"Rb", 1}, {"Sr", 2},
                {"Y", 1},  {"Zr", 1}, {"Ag", 1}, {"Sn", 2}, {"Sb", 3}, {"Te", 2}, {"I", 1},  {"Cs", 1}, {".", 1},
                {"+", 1},  {"-", 1},  {":", 1},  {"D", 1},  {"T", 1},  {"Au", 2}, {"Hg", 2}, {"Pb", 2}, {"Pu", 4}};
  const std::string key = symbol.substr(0, 2);
  for (const auto& e : kTable)
    if (key == e.symbol) return std::max(0, e.valence - orderSum);
  return 0;
}

void ApplyIsotopeMasses(ParsedMolecule& mol) {
  for (MolAtom& a : mol.atoms) {
    if (a.isotope == 0 || a.aliased || a.symbol == "D" || a.symbol == "T") continue;
    const int nominal = NominalMassOfSymbol(a.symbol.c_str());
    const int difference = a.isotope - nominal;
    // Carbon with isotope 13 gets 13 - 12 = 1; hydrogen with isotope 2 gets 1, which LabelText
    // shows as "D".
    if (nominal > 0 && difference >= -19 && difference <= 19) a.massDiff = difference;
  }
}

int BuildStructureRecordFromMol(StructureRecord* record, ParsedMolecule mol) {
  // Cleared first so that the early returns leave an empty record.
  std::memset(record, 0, sizeof *record);
  if (mol.atoms.empty() || mol.bonds.size() > static_cast<size_t>(kMaxInputBonds)) return 0;
  DropBadBonds(mol);
  MergeCoincidingAtoms(mol);
  const size_t atoms = mol.atoms.size();
  std::vector<AtomHydrogens> hydrogens(atoms);
  for (size_t a = 0; a < atoms; ++a) hydrogens[a] = HydrogensOf(mol, a);

  // Fit into 256 x 171 with y pointing down.
  double minX = mol.atoms[0].x, maxX = minX, minY = -mol.atoms[0].y, maxY = minY;
  for (const MolAtom& a : mol.atoms) {
    minX = std::min(minX, a.x);
    maxX = std::max(maxX, a.x);
    minY = std::min(minY, -a.y);
    maxY = std::max(maxY, -a.y);
  }
  // An axis with next to no extent yields 0 and sets no limit, which avoids dividing by zero for a
  // drawing that is one straight line. Otherwise the smaller scale wins: 4 wide and 3 high give 64
  // and 57, so 57 is used.
  const auto axisScale = [](double low, double high, double room) {
    const double width = high - low;
    return width > 0.00001 * (std::fabs(high) + std::fabs(low)) ? room / width : 0.0;
  };
  const double sx = axisScale(minX, maxX, 256), sy = axisScale(minY, maxY, 171);
  const double scale = sx > 0 && sy > 0 ? std::min(sx, sy) : sx > 0 ? sx : sy > 0 ? sy : 1;

  // Bonds by their lower atom, then their higher one; each gives its two points.
  struct Ordered {
    int low, high;
    bool swapped;
    MolBond bond;
  };
  std::vector<Ordered> order;
  for (const MolBond& b : mol.bonds)
    order.push_back({std::min(b.first, b.second), std::max(b.first, b.second), b.first > b.second, b});
  // Stable, so that two bonds between the same atoms, which a merge can produce, keep their input
  // order.
  std::stable_sort(order.begin(), order.end(),
                   [](const Ordered& a, const Ordered& b) { return a.low != b.low ? a.low < b.low : a.high < b.high; });
  std::vector<char> bonded(atoms, 0);
  for (const Ordered& o : order) bonded[static_cast<size_t>(o.low - 1)] = bonded[static_cast<size_t>(o.high - 1)] = 1;
  // An atom takes a point for each of its bonds, and one if it has none: a chain of three atoms
  // needs 4. The record is still all zero if this refuses.
  const size_t points = 2 * order.size() + static_cast<size_t>(std::count(bonded.begin(), bonded.end(), 0));
  if (points > static_cast<size_t>(kStructureMaxPoints)) return 3;

  std::vector<int> firstPoint(atoms, -1);
  int n = 0;
  const auto addPoint = [&](int atom) {
    const MolAtom& a = mol.atoms[static_cast<size_t>(atom - 1)];
    record->pointX[n] = RoundCoordinate((a.x - minX) * scale);
    record->pointY[n] = RoundCoordinate((-a.y - minY) * scale);
    // Labels refer to an atom's first point. Each atom gets at least one, so no -1 is left when
    // the labels are made.
    if (firstPoint[static_cast<size_t>(atom - 1)] < 0) firstPoint[static_cast<size_t>(atom - 1)] = n;
    ++n;
  };
  // Bond i owns points 2i and 2i + 1, which the averaging below relies on, so unbonded atoms must
  // come after all bonds.
  for (size_t i = 0; i < order.size(); ++i) {
    addPoint(order[i].low);
    addPoint(order[i].high);
    record->bondType[i] = static_cast<uint8_t>(order[i].bond.type - 1);
    // The sign keeps the direction that sorting the ends loses: a bond from atom 5 to atom 2 is
    // stored as 2-5 with its stereo negated.
    record->bondStereo[i] = static_cast<int8_t>(order[i].swapped ? -order[i].bond.stereo : order[i].bond.stereo);
  }
  for (size_t a = 0; a < atoms; ++a)
    if (!bonded[a]) addPoint(static_cast<int>(a) + 1);
  record->bondEndCount = static_cast<int32_t>(2 * order.size());
  record->pointCount = n;

  int labels = 0;
  for (size_t a = 0; a < atoms; ++a) {
    const MolAtom& atom = mol.atoms[a];
    const bool labelled = atom.symbol != "C" || atom.charge != 0 || atom.radical != 0 || atom.aliased ||
                          hydrogens[a].labelled;
    if (!labelled) continue;
    if (labels == kStructureMaxLabels) {
      std::memset(record, 0, sizeof *record);
      return 4;
    }
    const int p = firstPoint[a];
    const std::string text = LabelText(atom, hydrogens[a].count);
    record->labelX[labels] = record->pointX[p];
    record->labelY[labels] = record->pointY[p];
    record->labelPoint[labels] = static_cast<uint8_t>(p);
    std::memcpy(record->labelText + labels * kStructureLabelSlot, text.data(), text.size());
    ++labels;
  }
  record->labelCount = labels;

  // An average bond of 20 units, and a ring radius of half a bond.
  if (order.empty()) return 0;
  double total = 0;
  for (size_t i = 0; i < order.size(); ++i)
    total += std::hypot(record->pointX[2 * i] - record->pointX[2 * i + 1],
                        record->pointY[2 * i] - record->pointY[2 * i + 1]);
  const double average = total / static_cast<double>(order.size());
  if (average >= 20) {
    // Labels get the same factor and rounding as the points, so each stays exactly on its point.
    const double f = 20 / average;
    for (int i = 0; i < n; ++i) {
      record->pointX[i] = RoundCoordinate(record->pointX[i] * f);
      record->pointY[i] = RoundCoordinate(record->pointY[i] * f);
    }
    for (int l = 0; l < labels; ++l) {
      record->labelX[l] = RoundCoordinate(record->labelX[l] * f);
      record->labelY[l] = RoundCoordinate(record->labelY[l] * f);
    }
    record->mode = 10;
  } else {
    // Short drawings are not enlarged; an average of 15 gives floor(7.99999) = 7.
    record->mode = static_cast<int32_t>(std::floor(average / 2 + 0.49999));
  }
  return 0;
}

}  // namespace brenzik
