/*
 * Parses formulas without parentheses and computes their masses and isotope patterns by repeated
 * convolution of per-element patterns. The text first becomes a list of distinct elements with
 * counts; the masses and the spread that sizes the window come from that list, and the pattern
 * work follows. One pattern routine keeps relative abundances from index 0 up; the other also
 * carries mass-defect moments in a sliding window, whose every shift must be recorded to recover
 * absolute masses. Working buffers are local to each call. The parser writes `status` only for a
 * count out of range, so it must be initialised beforehand.
 */
#include "common/chem/isotope_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ascii.h"

namespace chem {
namespace {

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiSpace;
using platform::IsAsciiUpper;

// Reads a signed decimal count at `pos` the way strtol does (leading white space and a sign
// accepted; saturating). Without digits `pos` stays and false is returned.
bool ReadCount(std::string_view text, size_t& pos, int64_t& value) {
  size_t p = pos;
  while (p < text.size() && IsAsciiSpace(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || !IsAsciiDigit(text[p])) return false;
  int64_t v = 0;
  while (p < text.size() && IsAsciiDigit(text[p])) {
    // Clamping after each digit keeps v * 10 far inside int64_t, and a clamped value stays clamped
    // however many digits follow.
    v = std::min<int64_t>(v * 10 + (text[p] - '0'), INT32_MAX);
    ++p;
  }
  value = negative ? -v : v;
  // `pos` moves only once digits were found, so a lone sign or trailing blank stays in the text
  // for the caller to meet.
  pos = p;
  return true;
}

constexpr int kMinWindow = 150;
constexpr int kMaxWindow = 1024;
// An upper limit on the relative threshold: callers can lower it but not raise it above this.
constexpr double kMaxRelativeThreshold = 5e-8;
// Two values of 2^500 multiply to 2^1000, still below the double limit near 2^1024, which is why
// patterns are rescaled before a convolution.
const double kBig = std::ldexp(1.0, 500);
const double kSmall = std::ldexp(1.0, -500);

// A pattern with its moment arrays: abundance, abundance x defect, abundance x defect^2.
struct Moments {
  std::vector<double> a, m, v;
  int length = 0;
  explicit Moments(int w, bool second) : a(static_cast<size_t>(w)), m(static_cast<size_t>(w)), v(second ? static_cast<size_t>(w) : 0) {}
  bool second() const { return !v.empty(); }
  // Scales all three arrays by the same factor, so the ratios m/a and v/a, from which the masses
  // are later taken, do not change. Only the entry at `mode` is tested, so it has to be the index
  // of the peak.
  void Rescale(int mode) {
    if (a[static_cast<size_t>(mode)] <= kBig) return;
    for (int k = 0; k < length; ++k) {
      a[static_cast<size_t>(k)] *= kSmall;
      m[static_cast<size_t>(k)] *= kSmall;
      if (second()) v[static_cast<size_t>(k)] *= kSmall;
    }
  }
};

// out = x * y, index i + j - h kept within the window.
void Convolve(const Moments& x, const Moments& y, int h, int window, Moments& out) {
  // `out` is cleared before the inputs are read, so it must be neither x nor y; x and y may be the
  // same pattern.
  std::fill(out.a.begin(), out.a.end(), 0.0);
  std::fill(out.m.begin(), out.m.end(), 0.0);
  std::fill(out.v.begin(), out.v.end(), 0.0);
  const bool second = out.second();
  for (int i = 0; i < x.length; ++i) {
    const double xa = x.a[static_cast<size_t>(i)];
    if (!(xa > 0)) continue;
    const double xm = x.m[static_cast<size_t>(i)];
    const double xv = second ? x.v[static_cast<size_t>(i)] : 0.0;
    // These bounds keep i + j - h between 0 and window - 1; products that fall outside are dropped
    // at either end.
    const int jFirst = std::max(0, h - i);
    const int jLast = std::min(y.length, window + h - i);
    for (int j = jFirst; j < jLast; ++j) {
      const size_t k = static_cast<size_t>(i + j - h);
      const double ya = y.a[static_cast<size_t>(j)];
      const double ym = y.m[static_cast<size_t>(j)];
      out.a[k] += ya * xa;
      // Defects add when atoms combine, so the abundance-weighted sum follows the product rule;
      // the second moment gains the cross term 2 * ym * xm from (dx + dy)^2.
      out.m[k] += ya * xm + ym * xa;
      if (second) out.v[k] += ya * xv + y.v[static_cast<size_t>(j)] * xa + 2 * ym * xm;
    }
  }
  // The last index reached is (x.length - 1) + (y.length - 1) - h. Lengths 3 and 4 with h = 0 give
  // 6 entries.
  out.length = std::min(x.length + y.length - h - 1, window);
}

// Multiplies the accumulated pattern `r` by the element's pattern raised to `count`, by
// square-and-multiply over the bits of the count. Returns the shift added to r.
int MultiplyElement(Moments& r, double& centroid, const IsotopeRecord& iso, int32_t count, int window, Moments& scratch) {
  const bool second = r.second();
  Moments p(window, second);
  const int n = std::min(window, kIsotopeCoefficients);
  double sum = 0, first = 0;
  for (int k = 0; k < n; ++k) {
    const double c = iso.coef[k];
    p.a[static_cast<size_t>(k)] = c;
    p.m[static_cast<size_t>(k)] = c * iso.mass_defect[k];
    if (second) p.v[static_cast<size_t>(k)] = p.m[static_cast<size_t>(k)] * iso.mass_defect[k];
    if (c != 0) p.length = k + 1;
    sum += c;
    first += k * c;
  }
  // Mean index of a single atom's pattern. The mean of a power is that power times t1, so the
  // centroid can be tracked without summing the arrays.
  const double t1 = sum > 0 ? first / sum : 0.0;
  double t = t1;
  int64_t power = 1;
  int powerShift = 0;
  // A negative centroid means "not known" and is computed from the pattern itself.
  if (centroid < 0) {
    double s = 0, w = 0;
    for (int k = 0; k < r.length; ++k) {
      s += r.a[static_cast<size_t>(k)];
      w += k * r.a[static_cast<size_t>(k)];
    }
    centroid = s > 0 ? w / s : 0;
  }
  int modeP = static_cast<int>(std::max_element(p.a.begin(), p.a.begin() + std::max(1, p.length)) - p.a.begin());
  int modeR = ArgMaxNear(r.a, centroid, r.length);
  int shift = 0;
  // For a count of 6 (binary 110), the pattern is squared, multiplied in as the 2nd power, squared
  // again and multiplied in as the 4th.
  for (uint32_t bits = static_cast<uint32_t>(count); bits != 0; bits >>= 1) {
    if (bits & 1u) {
      // Drops enough low entries to put the product's mode at the window's middle. With a window
      // of 150 and modes 100 and 60, h is 85 and the mode lands at 75; while the modes sum to 75
      // or less nothing is dropped.
      const int h = std::max(0, modeP + modeR - window / 2);
      p.Rescale(modeP);
      r.Rescale(modeR);
      Convolve(p, r, h, window, scratch);
      std::swap(r.a, scratch.a);
      std::swap(r.m, scratch.m);
      std::swap(r.v, scratch.v);
      r.length = scratch.length;
      // p's own index 0 already stands powerShift places up, so the product moves by both amounts.
      // The centroid below subtracts only h because t is already net of powerShift.
      shift += h + powerShift;
      centroid = centroid + t - h;
      modeR = ArgMaxNear(r.a, centroid, r.length);
    }
    // No squaring after the last set bit, since that power would not be used.
    if ((bits >> 1) != 0) {
      int h = 2 * modeP - window / 2;
      if (h < 1) h = 0;
      p.Rescale(modeP);
      Convolve(p, p, h, window, scratch);
      std::swap(p.a, scratch.a);
      std::swap(p.m, scratch.m);
      std::swap(p.v, scratch.v);
      p.length = scratch.length;
      power *= 2;
      // Squaring doubles the displacement p already had, then adds the new one.
      powerShift = h + 2 * powerShift;
      t = static_cast<double>(power) * t1 - powerShift;
      modeP = ArgMaxNear(p.a, t, p.length);
    }
  }
  return shift;
}

// Elements of the parsed items, looked up in the isotope table by symbol.
const IsotopeRecord* FindIsotopes(const ElementTables& tables, const FormulaItem& item) {
  for (const IsotopeRecord& iso : tables.isotope) {
    if (iso.symb[0] == '\0') break;
    // A one-letter symbol holds a NUL in second place, so "C" does not match "Cl".
    if (iso.symb[0] == item.symbol[0] && iso.symb[1] == item.symbol[1]) return &iso;
  }
  return nullptr;
}

}  // namespace

int ArgMaxNear(std::span<const double> values, double centre, int length) {
  length = std::min<int>(length, static_cast<int>(values.size()));
  if (length <= 0) return 0;
  const int b = static_cast<int>(std::floor(centre + 0.5));
  int best = 0;
  for (int k = std::max(1, b - 4); k <= b + 4 && k < length; ++k) {
    if (values[static_cast<size_t>(k)] > values[static_cast<size_t>(best)]) best = k;
  }
  return best;
}

// Returns the number of distinct elements, or 0 when the text is refused; `items` may then be
// partly filled and lack its end marker. Counts out of range set `status` but do not stop the
// parse, so callers must look at both.
int ParseFormulaElements(std::string_view text, std::span<FormulaItem> items, int capacity, int32_t& status) {
  // One place is held back for the blank item that ends the list.
  capacity = std::min<int>(capacity, static_cast<int>(items.size()) - 1);
  if (capacity < 0 || text.empty()) return 0;
  int n = 0;
  size_t pos = 0;
  while (pos < text.size() && n < capacity) {
    if (!IsAsciiUpper(text[pos])) return 0;
    char symbol[2] = {text[pos++], '\0'};
    if (pos < text.size() && IsAsciiLower(text[pos])) symbol[1] = text[pos++];
    const int element = FindElement(std::string_view(symbol, symbol[1] ? 2 : 1));
    if (element < 0) return 0;
    int64_t count = 1;
    // A missing number leaves the count at 1, whereas a written 0, as in "C0", refuses the
    // formula.
    if (ReadCount(text, pos, count) && count == 0) return 0;
    if (count > kMaxFormulaCount) status = kFormulaCountTooHigh;
    if (count < 0) status = kFormulaCountNegative;
    int i = 0;
    while (i < n && items[static_cast<size_t>(i)].element != element) ++i;
    FormulaItem& item = items[static_cast<size_t>(i)];
    // A repeated element adds to its first entry: "CH3CH2OH" becomes C 2, H 6, O 1, in order of
    // first appearance.
    if (i < n) {
      const int64_t sum = std::clamp<int64_t>(int64_t{item.count} + count, INT32_MIN, INT32_MAX);
      if (sum > kMaxFormulaCount) status = kFormulaCountTooHigh;
      item.count = static_cast<int32_t>(sum);
    } else {
      item = FormulaItem{{symbol[0], symbol[1]}, '\0', static_cast<uint8_t>(element), static_cast<int32_t>(count)};
      ++n;
    }
  }
  // Text left over here means the list was full before the end.
  if (pos < text.size()) return 0;
  items[static_cast<size_t>(n)] = FormulaItem{};
  return n;
}

// Returns the total number of atoms with positive counts, 0 if the formula is refused or has none;
// `masses` may be null.
int FormulaMasses(const ElementTables& tables, std::string_view text, std::span<FormulaItem> items, int capacity,
                  int32_t& status, FormulaMassResult* masses) {
  const int n = ParseFormulaElements(text, items, capacity, status);
  if (n == 0) return 0;
  FormulaMassResult r;
  double uncertainty = 0, variance = 0;
  int64_t atoms = 0, nominal = 0;
  for (int i = 0; i < n; ++i) {
    const FormulaItem& item = items[static_cast<size_t>(i)];
    if (item.count <= 0) continue;
    if (item.count > kMaxFormulaCount) status = kFormulaCountTooHigh;
    const ElementRecord& e = tables.at[item.element];
    const IsotopeRecord& iso = tables.isotope[item.element];
    nominal += int64_t{item.count} * e.wt;
    r.exactMass += item.count * e.exact_wt;
    // Atoms of one element share the same error in its mass, so the count is multiplied in before
    // squaring. Isotope variation is independent from atom to atom, so the variance below grows
    // linearly with the count.
    uncertainty += std::pow(item.count * e.exact_wt_unc, 2);
    variance += item.count * iso.variance;
    atoms += item.count;
  }
  r.exactMassSd = std::sqrt(uncertainty);
  r.nominalSd = std::sqrt(variance);
  r.nominalMass = static_cast<int32_t>(std::clamp<int64_t>(nominal, INT32_MIN, INT32_MAX));
  if (masses != nullptr) *masses = r;
  return static_cast<int>(std::min<int64_t>(atoms, INT32_MAX));
}

// Returns 1 on success and -1 for a refused formula, a negative count or an empty output. An
// element without an isotope record is skipped here, whereas ComputeIsotopePattern fails on it.
int NominalIsotopePattern(const ElementTables& tables, std::string_view text, std::span<double> abundance,
                          int32_t& offset, int32_t& status) {
  FormulaItem items[kFormulaItemCapacity + 1];
  const int n = ParseFormulaElements(text, items, kFormulaItemCapacity, status);
  if (n == 0 || status == kFormulaCountNegative || abundance.empty()) return -1;
  const size_t length = abundance.size();
  std::fill(abundance.begin(), abundance.end(), 0.0);
  abundance[0] = 1.0;
  offset = 0;
  std::vector<double> power(length), scratch(length);
  // Every product is divided by its largest value, so that large counts of polyisotopic
  // elements cannot overflow; only relative abundances are wanted.
  auto multiply = [&](std::span<double> into, std::span<const double> by) {
    std::fill(scratch.begin(), scratch.end(), 0.0);
    for (size_t i = 0; i < length; ++i) {
      if (!(by[i] > 0)) continue;
      // Entries past the output's end are dropped. Products only move to higher indexes, so the
      // kept entries do not depend on the lost ones, apart from the common scale.
      for (size_t j = 0; i + j < length; ++j) scratch[i + j] += by[i] * into[j];
    }
    const double top = *std::max_element(scratch.begin(), scratch.end());
    for (size_t k = 0; k < length; ++k) into[k] = top > 0 ? scratch[k] / top : scratch[k];
  };
  for (int i = 0; i < n; ++i) {
    const FormulaItem& item = items[i];
    const IsotopeRecord* iso = FindIsotopes(tables, item);
    if (iso == nullptr || item.count <= 0) continue;
    std::fill(power.begin(), power.end(), 0.0);
    for (size_t k = 0; k < std::min<size_t>(length, kIsotopeCoefficients); ++k) power[k] = iso->coef[k];
    for (uint32_t bits = static_cast<uint32_t>(item.count); bits != 0; bits >>= 1) {
      if (bits & 1u) multiply(abundance, power);
      if ((bits >> 1) != 0) {
        const std::vector<double> base = power;
        multiply(power, base);
      }
    }
    offset += iso->off * item.count;
  }
  const double top = *std::max_element(abundance.begin(), abundance.end());
  if (top != 0) {
    for (double& a : abundance) a /= top;
  }
  return 1;
}

// Returns the number of peaks listed in `peakIndex`, or -1 on failure. With an empty `abundance`
// only the masses are filled in and the atom count is returned instead.
int ComputeIsotopePattern(const ElementTables& tables, std::string_view text, std::span<double> abundance,
                          std::span<double> mass, std::span<double> massSd, std::span<int32_t> peakIndex,
                          double thresholdBase, double thresholdPercent, IsotopePatternResult& result) {
  result = IsotopePatternResult{};
  FormulaItem items[kFormulaItemCapacity + 1];
  FormulaMassResult masses;
  const int atoms = FormulaMasses(tables, text, items, kFormulaItemCapacity, result.status, &masses);
  if (atoms == 0 || result.status < 0) return -1;
  result.nominalMass = masses.nominalMass;
  result.exactMass = masses.exactMass;
  result.exactMassSd = masses.exactMassSd;
  result.nominalSd = masses.nominalSd;
  const int capacity = static_cast<int>(abundance.size());
  if (capacity == 0) return atoms;
  if (mass.size() < abundance.size() || peakIndex.size() < abundance.size() ||
      (!massSd.empty() && massSd.size() < abundance.size()))
    return -1;

  // The window spans 16 standard deviations of the nominal mass within its limits: a deviation of
  // 5 gives 80, raised to 150; 20 gives 320; 100 gives 1600, cut to 1024.
  const int window = std::clamp(static_cast<int>(masses.nominalSd * 16), kMinWindow, kMaxWindow);
  const bool second = !massSd.empty();
  Moments r(window, second), scratch(window, second);
  // A single peak of abundance 1 with zero moments is the neutral element of the convolution, and
  // its centroid is 0.
  r.a[0] = 1;
  r.length = 1;
  double centroid = 0;
  int shift = 0, offset = 0;
  for (const FormulaItem& item : std::span(items, static_cast<size_t>(kFormulaItemCapacity))) {
    if (item.symbol[0] == '\0') break;
    if (item.count <= 0) continue;
    const IsotopeRecord* iso = FindIsotopes(tables, item);
    if (iso == nullptr) return -1;
    shift += MultiplyElement(r, centroid, *iso, item.count, window, scratch);
    offset += iso->off * item.count;
  }

  std::fill(peakIndex.begin(), peakIndex.end(), 0);
  double maxA = 0;
  for (int k = 0; k < r.length; ++k) maxA = std::max(maxA, r.a[static_cast<size_t>(k)]);
  double sumM = 0, sumA = 0, sumKA = 0;
  if (maxA != 0) {
    for (int k = 0; k < r.length; ++k) {
      const size_t i = static_cast<size_t>(k);
      if (!(r.a[i] > 0)) continue;
      // Order matters: the sums need the raw moments, the deviation needs the mean defect just
      // stored in m and the abundance before it is scaled to the maximum.
      sumM += r.m[i];
      sumA += r.a[i];
      sumKA += k * r.a[i];
      r.m[i] /= r.a[i];
      if (second) {
        const double v = r.v[i] / r.a[i];
        // The variance is the mean square less the squared mean; rounding can push it just below
        // zero, which would make the root NaN.
        r.v[i] = v < r.m[i] * r.m[i] ? 0.0 : std::sqrt(v - r.m[i] * r.m[i]);
      }
      r.a[i] /= maxA;
    }
  }
  result.meanDefect = sumA > 0 ? sumM / sumA : 0;
  double patternCentroid = sumA > 0 ? sumKA / sumA : 0;

  // A base of 1000000 gives 5e-9, which stands; a base of 1000 gives 5e-6, which is lowered to
  // 5e-8. A base of 0 gives infinity and ends at the same limit.
  double threshold = thresholdBase >= 0 ? 0.5 / (100 * thresholdBase) : thresholdPercent / 100;
  threshold = std::min(threshold, kMaxRelativeThreshold);
  int first = 0;
  while (first < r.length && !(r.a[static_cast<size_t>(first)] >= threshold)) ++first;
  int used = 0;
  if (first < r.length) {
    used = std::min(r.length - first, capacity);
    // Dropping leading peaks raises the shift and lowers the centroid by the same number, so the
    // average mass is unaffected.
    shift += first;
    patternCentroid -= first;
  }
  for (int k = 0; k < capacity; ++k) {
    const size_t o = static_cast<size_t>(k);
    const bool inside = k < used;
    const size_t i = static_cast<size_t>(first + k);
    abundance[o] = inside ? r.a[i] : 0.0;
    mass[o] = inside ? r.m[i] : 0.0;
    if (second) massSd[o] = inside ? r.v[i] : 0.0;
  }
  result.shift = shift;
  result.offset = offset;
  // The whole-number mass of output index 0. With a base of 102, peak 1 with mean defect 0.05 gets
  // the mass 103.05.
  const double base = static_cast<double>(result.nominalMass) + shift + offset;
  result.averageMass = base + result.meanDefect + patternCentroid;
  int listed = 0;
  for (int k = 0; k < used; ++k) {
    const size_t o = static_cast<size_t>(k);
    // Indexes are listed in ascending order, and the places after the last one keep the 0 set
    // earlier, so only the returned count tells where the list ends.
    if (abundance[o] > threshold) peakIndex[static_cast<size_t>(listed++)] = k;
    if (abundance[o] > 0) mass[o] = base + k + mass[o];
  }
  return listed;
}

}  // namespace chem
