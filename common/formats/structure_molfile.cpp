#include "common/formats/structure_molfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace formats {
namespace {

// Mass number of the most abundant isotope of each element (the longest-lived one for the
// elements without a stable isotope); D and T are the hydrogen isotopes.
struct ElementMass {
  const char* symbol;
  int mass;
};
constexpr ElementMass kElements[] = {
    {"H", 1},    {"D", 2},    {"T", 3},    {"He", 4},   {"Li", 7},   {"Be", 9},   {"B", 11},   {"C", 12},
    {"N", 14},   {"O", 16},   {"F", 19},   {"Ne", 20},  {"Na", 23},  {"Mg", 24},  {"Al", 27},  {"Si", 28},
    {"P", 31},   {"S", 32},   {"Cl", 35},  {"Ar", 40},  {"K", 39},   {"Ca", 40},  {"Sc", 45},  {"Ti", 48},
    {"V", 51},   {"Cr", 52},  {"Mn", 55},  {"Fe", 56},  {"Co", 59},  {"Ni", 58},  {"Cu", 63},  {"Zn", 64},
    {"Ga", 69},  {"Ge", 74},  {"As", 75},  {"Se", 80},  {"Br", 79},  {"Kr", 84},  {"Rb", 85},  {"Sr", 88},
    {"Y", 89},   {"Zr", 90},  {"Nb", 93},  {"Mo", 98},  {"Tc", 98},  {"Ru", 102}, {"Rh", 103}, {"Pd", 106},
    {"Ag", 107}, {"Cd", 114}, {"In", 115}, {"Sn", 120}, {"Sb", 121}, {"Te", 130}, {"I", 127},  {"Xe", 132},
    {"Cs", 133}, {"Ba", 138}, {"La", 139}, {"Ce", 140}, {"Pr", 141}, {"Nd", 142}, {"Pm", 145}, {"Sm", 152},
    {"Eu", 153}, {"Gd", 158}, {"Tb", 159}, {"Dy", 164}, {"Ho", 165}, {"Er", 166}, {"Tm", 169}, {"Yb", 174},
    {"Lu", 175}, {"Hf", 180}, {"Ta", 181}, {"W", 184},  {"Re", 187}, {"Os", 192}, {"Ir", 193}, {"Pt", 195},
    {"Au", 197}, {"Hg", 202}, {"Tl", 205}, {"Pb", 208}, {"Bi", 209}, {"Po", 209}, {"At", 210}, {"Rn", 222},
    {"Fr", 223}, {"Ra", 226}, {"Ac", 227}, {"Th", 232}, {"Pa", 231}, {"U", 238},  {"Np", 237}, {"Pu", 244},
    {"Am", 243}, {"Cm", 247}, {"Bk", 247}, {"Cf", 251}, {"Es", 252}, {"Fm", 257}, {"Md", 258}, {"No", 259},
    {"Lr", 262}};

int MassOf(std::string_view symbol) {
  for (const auto& e : kElements)
    if (symbol == e.symbol) return e.mass;
  return -1;
}

bool IsElement(std::string_view symbol) { return MassOf(symbol) > 0; }

constexpr double kMolBondLength = 1.5;   // molfile units per average bond
constexpr double kRecordBondLength = 20;  // record units per average bond (the molfile reader's scale)
constexpr int kMaxFormulaCount = 100000;

// Reads a label as the molfile reader writes them: element (or D, T), then "H" with an
// optional count, then "." or ":" for a radical, then "+" or "-" with an optional count.
// Anything else makes the whole label an alias atom without hydrogens.
MolAtom AtomFromLabel(std::string_view label) {
  MolAtom atom;
  atom.hydrogens = 0;
  size_t i = 0;
  std::string symbol;
  if (!label.empty() && std::isupper(static_cast<unsigned char>(label[0]))) {
    symbol = label.substr(0, 1);
    if (label.size() > 1 && std::islower(static_cast<unsigned char>(label[1])) && IsElement(label.substr(0, 2)))
      symbol = label.substr(0, 2);
    i = symbol.size();
  }
  auto number = [&](int fallback) {
    if (i >= label.size() || !std::isdigit(static_cast<unsigned char>(label[i]))) return fallback;
    int v = 0;
    while (i < label.size() && std::isdigit(static_cast<unsigned char>(label[i])) && v < 1000) v = v * 10 + (label[i++] - '0');
    return v;
  };
  bool ok = !symbol.empty() && IsElement(symbol);
  if (ok && i < label.size() && label[i] == 'H') {
    ++i;
    atom.hydrogens = number(1);
  }
  if (ok && i < label.size() && (label[i] == '.' || label[i] == ':')) atom.radical = label[i++] == '.' ? 2 : 1;
  if (ok && i < label.size() && (label[i] == '+' || label[i] == '-')) {
    const int sign = label[i++] == '+' ? 1 : -1;
    atom.charge = sign * std::min(number(1), 15);
  }
  if (!ok || i != label.size()) {
    atom = MolAtom{};
    atom.hydrogens = 0;
    atom.symbol = std::string(label);
    return atom;
  }
  if (symbol == "D" || symbol == "T") {
    atom.isotope = symbol == "D" ? 2 : 3;
    symbol = "H";
  }
  atom.symbol = symbol;
  return atom;
}

std::string MolfileTextLine(std::string_view text) {
  std::string out(text.substr(0, 80));
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

// Bond types a record holds: connection-table types 1 to 8 (single, double, triple,
// aromatic, single or double, single or aromatic, double or aromatic, any), less 1.
constexpr int kRecordBondTypeCount = 8;

// "M  CHG", "M  RAD" and "M  ISO" lines, at most eight entries a line.
void PropertyLines(std::string& out, const char* tag, const std::vector<std::pair<int, int>>& entries) {
  for (size_t from = 0; from < entries.size(); from += 8) {
    const size_t n = std::min<size_t>(8, entries.size() - from);
    char buf[16];
    std::snprintf(buf, sizeof buf, "M  %s%3zu", tag, n);
    out += buf;
    for (size_t k = from; k < from + n; ++k) {
      std::snprintf(buf, sizeof buf, " %3d %3d", entries[k].first, entries[k].second);
      out += buf;
    }
    out += "\r\n";
  }
}

}  // namespace

bool StructureToMolecule(const StructureRecord& record, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  const StructureRecordCounts c = CheckedStructureCounts(record);
  if (c.damaged) {
    error = "the structure record is damaged (its counts are beyond its arrays)";
    return false;
  }
  // A type beyond the eight a drawing knows would be written where no reader takes it.
  for (int b = 0; b < c.bonds; ++b) {
    if (record.bondType[b] >= kRecordBondTypeCount) {
      error = "the structure record is damaged (bond " + std::to_string(b + 1) + " has the unknown type " +
              std::to_string(record.bondType[b] + 1) + ")";
      return false;
    }
  }
  // Atoms are the distinct points, in the order they first appear.
  std::vector<int> atomOfPoint(static_cast<size_t>(c.points), 0);
  std::vector<std::pair<int32_t, int32_t>> at;
  for (int p = 0; p < c.points; ++p) {
    // Packed fields are copied out first: a reference to them may be misaligned.
    const int32_t x = record.pointX[p], y = record.pointY[p];
    const std::pair<int32_t, int32_t> xy{x, y};
    auto found = std::find(at.begin(), at.end(), xy);
    if (found == at.end()) {
      at.push_back(xy);
      found = at.end() - 1;
    }
    atomOfPoint[static_cast<size_t>(p)] = static_cast<int>(found - at.begin());
  }
  mol.atoms.resize(at.size());
  for (size_t a = 0; a < at.size(); ++a) {
    mol.atoms[a].symbol = "C";
    // In double: the record's y axis points down, and a damaged record may hold INT32_MIN.
    mol.atoms[a].x = static_cast<double>(at[a].first) * kMolBondLength / kRecordBondLength;
    mol.atoms[a].y = -static_cast<double>(at[a].second) * kMolBondLength / kRecordBondLength;
  }
  for (int b = 0; b < c.bonds; ++b) {
    const int first = atomOfPoint[static_cast<size_t>(2 * b)], second = atomOfPoint[static_cast<size_t>(2 * b + 1)];
    if (first == second) continue;  // a bond of no length joins nothing
    MolBond bond;
    bond.first = first + 1;
    bond.second = second + 1;
    bond.type = record.bondType[b] + 1;
    const int stereo = record.bondStereo[b];
    if (stereo == 1 || stereo == 4 || stereo == 6) bond.stereo = stereo;
    else if (stereo == -1 || stereo == -6) {  // drawn from the second end
      std::swap(bond.first, bond.second);
      bond.stereo = -stereo;
    }
    mol.bonds.push_back(bond);
  }
  for (int k = 0; k < c.labels; ++k) {
    const char* slot = record.labelText + static_cast<size_t>(k) * static_cast<size_t>(c.labelSlotWidth);
    const std::string_view label(slot, strnlen(slot, static_cast<size_t>(c.labelSlotWidth)));
    if (label.empty()) continue;
    // The label's atom: its point when that lies under the label, else the point there.
    const int32_t x = record.labelX[k], y = record.labelY[k];
    const std::pair<int32_t, int32_t> xy{x, y};
    const int p = record.labelPoint[k];
    int atom = -1;
    if (p < c.points && at[static_cast<size_t>(atomOfPoint[static_cast<size_t>(p)])] == xy)
      atom = atomOfPoint[static_cast<size_t>(p)];
    else if (auto found = std::find(at.begin(), at.end(), xy); found != at.end())
      atom = static_cast<int>(found - at.begin());
    if (atom < 0) continue;
    MolAtom& a = mol.atoms[static_cast<size_t>(atom)];
    const MolAtom labelled = AtomFromLabel(label);
    a.symbol = labelled.symbol;
    a.charge = labelled.charge;
    a.radical = labelled.radical;
    a.isotope = labelled.isotope;
    a.hydrogens = labelled.hydrogens;
  }
  return true;
}

namespace {

// The widest coordinates a "%10.4f" column holds: 99999.9999 and -9999.9999.
constexpr double kMaxColumnCoordinate = 99999.9999;
constexpr double kMinColumnCoordinate = -9999.9999;

// The atoms' coordinates as the fixed columns can hold them: unchanged when they fit;
// otherwise centred on the middle of the drawing and, when that is not enough, shrunk alike
// in both directions, so the drawing keeps its shape (a lone atom far from the rest, or a
// damaged record's coordinates, would otherwise run into the next column and the file
// would not read back).
std::vector<std::pair<double, double>> WritableCoordinates(const ParsedMolecule& mol) {
  std::vector<std::pair<double, double>> xy;
  for (const MolAtom& atom : mol.atoms)
    xy.emplace_back(std::isfinite(atom.x) ? atom.x : 0.0, std::isfinite(atom.y) ? atom.y : 0.0);
  if (xy.empty()) return xy;
  double minX = xy[0].first, maxX = minX, minY = xy[0].second, maxY = minY;
  for (const auto& [x, y] : xy) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  if (std::min(minX, minY) >= kMinColumnCoordinate && std::max(maxX, maxY) <= kMaxColumnCoordinate) return xy;
  const double centreX = minX / 2 + maxX / 2, centreY = minY / 2 + maxY / 2;
  const double reach = std::max(maxX / 2 - minX / 2, maxY / 2 - minY / 2);
  const double limit = -kMinColumnCoordinate;
  const double scale = reach > limit ? limit / reach : 1.0;
  for (auto& [x, y] : xy) {
    x = std::clamp((x - centreX) * scale, -limit, limit);
    y = std::clamp((y - centreY) * scale, -limit, limit);
  }
  return xy;
}

// Whether an atom line's symbol column can hold `symbol`: a blank or a control character
// (a damaged record's label may hold them) would end the field where no reader expects it.
bool FitsSymbolColumn(std::string_view symbol) {
  return !symbol.empty() && std::none_of(symbol.begin(), symbol.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
  });
}

// The text of an alias line: one line, its control characters shown as '?'.
std::string AliasLineText(std::string_view text) {
  std::string out(text.substr(0, 80));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 0x7F) c = '?';
  }
  return out;
}

}  // namespace

std::string WriteMolfile(const ParsedMolecule& mol, std::string_view name, std::string_view comment) {
  std::string out;
  out.reserve(128 + 70 * mol.atoms.size() + 16 * mol.bonds.size());
  out += MolfileTextLine(name) + "\r\n";
  char buf[128];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::snprintf(buf, sizeof buf, "  Tolvan32%02d%02d%02d%02d%02d2D", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, tm.tm_hour,
                tm.tm_min);
  out += buf;
  out += "\r\n" + MolfileTextLine(comment) + "\r\n";
  std::snprintf(buf, sizeof buf, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\r\n", mol.atoms.size(), mol.bonds.size());
  out += buf;
  const std::vector<int> sums = BondOrderSums(mol);
  const std::vector<std::pair<double, double>> xy = WritableCoordinates(mol);
  std::vector<std::pair<int, int>> charges, radicals, isotopes;
  std::vector<std::pair<int, std::string>> aliases;
  for (size_t a = 0; a < mol.atoms.size(); ++a) {
    const MolAtom& atom = mol.atoms[a];
    int valence = atom.valence;
    if (atom.hydrogens >= 0) {
      MolAtom plain = atom;
      plain.valence = 0;
      if (ImplicitHydrogens(plain, sums[a]) != atom.hydrogens) {
        valence = sums[a] + atom.hydrogens;
        if (valence == 0) valence = 15;
      } else {
        valence = 0;
      }
    }
    const int number = static_cast<int>(a) + 1;
    // A symbol the column cannot hold is written as an atom of any kind, "*", that shows
    // the label as its alias.
    const bool fits = FitsSymbolColumn(atom.symbol);
    if (!fits) aliases.emplace_back(number, AliasLineText(atom.symbol));
    const std::string symbol = fits ? atom.symbol.substr(0, 3) : std::string("*");
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0%3d  0  0  0  0  0  0\r\n", xy[a].first, xy[a].second, 0.0,
                  symbol.c_str(), std::clamp(valence, 0, 15));
    out += buf;
    if (atom.charge != 0) charges.emplace_back(number, atom.charge);
    if (atom.radical != 0) radicals.emplace_back(number, atom.radical);
    if (atom.isotope != 0) isotopes.emplace_back(number, atom.isotope);
  }
  for (const auto& b : mol.bonds) {
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%3d\r\n", b.first, b.second, b.type, b.stereo);
    out += buf;
  }
  PropertyLines(out, "CHG", charges);
  PropertyLines(out, "RAD", radicals);
  PropertyLines(out, "ISO", isotopes);
  for (const auto& [number, text] : aliases) {
    std::snprintf(buf, sizeof buf, "A  %3d\r\n", number);
    out += buf;
    out += text + "\r\n";
  }
  out += "M  END\r\n";
  return out;
}

std::map<std::string, int> MoleculeElementCounts(const ParsedMolecule& mol) {
  std::map<std::string, int> counts;
  const std::vector<int> sums = BondOrderSums(mol);
  for (size_t a = 0; a < mol.atoms.size(); ++a) {
    const MolAtom& atom = mol.atoms[a];
    std::string symbol = atom.symbol;
    if (symbol == "H" && (atom.isotope == 2 || atom.massDiff == 1)) symbol = "D";
    else if (symbol == "H" && (atom.isotope == 3 || atom.massDiff == 2)) symbol = "T";
    ++counts[IsElement(symbol) ? symbol : "?"];
    if (const int h = AtomHydrogens(mol, a, sums); h > 0) counts["H"] += h;
  }
  return counts;
}

std::string HillFormula(const std::map<std::string, int>& counts) {
  std::string out;
  auto put = [&out](const std::string& symbol, int n) {
    if (n <= 0) return;
    out += symbol;
    if (n > 1) out += std::to_string(n);
  };
  const bool carbon = counts.count("C") != 0;
  if (carbon) {
    put("C", counts.at("C"));
    if (counts.count("H")) put("H", counts.at("H"));
  }
  for (const auto& [symbol, n] : counts) {
    if (symbol == "?" || (carbon && (symbol == "C" || symbol == "H"))) continue;
    put(symbol, n);
  }
  if (counts.count("?")) out += '?';
  return out;
}

bool ParseFormulaCounts(std::string_view formula, std::map<std::string, int>& counts) {
  counts.clear();
  std::string_view f = formula;
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  if (!f.empty() && f.front() == '[') {
    const size_t close = f.rfind(']');
    if (close == std::string_view::npos) return false;
    f = f.substr(1, close - 1);
  } else {
    while (!f.empty() && (f.back() == '+' || f.back() == '-')) f.remove_suffix(1);
  }
  if (f.empty()) return false;
  std::vector<std::map<std::string, int>> stack(1);
  size_t i = 0;
  auto count = [&]() -> int {
    if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) return 1;
    int64_t v = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
      v = v * 10 + (f[i++] - '0');
      if (v > kMaxFormulaCount) return -1;
    }
    return static_cast<int>(v);
  };
  while (i < f.size()) {
    const char ch = f[i];
    if (ch == '(') {
      if (stack.size() > 16) return false;
      stack.emplace_back();
      ++i;
    } else if (ch == ')') {
      if (stack.size() < 2) return false;
      ++i;
      const int n = count();
      if (n < 0) return false;
      auto inner = std::move(stack.back());
      stack.pop_back();
      for (const auto& [s, k] : inner) {
        if (static_cast<int64_t>(k) * n + stack.back()[s] > kMaxFormulaCount) return false;
        stack.back()[s] += k * n;
      }
    } else if (std::isupper(static_cast<unsigned char>(ch))) {
      std::string symbol(1, ch);
      ++i;
      if (i < f.size() && std::islower(static_cast<unsigned char>(f[i]))) symbol += f[i++];
      if (!IsElement(symbol)) return false;
      const int n = count();
      if (n < 0 || stack.back()[symbol] + n > kMaxFormulaCount) return false;
      stack.back()[symbol] += n;
    } else {
      return false;
    }
  }
  if (stack.size() != 1) return false;
  for (const auto& [s, n] : stack.front())
    if (n > 0) counts[s] = n;
  return !counts.empty();
}

int64_t NominalMass(const std::map<std::string, int>& counts) {
  int64_t mass = 0;
  for (const auto& [symbol, n] : counts) {
    const int m = MassOf(symbol);
    if (m < 0) return -1;
    mass += static_cast<int64_t>(m) * n;
  }
  return mass;
}

}  // namespace formats
