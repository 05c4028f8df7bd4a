// Formula texts of atom lists, reading them back and subtracting losses, the environment
// text of a cleaved bond, drawing segments, rounding to a resolution, highlight points.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dormik/fragments.h"

namespace dormik {

// Carbon comes first and hydrogen second when carbon is present; without carbon, hydrogen takes
// its place in FormulaElementOrder. A count of 1 gets no digit and counts of zero or below are
// left out.
void WriteFormulaText(const std::array<int, kElementCount>& counts, std::string& out) {
  out.clear();
  const auto append = [&out](int element, int count, int digitsFrom) {
    out += ElementSymbol(element);
    if (count >= digitsFrom) out += std::to_string(count);
  };
  const bool carbon = counts[kCarbon] > 0;
  if (carbon) {
    append(kCarbon, counts[kCarbon], 2);
    if (counts[kHydrogen] > 0) append(kHydrogen, counts[kHydrogen], 2);
  }
  for (int e : FormulaElementOrder()) {
    if (e == kCarbon || (e == kHydrogen && carbon)) continue;
    if (counts[static_cast<size_t>(e)] <= 0) continue;
    append(e, counts[static_cast<size_t>(e)], 2);
  }
}

// The last three arguments are corrections and may be negative: a hydrogen shift of -1 turns
// "C7H8" into "C7H7".
void FormulaOfAtoms(const AtomList& atoms, std::string& out, int hydrogens, int sodium, int potassium) {
  std::array<int, kElementCount> counts{};
  for (const MolAtom* a : atoms) {
    ++counts[static_cast<size_t>(a->element)];
    counts[kHydrogen] += a->hydrogens;
    counts[kSodium] += a->sodium;
    counts[kPotassium] += a->potassium;
  }
  counts[kHydrogen] += hydrogens;
  counts[kSodium] += sodium;
  counts[kPotassium] += potassium;
  WriteFormulaText(counts, out);
}

// Consumes one symbol from the front: "Cl2" yields Cl and leaves "2". An unknown symbol is removed
// too, but returns kElementCount; text without a leading capital is left alone.
int ParseElementSymbol(std::string& text) {
  if (text.empty() || text[0] < 'A' || text[0] > 'Z') return kElementCount;
  const size_t n = text.size() > 1 && text[1] >= 'a' && text[1] <= 'z' ? 2 : 1;
  const int e = FindElementSymbol(std::string_view(text).substr(0, n));
  text.erase(0, n);
  return e < 0 ? kElementCount : e;
}

// No digit means a count of 1. Reading stops after nine digits, so the value fits an int.
int ParseElementCount(std::string& text) {
  size_t n = 0;
  int value = 0;
  while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
  if (n == 0) return 1;
  text.erase(0, n);
  return value;
}

// Consumes text up to the first unreadable symbol; a repeated element overwrites its earlier
// count.
void ParseFormulaCounts(std::string& text, std::array<int, kElementCount>& counts) {
  for (;;) {
    const int e = ParseElementSymbol(text);
    if (e >= kElementCount) return;
    counts[static_cast<size_t>(e)] = ParseElementCount(text);
  }
}

// Parses a copy because parsing consumes its input. The formula is rewritten only if neither count
// drops below zero: "C7H8O" less one O and two H becomes "C7H6".
bool SubtractFromFormula(std::string& formula, int e1, int k1, int e2, int k2) {
  std::string copy = formula;
  std::array<int, kElementCount> counts{};
  ParseFormulaCounts(copy, counts);
  counts[static_cast<size_t>(e1)] -= k1;
  counts[static_cast<size_t>(e2)] -= k2;
  if (counts[static_cast<size_t>(e1)] < 0 || counts[static_cast<size_t>(e2)] < 0) return false;
  WriteFormulaText(counts, formula);
  return true;
}

bool SubtractAtomWithHydrogens(std::string& formula, int element, int hydrogens) {
  return SubtractFromFormula(formula, element, 1, kHydrogen, hydrogens);
}

// The end given by from is written first, so the two sides of one bond give mirrored texts.
std::string DescribeEnvironment(const MolBond& bond, const MolAtom* from) {
  const int first = bond.atom(0) == from ? 0 : 1;
  std::string text;
  for (int k = 0; k < 2; ++k) {
    const int i = k == 0 ? first : 1 - first;
    if (k == 1) text += "-";
    text += LookupTypeName(bond.atom(i)->type, false);
    text += "[";
    const auto& list = bond.end[i].descriptors;
    for (size_t j = 0; j < list.size(); ++j) {
      if (list[j].type == kTypeSite) continue;
      if (j > 0) text += ",";
      text += LookupTypeName(list[j].type, false);
      if (list[j].group != kGroupAny) {
        text += "(";
        text += LookupTypeName(list[j].group, true);
        text += ")";
      }
    }
    text += "]";
  }
  return text;
}

// Draws one segment per extra position and marks the first n of them as cut.
void AppendHydrogenSegments(const MolAtom& atom, std::vector<BondSegment>& list, int n) {
  int k = 0;
  for (const auto& [hx, hy] : atom.extraPositions)
    list.push_back(BondSegment{static_cast<uint8_t>(k++ < n ? 1 : 0), atom.x, atom.y, hx, hy});
}

double RoundToResolution(double x, double step) {
  // The negated test also catches NaN. Negative x leaves here too, so the rounding below deals
  // with non-negative values only.
  if (!(step <= 0.5) || step > x || step < x * std::ldexp(1.0, -27)) return x;
  int exponent = 0;
  std::frexp(step, &exponent);  // step = m * 2^exponent, 0.5 <= m < 1; the biased exponent is 1022 + exponent
  // Picks the decimals to keep. A step of 0.005 is 0.64 * 2^-7, so d = ceil(8 * 0.301) = 3, and
  // 123.45678 becomes 123.457.
  int d = static_cast<int>(std::ceil((1023 - (1022 + exponent)) * 0.3010299956639812));
  if (d >= 13 || d < 0) return x;
  static constexpr double kUp[14] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
  static constexpr double kDown[14] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13};
  if (step * kUp[d] > 9) ++d;
  double integral = 0;
  const double fraction = std::modf(x, &integral);
  // Only the fraction is scaled, which saves precision; a fraction that rounds up to 1 carries
  // into the integral part.
  return std::trunc(fraction * kUp[d] + 0.5) * kDown[d] + integral;
}

// Both ends of an uncut segment are flagged 1; an end of a cut segment is flagged only at the
// site. Segments go in whole or not at all, and entries past the count are not written.
void FillHighlightPoints(const std::vector<BondSegment>& segments, int32_t* buffer, bool hasSite, int32_t siteX,
                         int32_t siteY) {
  int32_t* xy = buffer + 1;
  int32_t* flags = buffer + 1 + 2 * DORMIK_HIGHLIGHT_POINTS;
  int count = 0;
  for (const BondSegment& s : segments) {
    if (count + 2 > DORMIK_HIGHLIGHT_POINTS) break;
    for (int e = 0; e < 2; ++e) {
      const int32_t x = e == 0 ? s.x1 : s.x2;
      const int32_t y = e == 0 ? s.y1 : s.y2;
      xy[2 * count] = x;
      xy[2 * count + 1] = y;
      flags[count] = s.cut == 0 ? 1 : (hasSite && x == siteX && y == siteY ? 1 : 0);
      ++count;
    }
  }
  buffer[0] = count;
}

}  // namespace dormik
