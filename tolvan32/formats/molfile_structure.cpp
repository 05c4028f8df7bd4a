/*
 * Turns the lines of a fixed-column molfile into atoms and bonds, and these into a fixed-size
 * drawing record of points, bonds and atom labels. ParseMolfile checks the atom numbers of each
 * bond, and MoleculeToStructure indexes by them without checking again. The conversion makes sure
 * that the points fit before it writes any, then scales and places them, and last adds the labels,
 * whose hydrogen counts come from bond orders, charge and radical. Atom numbers in bonds start at
 * 1, vector indexes at 0.
 */
#include "tolvan32/formats/molfile_structure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tolvan32/formats/header_fields.h"

namespace tolvan32 {
namespace {

constexpr double kBondLength = 20.0;  // drawing units

// A blank field, or one past the end of a short line, reads as 0 and is no error. ok is cleared on
// bad text but not set on success, so one flag can gather the result of several fields.
int FieldInt(std::string_view line, size_t from, size_t width, bool& ok) {
  if (from >= line.size()) return 0;
  auto f = Trim(line.substr(from, width));
  if (f.empty()) return 0;
  int v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc() || p != f.data() + f.size()) ok = false;
  return v;
}

// Unlike FieldInt, a blank or absent field fails here, since a coordinate has no default;
// infinities and NaN fail too.
bool FieldDouble(std::string_view line, size_t from, size_t width, double& v) {
  if (from >= line.size()) return false;
  auto f = Trim(line.substr(from, width));
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  return ec == std::errc() && p == f.data() + f.size() && std::isfinite(v);
}

// Normal valences, lowest first.
const std::vector<int>& Valences(const std::string& symbol) {
  static const std::vector<int> none;
  static const std::vector<std::pair<const char*, std::vector<int>>> table = {
      {"H", {1}},  {"D", {1}},        {"T", {1}},       {"B", {3}},     {"C", {4}},     {"N", {3, 5}},
      {"O", {2}},  {"F", {1}},        {"Si", {4}},      {"P", {3, 5}},  {"S", {2, 4, 6}}, {"Cl", {1, 3, 5, 7}},
      {"Ge", {4}}, {"As", {3, 5}},    {"Se", {2, 4, 6}}, {"Br", {1, 3, 5, 7}}, {"Sn", {2, 4}}, {"Sb", {3, 5}},
      {"Te", {2, 4, 6}}, {"I", {1, 3, 5, 7}}, {"Al", {3}}, {"Li", {1}}, {"Na", {1}}, {"K", {1}},
      {"Mg", {2}}, {"Ca", {2}},       {"Zn", {2}},      {"Hg", {2}},    {"Pb", {2, 4}}};
  for (const auto& [s, v] : table)
    if (symbol == s) return v;
  // An empty list tells ImplicitHydrogens to add no hydrogens to an element outside the table.
  return none;
}

// Elements of groups 15 to 17 gain a bond per positive charge; the others lose one per charge.
bool GainsValenceWithPositiveCharge(const std::string& s) {
  return s == "N" || s == "P" || s == "As" || s == "Sb" || s == "O" || s == "S" || s == "Se" || s == "Te" ||
         s == "F" || s == "Cl" || s == "Br" || s == "I";
}

}  // namespace

// On failure error is set, and mol may hold the part read so far.
bool ParseMolfile(const std::vector<std::string>& lines, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  if (lines.size() < 4) {
    error = "the molfile has no counts line";
    return false;
  }
  mol.name = std::string(Trim(lines[0]));
  const std::string_view counts = lines[3];
  if (counts.find("V3000") != std::string_view::npos) {
    error = "V3000 molfiles are not read";
    return false;
  }
  bool ok = true;
  const int atoms = FieldInt(counts, 0, 3, ok);
  const int bonds = FieldInt(counts, 3, 3, ok);
  if (!ok || atoms < 0 || bonds < 0) {
    error = "the counts line \"" + std::string(counts.substr(0, 40)) + "\" cannot be read";
    return false;
  }
  // This check lets the atom and bond loops below index lines without testing each one.
  if (lines.size() < 4u + static_cast<size_t>(atoms) + static_cast<size_t>(bonds)) {
    error = "the molfile ends before its " + std::to_string(atoms) + " atoms and " + std::to_string(bonds) + " bonds";
    return false;
  }
  mol.atoms.resize(static_cast<size_t>(atoms));
  for (int i = 0; i < atoms; ++i) {
    const std::string_view l = lines[4 + static_cast<size_t>(i)];
    MolAtom& a = mol.atoms[static_cast<size_t>(i)];
    double z = 0;
    // The length test keeps substr(31, 3) below within the line, as it throws when its start lies
    // past the end.
    if (!FieldDouble(l, 0, 10, a.x) || !FieldDouble(l, 10, 10, a.y) || !FieldDouble(l, 20, 10, z) || l.size() < 32) {
      error = "atom line " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
    a.symbol = std::string(Trim(l.substr(31, 3)));
    bool fieldsOk = true;
    a.massDiff = FieldInt(l, 34, 2, fieldsOk);
    const int code = FieldInt(l, 36, 3, fieldsOk);
    a.valence = FieldInt(l, 48, 3, fieldsOk);
    if (!fieldsOk || a.symbol.empty()) {
      error = "atom line " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
    // The charge column holds a code, not a charge: 1 gives +3, 3 gives +1 and 5 gives -1. Code 4
    // is a neutral atom with radical value 2; codes outside 1 to 7 leave the atom neutral.
    static const int kCharges[8] = {0, 3, 2, 1, 0, -1, -2, -3};
    if (code >= 1 && code <= 7) a.charge = kCharges[code];
    if (code == 4) a.radical = 2;
  }
  mol.bonds.resize(static_cast<size_t>(bonds));
  for (int i = 0; i < bonds; ++i) {
    const std::string_view l = lines[4 + static_cast<size_t>(atoms) + static_cast<size_t>(i)];
    MolBond& b = mol.bonds[static_cast<size_t>(i)];
    bool fieldsOk = true;
    b.first = FieldInt(l, 0, 3, fieldsOk);
    b.second = FieldInt(l, 3, 3, fieldsOk);
    b.type = FieldInt(l, 6, 3, fieldsOk);
    b.stereo = FieldInt(l, 9, 3, fieldsOk);
    // Both ends must name existing, different atoms; later code subtracts 1 and indexes with the
    // result.
    if (!fieldsOk || b.first < 1 || b.first > atoms || b.second < 1 || b.second > atoms || b.first == b.second) {
      error = "bond line " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
  }
  // Properties: charge, radical and isotope lines replace the atom block's values.
  bool chargeLines = false;
  for (size_t i = 4 + static_cast<size_t>(atoms) + static_cast<size_t>(bonds); i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (l.rfind("M  END", 0) == 0) break;
    const bool chg = l.rfind("M  CHG", 0) == 0, rad = l.rfind("M  RAD", 0) == 0, iso = l.rfind("M  ISO", 0) == 0;
    if (!chg && !rad && !iso) continue;
    // The first charge or radical line clears both values on all atoms, so an atom that no such
    // line lists ends up neutral and without a radical. It happens once, so that further lines add
    // to the earlier ones. Isotope lines clear nothing.
    if ((chg || rad) && !chargeLines) {
      chargeLines = true;
      for (auto& a : mol.atoms) a.charge = a.radical = 0;
    }
    bool fieldsOk = true;
    const int n = FieldInt(l, 6, 3, fieldsOk);
    // A line holds up to eight pairs, each 8 characters wide: for k = 1 the atom number starts at
    // index 18 and its value at 22. An unreadable count skips the line, and a bad pair drops the
    // rest of it, without failing the parse.
    for (int k = 0; k < n && k < 8 && fieldsOk; ++k) {
      const int atom = FieldInt(l, 9 + 8 * static_cast<size_t>(k) + 1, 3, fieldsOk);
      const int value = FieldInt(l, 9 + 8 * static_cast<size_t>(k) + 5, 3, fieldsOk);
      if (!fieldsOk || atom < 1 || atom > atoms) break;
      MolAtom& a = mol.atoms[static_cast<size_t>(atom - 1)];
      if (chg) a.charge = std::clamp(value, -15, 15);
      else if (rad) a.radical = std::clamp(value, 0, 3);
      else a.isotope = value;
    }
  }
  return true;
}

int ImplicitHydrogens(const MolAtom& atom, int bondOrderSum) {
  // In the valence column 15 stands for no bonds at all, because 0 already means that nothing is
  // given.
  if (atom.valence == 15) return 0;
  // A stated valence overrides the table, and charge and radical are then left out of the count.
  if (atom.valence > 0) return std::max(0, atom.valence - bondOrderSum);
  const auto& valences = Valences(atom.symbol);
  if (valences.empty()) return 0;
  int shift = 0;
  if (atom.charge != 0) {
    if (GainsValenceWithPositiveCharge(atom.symbol)) shift = atom.charge;
    else shift = -std::abs(atom.charge);
  }
  // Radical value 2 takes up one bonding place, the other nonzero values two.
  int used = bondOrderSum + (atom.radical == 2 ? 1 : atom.radical != 0 ? 2 : 0);
  // The lowest valence with room for the bonds wins. Sulfur with bond orders adding up to 3 skips
  // 2 and takes 4, which gives one hydrogen; nitrogen with charge +1 and one single bond has 3 + 1
  // = 4 places and gets three. When no valence is large enough, the result is 0.
  for (int v : valences) {
    const int cap = v + shift;
    if (cap >= used) return cap - used;
  }
  return 0;
}

// An empty result means that the atom is drawn without text: a neutral carbon with bonds and no
// radical. A lone carbon still gets a label, "CH4". The sign comes before the number, so a charge
// of +2 ends in "+2".
std::string AtomLabel(const MolAtom& atom, int hydrogens, bool hasBonds) {
  std::string symbol = atom.symbol;
  if (symbol == "H" && (atom.massDiff == 1 || atom.isotope == 2)) symbol = "D";
  else if (symbol == "H" && (atom.massDiff == 2 || atom.isotope == 3)) symbol = "T";
  const bool plainCarbon = symbol == "C" && atom.charge == 0 && atom.radical == 0 && hasBonds;
  if (plainCarbon) return {};
  std::string label = symbol;
  if (hydrogens == 1) label += 'H';
  else if (hydrogens > 1) label += 'H' + std::to_string(hydrogens);
  if (atom.radical == 2) label += '.';
  else if (atom.radical == 1 || atom.radical == 3) label += ':';
  if (atom.charge != 0) {
    label += atom.charge > 0 ? '+' : '-';
    if (std::abs(atom.charge) > 1) label += std::to_string(std::abs(atom.charge));
  }
  return label;
}

// Each bond gets two points of its own, so an atom with three bonds appears as three points at the
// same place. An atom without bonds gets one point.
bool MoleculeToStructure(const ParsedMolecule& mol, StructureRecord& r, std::string& error) {
  std::memset(&r, 0, sizeof r);
  const size_t nAtoms = mol.atoms.size();
  if (mol.bonds.size() > static_cast<size_t>(kStructureMaxBonds)) {
    error = "the structure has " + std::to_string(mol.bonds.size()) + " bonds, more than the 127 a record holds";
    return false;
  }
  std::vector<int> orderSum(nAtoms, 0), aromatic(nAtoms, 0), bondCount(nAtoms, 0);
  for (const auto& b : mol.bonds) {
    for (int end : {b.first, b.second}) {
      const size_t a = static_cast<size_t>(end - 1);
      ++bondCount[a];
      // Aromatic bonds are counted apart, as their share of the valence depends on how many meet
      // at the atom. Types other than 1 to 4 count as single.
      if (b.type == 4) ++aromatic[a];
      else orderSum[a] += (b.type >= 1 && b.type <= 3) ? b.type : 1;
    }
  }
  size_t points = 2 * mol.bonds.size();
  for (size_t a = 0; a < nAtoms; ++a)
    if (bondCount[a] == 0) ++points;
  // The arrays of the record have a fixed size, so this must come before the first point is
  // written.
  if (points > static_cast<size_t>(kStructureMaxPoints)) {
    error = "the structure needs " + std::to_string(points) + " points, more than the 254 a record holds";
    return false;
  }

  // Scale: average bond length to 20 units; y turned to point down; smallest x and y at 0.
  double total = 0;
  for (const auto& b : mol.bonds) {
    const auto& p = mol.atoms[static_cast<size_t>(b.first - 1)];
    const auto& q = mol.atoms[static_cast<size_t>(b.second - 1)];
    total += std::hypot(p.x - q.x, p.y - q.y);
  }
  const double average = mol.bonds.empty() ? 0 : total / static_cast<double>(mol.bonds.size());
  // Without bonds, or with atoms all but on top of each other, the average is no use as a divisor
  // and a fixed factor applies. An average length of 1.6 gives 20 / 1.6 = 12.5.
  const double scale = average > 1e-6 ? kBondLength / average : kBondLength;
  double minX = 0, minY = 0;
  for (size_t a = 0; a < nAtoms; ++a) {
    const double x = mol.atoms[a].x * scale, y = -mol.atoms[a].y * scale;
    if (a == 0 || x < minX) minX = x;
    if (a == 0 || y < minY) minY = y;
  }
  // The minimum is subtracted before rounding, so the leftmost atom lands exactly on 0.
  auto px = [&](size_t a) { return static_cast<int32_t>(std::lround(mol.atoms[a].x * scale - minX)); };
  auto py = [&](size_t a) { return static_cast<int32_t>(std::lround(-mol.atoms[a].y * scale - minY)); };

  // Remembers one point per atom, the first made for it, so that its label is attached once
  // although the atom may own several points.
  std::vector<int> firstPoint(nAtoms, -1);
  int n = 0;
  for (size_t i = 0; i < mol.bonds.size(); ++i) {
    const auto& b = mol.bonds[i];
    for (int end : {b.first, b.second}) {
      const size_t a = static_cast<size_t>(end - 1);
      r.pointX[n] = px(a);
      r.pointY[n] = py(a);
      if (firstPoint[a] < 0) firstPoint[a] = n;
      ++n;
    }
    // Types 1 to 8 are stored as 0 to 7, and anything else as 7. Stereo marks are kept on single
    // bonds alone; the rest stay 0 from the memset.
    r.bondType[i] = static_cast<uint8_t>(b.type >= 1 && b.type <= 8 ? b.type - 1 : 7);
    if (b.type == 1 && (b.stereo == 1 || b.stereo == 4 || b.stereo == 6)) r.bondStereo[i] = static_cast<int8_t>(b.stereo);
  }
  // Lone atoms come after all bond ends. This keeps the ends of bond i at points 2i and 2i + 1,
  // and bondEndCount marks where the lone atoms start.
  for (size_t a = 0; a < nAtoms; ++a) {
    if (bondCount[a] != 0) continue;
    r.pointX[n] = px(a);
    r.pointY[n] = py(a);
    firstPoint[a] = n++;
  }
  r.bondEndCount = static_cast<int32_t>(2 * mol.bonds.size());
  r.pointCount = n;

  int labels = 0;
  for (size_t a = 0; a < nAtoms; ++a) {
    int sum = orderSum[a];
    const int k = aromatic[a];
    // Two aromatic bonds count as 3 and three as 4; a single one counts as 1 by integer division.
    // A pyridine nitrogen thus has 3 of its 3 places used and gets no hydrogen.
    sum += k == 2 ? 3 : k == 3 ? 4 : k * 3 / 2;
    const std::string label = AtomLabel(mol.atoms[a], ImplicitHydrogens(mol.atoms[a], sum), bondCount[a] != 0);
    if (label.empty()) continue;
    if (labels == kStructureMaxLabels) {
      // Clears the half-filled record, so that a failure leaves it zeroed like the earlier ones
      // do.
      std::memset(&r, 0, sizeof r);
      error = "the structure has more than 254 labelled atoms";
      return false;
    }
    const int p = firstPoint[a];
    r.labelX[labels] = r.pointX[p];
    r.labelY[labels] = r.pointY[p];
    r.labelPoint[labels] = static_cast<uint8_t>(p & 0xFF);
    // A label that fills its slot has no terminating zero, and a longer one is cut; shorter ones
    // are followed by zeros from the memset.
    std::memcpy(r.labelText + labels * kStructureLabelSlot, label.data(),
                std::min<size_t>(label.size(), kStructureLabelSlot));
    ++labels;
  }
  r.labelCount = labels;
  r.mode = mol.bonds.empty() ? 0 : static_cast<int32_t>(kBondLength / 2);
  return true;
}

}  // namespace tolvan32
