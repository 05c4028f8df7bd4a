/*
 * Reads a molfile into atoms and bonds, and lays such a molecule out as a fixed-size drawing
 * record. ParseMolfile looks for "V3000" in the fourth line and hands the lines either to the
 * word-based parser here or to the fixed-column grammar of ParseMolBlock. Both routes end with
 * bonds that name their atoms by 1-based position, checked to be in range. MoleculeToStructure
 * depends on that check: it scales and rounds the coordinates, writes points, rings and labels in
 * that order, and takes each label from BondOrderSums, AtomHydrogens and AtomLabel.
 */
#include "common/formats/molfile_structure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/formats/aromatic_bonds.h"
#include "common/formats/header_fields.h"
#include "common/formats/molfile_grammar.h"

namespace formats {
namespace {

constexpr double kBondLength = 20.0;  // drawing units

// A blank field, or one that starts past the line end, reads as 0 and is no error. `ok` is cleared
// by a bad field but never set, so the caller must start it at true.
int FieldInt(std::string_view line, size_t from, size_t width, bool& ok) {
  if (from >= line.size()) return 0;
  auto f = Trim(line.substr(from, width));
  if (f.empty()) return 0;
  int v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc() || p != f.data() + f.size()) ok = false;
  return v;
}

// A count of the counts line for a message (0 when it does not read).
int CountField(std::string_view line, size_t from) {
  bool ok = true;
  // Columns, not blanks, part the counts: "100101" gives 100 from column 0 and 101 from column 3.
  return FieldInt(line, from, 3, ok);
}

// Normal valences, lowest first.
const std::vector<int>& Valences(const std::string& symbol) {
  // Static because the function returns a reference. ImplicitHydrogens takes the empty list to
  // mean an element without a rule and adds no hydrogens.
  static const std::vector<int> none;
  static const std::vector<std::pair<const char*, std::vector<int>>> table = {
      {"H", {1}},  {"D", {1}},        {"T", {1}},       {"B", {3}},     {"C", {4}},     {"N", {3, 5}},
      {"O", {2}},  {"F", {1}},        {"Si", {4}},      {"P", {3, 5}},  {"S", {2, 4, 6}}, {"Cl", {1, 3, 5, 7}},
      {"Ge", {4}}, {"As", {3, 5}},    {"Se", {2, 4, 6}}, {"Br", {1, 3, 5, 7}}, {"Sn", {2, 4}}, {"Sb", {3, 5}},
      {"Te", {2, 4, 6}}, {"I", {1, 3, 5, 7}}, {"Al", {3}}, {"Li", {1}}, {"Na", {1}}, {"K", {1}},
      {"Mg", {2}}, {"Ca", {2}},       {"Zn", {2}},      {"Hg", {2}},    {"Pb", {2, 4}}};
  for (const auto& [s, v] : table)
    if (symbol == s) return v;
  return none;
}

// Elements of groups 15 to 17 gain a bond per positive charge; the others lose one per charge.
bool GainsValenceWithPositiveCharge(const std::string& s) {
  return s == "N" || s == "P" || s == "As" || s == "Sb" || s == "O" || s == "S" || s == "Se" || s == "Te" ||
         s == "F" || s == "Cl" || s == "Br" || s == "I";
}

// The lines of a V3000 connection table ("M  V30 ..."), continuation lines (ending in "-")
// joined, without the "M  V30 " prefix; stops at "M  END".
std::vector<std::string> V3000Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool continued = false;
  // Index 4 skips the three header lines and the counts line that ParseMolfile has already looked
  // at.
  for (size_t i = 4; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (l.rfind("M  END", 0) == 0) break;
    if (l.rfind("M  V30 ", 0) != 0) continue;
    l.remove_prefix(7);
    std::string text(Trim(l));
    const bool continues = !text.empty() && text.back() == '-';
    // The line is trimmed before its "-" is dropped, so a blank in front of the "-" survives and
    // keeps the words apart: "0 0 -" followed by "CHG=1" joins to "0 0 CHG=1".
    if (continues) text.pop_back();
    if (continued && !out.empty()) out.back() += text;
    else out.push_back(std::move(text));
    continued = continues;
  }
  return out;
}

// The words are views into `text`, which must outlive them. A quote counts only where it opens a
// word; without a closing quote the word runs to the end of the text.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = i;
    if (text[j] == '"') {  // a quoted word (an atom alias or a list) runs to its closing quote
      j = text.find('"', j + 1);
      j = j == std::string_view::npos ? text.size() : j + 1;
    } else {
      while (j < text.size() && text[j] != ' ') ++j;
    }
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole word must be a number: "12x" fails, and so does "+1", since from_chars takes no plus
// sign. `v` may have changed even when the result is false.
bool WordInt(std::string_view w, int& v) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && p == w.data() + w.size();
}

// from_chars also accepts "inf" and "nan"; the finite test keeps them out of the coordinates.
bool WordDouble(std::string_view w, double& v) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && p == w.data() + w.size() && std::isfinite(v);
}

// "CHG=-1" -> value of the key when the word is that key.
bool KeyValue(std::string_view word, std::string_view key, int& v) {
  // At least one character must follow the "=", and the "=" must come right after the key, so a
  // longer key that merely starts with the same letters does not match.
  if (word.size() <= key.size() + 1 || word.substr(0, key.size()) != key || word[key.size()] != '=') return false;
  return WordInt(word.substr(key.size() + 1), v);
}

// Works in one pass, with `block` deciding how a line is read. Bonds look their atoms up at once,
// so the atom block must come before the bond block. On failure `mol` keeps whatever was read up
// to then.
bool ParseV3000(const std::vector<std::string>& lines, ParsedMolecule& mol, std::string& error) {
  constexpr int kMaxAtoms = 100000;
  const std::vector<std::string> ctab = V3000Lines(lines);
  enum class Block { kNone, kAtoms, kBonds, kOther } block = Block::kNone;
  int declaredAtoms = -1, declaredBonds = -1;
  std::vector<std::pair<int, size_t>> numbers;  // atom number in the file -> index in mol.atoms
  // Atom numbers in the file need not run from 1 without gaps: atoms numbered 10 and 20 become 1
  // and 2. The result is 1-based so that 0 can mean an unknown number.
  auto atomIndex = [&numbers](int number) -> int {
    for (const auto& [n, i] : numbers)
      if (n == number) return static_cast<int>(i) + 1;
    return 0;
  };
  bool ended = false;
  for (const std::string& text : ctab) {
    const auto w = Words(text);
    if (w.empty()) continue;
    if (w[0] == "BEGIN" && w.size() > 1) {
      // "BEGIN CTAB" also gives kOther, whose lines are passed over until an atom or bond block
      // opens.
      block = w[1] == "ATOM" ? Block::kAtoms : w[1] == "BOND" ? Block::kBonds : Block::kOther;
      continue;
    }
    if (w[0] == "END") {
      if (w.size() > 1 && w[1] == "CTAB") ended = true;
      block = Block::kNone;
      continue;
    }
    if (w[0] == "COUNTS") {
      if (w.size() < 3 || !WordInt(w[1], declaredAtoms) || !WordInt(w[2], declaredBonds) || declaredAtoms < 0 ||
          declaredBonds < 0 || declaredAtoms > kMaxAtoms || declaredBonds > kMaxAtoms) {
        error = "the V3000 counts line \"" + text.substr(0, 40) + "\" cannot be read";
        return false;
      }
      continue;
    }
    if (block == Block::kAtoms) {
      MolAtom a;
      int number = 0;
      // Number, symbol, x and y are words 0 to 3. Words 4 and 5 must be present but are not read,
      // and the optional KEY=value words start at 6.
      if (w.size() < 6 || !WordInt(w[0], number) || !WordDouble(w[2], a.x) || !WordDouble(w[3], a.y)) {
        error = "atom line " + std::to_string(mol.atoms.size() + 1) + " cannot be read";
        return false;
      }
      a.symbol = std::string(w[1]);
      if (a.symbol.empty() || a.symbol.front() == '"' || a.symbol.front() == '[' ||
          a.symbol.find_first_of("[],") != std::string::npos) {
        error = "atom " + std::to_string(number) + " is an atom list, which a structure drawing cannot hold";
        return false;
      }
      for (size_t k = 6; k < w.size(); ++k) {
        int v = 0;
        // Words with other keys are ignored. "VAL=-1" states a valence of zero; it is stored as 15
        // because 0 in `valence` already means the default.
        if (KeyValue(w[k], "CHG", v)) a.charge = std::clamp(v, -15, 15);
        else if (KeyValue(w[k], "RAD", v)) a.radical = std::clamp(v, 0, 3);
        else if (KeyValue(w[k], "MASS", v)) a.isotope = v;
        else if (KeyValue(w[k], "VAL", v)) a.valence = v == -1 ? 15 : v;
      }
      if (atomIndex(number) != 0 || static_cast<int>(mol.atoms.size()) >= kMaxAtoms) {
        error = "atom number " + std::to_string(number) + " is given twice";
        return false;
      }
      numbers.emplace_back(number, mol.atoms.size());
      mol.atoms.push_back(std::move(a));
    } else if (block == Block::kBonds) {
      MolBond b;
      int number = 0, first = 0, second = 0;
      if (w.size() < 4 || !WordInt(w[0], number) || !WordInt(w[1], b.type) || !WordInt(w[2], first) ||
          !WordInt(w[3], second)) {
        error = "bond line " + std::to_string(mol.bonds.size() + 1) + " cannot be read";
        return false;
      }
      b.first = atomIndex(first);
      b.second = atomIndex(second);
      if (b.first == 0 || b.second == 0 || b.first == b.second) {
        error = "bond " + std::to_string(number) + " joins atoms that are not in the atom block";
        return false;
      }
      for (size_t k = 4; k < w.size(); ++k) {
        int v = 0;
        // Turns the V3000 codes into the V2000 stereo numbers that MoleculeToStructure looks for:
        // 1 (up) stays 1, 2 (either) becomes 4 and 3 (down) becomes 6.
        if (KeyValue(w[k], "CFG", v)) b.stereo = v == 1 ? 1 : v == 2 ? 4 : v == 3 ? 6 : 0;
      }
      mol.bonds.push_back(b);
    }
  }
  // The "END CTAB" line is required even when the counts agree, so a table cut off after its last
  // bond is still refused.
  if (!ended || declaredAtoms < 0) {
    error = "the V3000 connection table has no " + std::string(declaredAtoms < 0 ? "counts line" : "end");
    return false;
  }
  if (static_cast<int>(mol.atoms.size()) != declaredAtoms || static_cast<int>(mol.bonds.size()) != declaredBonds) {
    error = "the V3000 molfile holds " + std::to_string(mol.atoms.size()) + " atoms and " +
            std::to_string(mol.bonds.size()) + " bonds where its counts line says " + std::to_string(declaredAtoms) +
            " and " + std::to_string(declaredBonds);
    return false;
  }
  return true;
}

}  // namespace

bool ParseMolfile(const std::vector<std::string>& lines, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  if (lines.size() < 4) {
    error = "the molfile has no counts line";
    return false;
  }
  const std::string_view counts = lines[3];
  if (counts.find("V3000") != std::string_view::npos) {
    mol.name = std::string(Trim(lines[0]));
    return ParseV3000(lines, mol, error);
  }
  size_t at = 0;
  // Hands out pointers into `lines`, one line per call, starting with the header; null tells the
  // grammar that the lines have run out.
  const MolLineSource next = [&]() -> const std::string* { return at < lines.size() ? &lines[at++] : nullptr; };
  MolGrammarOptions options;
  options.unendedPropertiesRead = true;  // the caller cut the block at its "M  END"
  const MolBlockResult result = ParseMolBlock(next, mol, options);
  const std::string item = std::to_string(result.failedItem);
  switch (result.status) {
    case kMolBlockRead: break;
    case kMolCountsFieldError:
      error = "the counts line \"" + std::string(counts.substr(0, 40)) + "\" cannot be read";
      return false;
    case kMolAtomLineMissing:
    case kMolBondLineMissing:
      error = "the molfile ends before its " + std::to_string(CountField(counts, 0)) + " atoms and " +
              std::to_string(CountField(counts, 3)) + " bonds";
      return false;
    case kMolAtomFieldError: error = "atom line " + item + " cannot be read"; return false;
    case kMolBondFieldError: error = "bond line " + item + " cannot be read"; return false;
    case kMolStextLineMissing: error = "the molfile ends inside its stext entries"; return false;
    default: error = "the molfile cannot be read (status " + std::to_string(result.status) + ")"; return false;
  }
  mol.name = std::string(Trim(lines[0]));
  // The grammar leaves the bonds' atom numbers unchecked. They are tested here because
  // MoleculeToStructure uses them as indexes, and a bond from an atom to itself is refused as
  // well.
  const int atoms = static_cast<int>(mol.atoms.size());
  for (size_t i = 0; i < mol.bonds.size(); ++i) {
    const MolBond& b = mol.bonds[i];
    if (b.first < 1 || b.first > atoms || b.second < 1 || b.second > atoms || b.first == b.second) {
      error = "bond line " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
  }
  return true;
}

// A stated valence overrides the table. Otherwise the lowest normal valence that, shifted by the
// charge, covers the bonds in use is filled up with hydrogens. N with charge +1 and one single
// bond: 3 + 1 - 1 = 3. S with a bond sum of 3: 2 is too small, so 4 - 3 = 1. When no valence is
// large enough the result is 0.
int ImplicitHydrogens(const MolAtom& atom, int bondOrderSum) {
  if (atom.valence == 15) return 0;
  if (atom.valence > 0) return std::max(0, atom.valence - bondOrderSum);
  const auto& valences = Valences(atom.symbol);
  if (valences.empty()) return 0;
  int shift = 0;
  if (atom.charge != 0) {
    if (GainsValenceWithPositiveCharge(atom.symbol)) shift = atom.charge;
    else shift = -std::abs(atom.charge);
  }
  // A doublet takes up one bonding place; a singlet or triplet takes two.
  int used = bondOrderSum + (atom.radical == 2 ? 1 : atom.radical != 0 ? 2 : 0);
  for (int v : valences) {
    const int cap = v + shift;
    if (cap >= used) return cap - used;
  }
  return 0;
}

// The parts come in a fixed order: symbol, hydrogens, radical dots, charge. The size of a charge
// follows its sign and is left out for 1, so calcium with charge 2 gives "Ca+2".
std::string AtomLabel(const MolAtom& atom, int hydrogens, bool hasBonds) {
  std::string symbol = atom.symbol;
  if (symbol == "H" && (atom.massDiff == 1 || atom.isotope == 2)) symbol = "D";
  else if (symbol == "H" && (atom.massDiff == 2 || atom.isotope == 3)) symbol = "T";
  // Carbon without bonds keeps its label, such as "CH4", since no line would show where it is.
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

// Bond ends outside the atom list are skipped, so this can also run on a molecule whose bonds have
// not been checked.
std::vector<int> BondOrderSums(const ParsedMolecule& mol) {
  const size_t nAtoms = mol.atoms.size();
  std::vector<int> orderSum(nAtoms, 0), aromatic(nAtoms, 0);
  for (const auto& b : mol.bonds) {
    for (int end : {b.first, b.second}) {
      if (end < 1 || static_cast<size_t>(end) > nAtoms) continue;
      const size_t a = static_cast<size_t>(end - 1);
      // Types other than 1 to 4 count as a single bond.
      if (b.type == 4) ++aromatic[a];
      else orderSum[a] += (b.type >= 1 && b.type <= 3) ? b.type : 1;
    }
  }
  for (size_t a = 0; a < nAtoms; ++a) {
    const int k = aromatic[a];
    // Integer division rounds the halves down: one aromatic bond adds 1, four add 6.
    orderSum[a] += k == 2 ? 3 : k == 3 ? 4 : k * 3 / 2;
  }
  return orderSum;
}

// `orderSums` must come from BondOrderSums on the same molecule, as it is indexed by the same atom
// position.
int AtomHydrogens(const ParsedMolecule& mol, size_t a, const std::vector<int>& orderSums) {
  const MolAtom& atom = mol.atoms[a];
  return atom.hydrogens >= 0 ? atom.hydrogens : ImplicitHydrogens(atom, orderSums[a]);
}

// Requires every bond end to lie in 1 to the number of atoms, because the ends index the arrays
// below directly.
bool MoleculeToStructure(const ParsedMolecule& mol, StructureRecord& r, std::string& error) {
  std::memset(&r, 0, sizeof r);
  const size_t nAtoms = mol.atoms.size();
  if (mol.bonds.size() > static_cast<size_t>(kStructureMaxBonds)) {
    error = "the structure has " + std::to_string(mol.bonds.size()) + " bonds, more than the 127 a record holds";
    return false;
  }
  const std::vector<int> orderSum = BondOrderSums(mol);
  std::vector<int> bondCount(nAtoms, 0);
  for (const auto& b : mol.bonds)
    for (int end : {b.first, b.second}) ++bondCount[static_cast<size_t>(end - 1)];
  // Each bond writes both of its ends, so an atom with three bonds has three points; an atom
  // without bonds needs one of its own. Three atoms in a chain make 2 * 2 = 4 points.
  size_t points = 2 * mol.bonds.size();
  for (size_t a = 0; a < nAtoms; ++a)
    if (bondCount[a] == 0) ++points;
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
  // With an average length of 1.5 the factor is 20 / 1.5, about 13.3. Without bonds, or with bonds
  // of almost no length, the division is avoided and one file unit becomes 20.
  const double scale = average > 1e-6 ? kBondLength / average : kBondLength;
  double minX = 0, minY = 0;
  for (size_t a = 0; a < nAtoms; ++a) {
    const double x = mol.atoms[a].x * scale, y = -mol.atoms[a].y * scale;
    if (a == 0 || x < minX) minX = x;
    if (a == 0 || y < minY) minY = y;
  }
  // Atoms are told apart by their coordinates in the record, so two atoms that would land on
  // one point (drawn on top of each other, or closer than a twentieth of a bond) are moved
  // apart by whole units until each has a point of its own.
  constexpr double kMaxCoordinate = 1e7;
  std::vector<int32_t> ax(nAtoms), ay(nAtoms);
  std::vector<std::pair<int32_t, int32_t>> taken;
  taken.reserve(nAtoms);
  for (size_t a = 0; a < nAtoms; ++a) {
    // Coordinates far apart can overflow to infinity once scaled; such an atom goes to 0.
    const double rawX = mol.atoms[a].x * scale - minX, rawY = -mol.atoms[a].y * scale - minY;
    // The finite test must come first, since clamping leaves a NaN as it is. The upper limit of
    // 1e7 keeps the rounded value within 32 bits.
    const double x = std::isfinite(rawX) ? std::clamp(rawX, 0.0, kMaxCoordinate) : 0.0;
    const double y = std::isfinite(rawY) ? std::clamp(rawY, 0.0, kMaxCoordinate) : 0.0;
    // Only x is moved on a clash, and only for the later atom: a second atom at (40, 0) goes to
    // (41, 0), a third to (42, 0).
    std::pair<int32_t, int32_t> at{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    while (std::find(taken.begin(), taken.end(), at) != taken.end()) ++at.first;
    taken.push_back(at);
    ax[a] = at.first;
    ay[a] = at.second;
  }
  auto px = [&](size_t a) { return ax[a]; };
  auto py = [&](size_t a) { return ay[a]; };

  // The first point written for each atom. Once the bonds and the atoms without bonds are done
  // every atom has one, which the label loop relies on.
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
    // Types 1 to 8 are stored as 0 to 7, and other types also become 7. Stereo is kept for single
    // bonds only; elsewhere it stays at the 0 set by memset.
    r.bondType[i] = static_cast<uint8_t>(b.type >= 1 && b.type <= 8 ? b.type - 1 : 7);
    if (b.type == 1 && (b.stereo == 1 || b.stereo == 4 || b.stereo == 6)) r.bondStereo[i] = static_cast<int8_t>(b.stereo);
  }
  for (size_t a = 0; a < nAtoms; ++a) {
    if (bondCount[a] != 0) continue;
    r.pointX[n] = px(a);
    r.pointY[n] = py(a);
    firstPoint[a] = n++;
  }
  // Bond i owns points 2i and 2i + 1; points from bondEndCount up to pointCount are atoms without
  // bonds.
  r.bondEndCount = static_cast<int32_t>(2 * mol.bonds.size());
  r.pointCount = n;

  // A circle in each ring of aromatic bonds, as the drawing shows them.
  int rings = 0;
  for (const std::vector<size_t>& ring : AromaticRings(mol)) {
    // Rings beyond the record's limit are left out without an error, unlike surplus bonds, points
    // or labels.
    if (rings == kStructureMaxRings) break;
    // Summed in 64 bits because coordinates near 1e7 would pass the 32-bit limit in a ring of 215
    // atoms.
    int64_t sumX = 0, sumY = 0;
    for (const size_t a : ring) {
      sumX += px(a);
      sumY += py(a);
    }
    const auto count = static_cast<int64_t>(ring.size());
    r.ringX[rings] = static_cast<int32_t>(sumX / count);
    r.ringY[rings] = static_cast<int32_t>(sumY / count);
    ++rings;
  }
  r.ringCount = rings;

  int labels = 0;
  for (size_t a = 0; a < nAtoms; ++a) {
    const std::string label = AtomLabel(mol.atoms[a], AtomHydrogens(mol, a, orderSum), bondCount[a] != 0);
    if (label.empty()) continue;
    if (labels == kStructureMaxLabels) {
      // The record is partly filled by now, so it is cleared again to keep the promise of all
      // zeros on failure.
      std::memset(&r, 0, sizeof r);
      error = "the structure has more than 254 labelled atoms";
      return false;
    }
    if (label.size() > static_cast<size_t>(kStructureLabelSlot)) {
      std::memset(&r, 0, sizeof r);
      error = "the label \"" + label + "\" of atom " + std::to_string(a + 1) + " is longer than the " +
              std::to_string(kStructureLabelSlot) + " characters a record holds";
      return false;
    }
    const int p = firstPoint[a];
    r.labelX[labels] = r.pointX[p];
    r.labelY[labels] = r.pointY[p];
    // The limit of 254 points keeps the index at 253 or less, so it fits in a byte.
    r.labelPoint[labels] = static_cast<uint8_t>(p & 0xFF);
    // No terminator is written: a shorter label is followed by zeros from memset, while one that
    // fills its slot has none after it.
    std::memcpy(r.labelText + labels * kStructureLabelSlot, label.data(), label.size());
    ++labels;
  }
  r.labelCount = labels;
  r.mode = mol.bonds.empty() ? 0 : static_cast<int32_t>(kBondLength / 2);
  return true;
}

}  // namespace formats
