/*
 * Reads the molecules of an SD text and turns them into structure records for tests. The text is
 * cut into lines, the lines into blocks ending at $$$$, and a block is read by fixed columns into
 * a TestMolfile, or counted as bad if its header, atoms or bonds do not parse. A TestMolfile can
 * then be made into a StructureRecord, with bond ends as points and labels on atoms other than
 * neutral carbon. The line views point into the caller's text, while the results own their
 * strings.
 */
#include "tolvan/plot/tests/v2000_test_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// A line shorter than the column gives an empty field, where substr alone could throw. Spaces are
// trimmed because from_chars does not skip them, and the carriage return of a CRLF line goes with
// them.
std::string_view Field(std::string_view line, size_t pos, size_t len) {
  if (pos >= line.size()) return {};
  std::string_view f = line.substr(pos, len);
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\r')) f.remove_suffix(1);
  return f;
}

// from_chars takes no plus sign, so it is removed first. On failure v keeps its value, which lets
// callers preset a default.
bool ToInt(std::string_view s, int& v) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
}

bool ToDouble(std::string_view s, double& v) {
  if (s.empty()) return false;
  return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Covers lines first up to but not including last. The counts on the fourth line are checked
// against the block's length before the loops, so these can index lines without further tests.
std::optional<TestMolfile> ParseBlock(const std::vector<std::string_view>& lines, size_t first, size_t last) {
  if (last - first < 4) return std::nullopt;
  TestMolfile mol;
  mol.name = std::string(Field(lines[first], 0, std::string_view::npos));
  const std::string_view counts = lines[first + 3];
  int atoms = 0, bonds = 0;
  if (counts.find("V2000") == std::string_view::npos || !ToInt(Field(counts, 0, 3), atoms) ||
      !ToInt(Field(counts, 3, 3), bonds) || atoms < 0 || bonds < 0 ||
      first + 4 + static_cast<size_t>(atoms) + static_cast<size_t>(bonds) > last)
    return std::nullopt;
  size_t at = first + 4;
  for (int i = 0; i < atoms; ++i, ++at) {
    TestMolfile::Atom a;
    if (!ToDouble(Field(lines[at], 0, 10), a.x) || !ToDouble(Field(lines[at], 10, 10), a.y)) return std::nullopt;
    a.symbol = std::string(Field(lines[at], 31, 3));
    mol.atoms.push_back(a);
  }
  for (int i = 0; i < bonds; ++i, ++at) {
    TestMolfile::Bond b;
    int a1 = 0, a2 = 0;
    if (!ToInt(Field(lines[at], 0, 3), a1) || !ToInt(Field(lines[at], 3, 3), a2) || !ToInt(Field(lines[at], 6, 3), b.type) ||
        a1 < 1 || a2 < 1 || a1 > atoms || a2 > atoms)
      return std::nullopt;
    ToInt(Field(lines[at], 9, 3), b.stereo);
    // The text numbers atoms from 1, the vector from 0; the check above has confined both ends to
    // 1..atoms.
    b.a = a1 - 1;
    b.b = a2 - 1;
    mol.bonds.push_back(b);
  }
  for (; at < last; ++at) {
    const std::string_view l = lines[at];
    if (l.starts_with("M  END")) break;
    if (!l.starts_with("M  CHG")) continue;
    int n = 0;
    ToInt(Field(l, 6, 3), n);
    for (int k = 0; k < n; ++k) {
      int atom = 0, charge = 0;
      // Pairs repeat every 8 columns, the first with its atom at 10 and its charge at 14. A count
      // larger than the line holds adds nothing, since fields past its end are empty and fail
      // ToInt.
      if (ToInt(Field(l, 10 + 8 * k, 3), atom) && ToInt(Field(l, 14 + 8 * k, 3), charge) && atom >= 1 && atom <= atoms)
        mol.atoms[atom - 1].charge = charge;
    }
  }
  return mol;
}

// Usual valences; the first that the bonds do not exceed is taken.
const std::map<std::string, std::vector<int>, std::less<>> kValences = {
    {"H", {1}},  {"B", {3}},    {"N", {3, 5}}, {"O", {2}},  {"F", {1}},  {"Si", {4}}, {"P", {3, 5}},
    {"S", {2, 4, 6}}, {"Cl", {1}}, {"Ge", {4}}, {"Se", {2}}, {"Br", {1}}, {"Sn", {4}}, {"I", {1}}};

}  // namespace

std::vector<TestMolfile> ReadTestSdFile(std::string_view text, int* bad) {
  const std::vector<std::string_view> lines = Lines(text);
  std::vector<TestMolfile> result;
  int failed = 0;
  size_t first = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator closes a block, so lines after the last one are neither parsed nor counted as
    // bad.
    if (!lines[i].starts_with("$$$$")) continue;
    if (auto mol = ParseBlock(lines, first, i)) result.push_back(std::move(*mol));
    else ++failed;
    first = i + 1;
  }
  if (bad) *bad = failed;
  return result;
}

std::string TestAtomLabel(const TestMolfile& mol, size_t atom) {
  const TestMolfile::Atom& a = mol.atoms[atom];
  int bondOrders = 0;
  for (const TestMolfile::Bond& b : mol.bonds) {
    if (b.a == static_cast<int>(atom) || b.b == static_cast<int>(atom)) bondOrders += (b.type >= 1 && b.type <= 3) ? b.type : 1;
  }
  int hydrogens = 0;
  if (const auto it = kValences.find(a.symbol); it != kValences.end()) {
    // Nitrogen and oxygen groups gain a bond with a positive charge and lose one with a negative.
    const bool chargeShiftsValence = a.symbol == "N" || a.symbol == "P" || a.symbol == "O" || a.symbol == "S";
    for (int v : it->second) {
      const int valence = v + (chargeShiftsValence ? a.charge : 0);
      // For N with charge +1 and one single bond, the first valence is 3 + 1 = 4, leaving 3
      // hydrogens: NH3+. Uncharged S with bond orders adding up to 6 passes over 2 and 4 and takes
      // 6, with none left. Elements outside the table, carbon among them, get no hydrogens.
      if (valence >= bondOrders) {
        hydrogens = valence - bondOrders;
        break;
      }
    }
  }
  std::string label = a.symbol;
  if (hydrogens == 1) label += "H";
  else if (hydrogens > 1) label += "H" + std::to_string(hydrogens);
  if (a.charge != 0) {
    label += a.charge > 0 ? "+" : "-";
    if (std::abs(a.charge) > 1) label += std::to_string(std::abs(a.charge));
  }
  return label;
}

std::optional<StructureRecord> BuildTestStructureRecord(const TestMolfile& mol) {
  constexpr double kUnitsPerAngstrom = 20.0;
  std::vector<bool> bonded(mol.atoms.size(), false);
  for (const TestMolfile::Bond& b : mol.bonds) bonded[b.a] = bonded[b.b] = true;
  // Points are two per bond plus one per unbonded atom, so an atom with several bonds takes
  // several points.
  const size_t unbonded = static_cast<size_t>(std::count(bonded.begin(), bonded.end(), false));
  if (mol.bonds.size() > kStructureMaxBonds || 2 * mol.bonds.size() + unbonded > kStructureMaxPoints) return std::nullopt;

  StructureRecord r;
  std::memset(&r, 0, sizeof r);
  const auto x = [&](int atom) { return static_cast<int32_t>(std::lround(mol.atoms[atom].x * kUnitsPerAngstrom)); };
  // y is negated as well as scaled: 1.5 becomes -30.
  const auto y = [&](int atom) { return static_cast<int32_t>(std::lround(-mol.atoms[atom].y * kUnitsPerAngstrom)); };
  std::vector<int> firstPoint(mol.atoms.size(), -1);
  int points = 0;
  const auto addPoint = [&](int atom) {
    r.pointX[points] = x(atom);
    r.pointY[points] = y(atom);
    if (firstPoint[atom] < 0) firstPoint[atom] = points;
    ++points;
  };
  double totalLength = 0;
  for (size_t i = 0; i < mol.bonds.size(); ++i) {
    const TestMolfile::Bond& b = mol.bonds[i];
    addPoint(b.a);
    addPoint(b.b);
    r.bondType[i] = static_cast<uint8_t>(b.type - 1);
    r.bondStereo[i] = static_cast<int8_t>(b.stereo);
    totalLength += std::hypot(x(b.a) - x(b.b), y(b.a) - y(b.b));
  }
  // Unbonded atoms come after the bond ends, so points 2i and 2i + 1 stay the ends of bond i.
  for (size_t a = 0; a < mol.atoms.size(); ++a) {
    if (!bonded[a]) addPoint(static_cast<int>(a));
  }
  r.bondEndCount = static_cast<int32_t>(2 * mol.bonds.size());
  r.pointCount = points;

  int labels = 0;
  for (size_t a = 0; a < mol.atoms.size() && labels < kStructureMaxLabels; ++a) {
    if (mol.atoms[a].symbol == "C" && mol.atoms[a].charge == 0) continue;
    const std::string text = TestAtomLabel(mol, a);
    r.labelX[labels] = x(static_cast<int>(a));
    r.labelY[labels] = y(static_cast<int>(a));
    r.labelPoint[labels] = static_cast<uint8_t>(firstPoint[a] & 0xFF);
    std::memcpy(r.labelText + labels * kStructureLabelSlot, text.data(), std::min<size_t>(text.size(), kStructureLabelSlot));
    ++labels;
  }
  r.labelCount = labels;
  // Half the mean bond length in record units, rounded and held to at most 10: a mean of 16 gives
  // 8, one of 30 gives 15 and is cut to 10. Without bonds it is 0.
  const double radius = mol.bonds.empty() ? 0 : totalLength / static_cast<double>(mol.bonds.size()) / 2;
  r.mode = static_cast<int32_t>(std::min(10L, std::lround(radius)));
  return r;
}
