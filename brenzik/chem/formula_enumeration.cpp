// Formula enumeration: every composition within the element constraints whose mass falls in
// the engine's window and whose ring-plus-double-bond value is possible. The constraints
// come in enumeration order, e0 changing fastest; candidates are stored in that order.
// Ring-plus-double-bond values are held doubled and shifted: V = sum of count x
// (valence - 2), so RDB = V / 2 + 1 (V = -2 saturated, V = -3 an odd-electron ion).

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "brenzik/chem/formula_engine.h"
#include "common/chem/isotope_pattern.h"

namespace brenzik {
namespace {

constexpr int kMinimumV = -3;

// The isotope pattern of a formula text with the listing parameters of the enumerations.
struct Pattern {
  std::vector<double> a = std::vector<double>(kPatternBins), m = std::vector<double>(kPatternBins);
  std::vector<int32_t> peaks = std::vector<int32_t>(kPatternBins);
  int listed = -1;
  chem::IsotopePatternResult result;
  explicit Pattern(const std::string& formula) {
    listed = chem::ComputeIsotopePattern(chem::InterpreterElementTables(), formula, a, m, {}, peaks, 100, 0.01, result);
  }
  // Index of the first bin with relative abundance 1 (the tallest), -1 without listed peaks.
  int Tallest() const {
    if (listed <= 0) return -1;
    for (int k = 0; k < kPatternBins; ++k) {
      if (a[static_cast<size_t>(k)] == 1.0) return k;
    }
    return -1;
  }
};

std::string RowFormula(const int16_t* row, const std::vector<FormulaConstraint>& constraints) {
  std::string text;
  FormulaEngine::FormatFormula(row, static_cast<int>(constraints.size()), constraints, 0, text);
  return text;
}

// The largest V the elements before `k` can add, per k: every element at the count of its
// range that raises V most. The lowest-valence correction of RdbValue only lowers V, so a
// row whose fixed part plus this stays below the least V accepted is refused whatever the
// faster counts are. Empty when a lowest valence lies above the highest (the bound would not
// hold).
std::vector<int> HighestVBelow(const std::vector<FormulaConstraint>& c) {
  std::vector<int> v(c.size() + 1, 0);
  for (size_t k = 0; k < c.size(); ++k) {
    if (c[k].rdb_val_shift > 0) return {};
    v[k + 1] = v[k] + std::max(c[k].min * c[k].rdb_val, c[k].max * c[k].rdb_val);
  }
  return v;
}

// Narrows [first, last] to the counts of an element of V step `v` with which `reach` (the
// fixed part of V plus the most the faster elements add) plus count x v can still be
// accepted; false when none can.
inline bool FitVRange(int reach, int v, int& first, int& last) {
  constexpr int kLeastV = -3;
  const int need = kLeastV - reach;  // count x v >= need
  if (v == 0) return need <= 0;
  if (v > 0) {
    const int from = need <= 0 ? -(-need / v) : (need + v - 1) / v;
    first = std::max(first, from);
  } else {
    // count <= need / v, rounded down, with v < 0
    const int to = need >= 0 ? -((need + (-v) - 1) / (-v)) : (-need) / (-v);
    last = std::min(last, to);
  }
  return first <= last;
}

}  // namespace

void FormulaEngine::SetValenceFlags(const std::vector<FormulaConstraint>& constraints) {
  std::fill(std::begin(valenceFlags), std::end(valenceFlags), 0);
  for (size_t i = 0; i < constraints.size() && i < std::size(valenceFlags); ++i) {
    const auto& c = constraints[i];
    valenceFlags[i] = (std::string_view(c.elname, std::min<size_t>(2, std::char_traits<char>::length(c.elname))) == "O" ||
                       c.rdb_val_shift != 0)
                          ? 1
                          : 0;
  }
}

int FormulaEngine::RdbValue(const int16_t* row, const std::vector<FormulaConstraint>& constraints) const {
  int v = 0, flagged = 0, lowest = 0;
  for (size_t i = 0; i < constraints.size(); ++i) {
    if (row[i] < 0) return 10;
    const int flag = i < std::size(valenceFlags) ? valenceFlags[i] : 0;
    v += row[i] * constraints[i].rdb_val;
    flagged += row[i] * flag;
    lowest += row[i] * constraints[i].rdb_val_shift * flag;
  }
  return flagged == 1 ? v + lowest : v;
}

int FormulaEngine::RdbHigh(const int16_t* row, const std::vector<FormulaConstraint>& constraints) {
  int v = 0;
  for (size_t i = 0; i < constraints.size(); ++i) v += row[i] * constraints[i].rdb_val;
  return v;
}

int FormulaEngine::RdbLow(const int16_t* row, const std::vector<FormulaConstraint>& constraints) {
  int v = 0;
  for (size_t i = 0; i < constraints.size(); ++i) v += row[i] * (constraints[i].rdb_val + constraints[i].rdb_val_shift);
  return std::max(v, kMinimumV);
}

bool FormulaEngine::AcceptRow(const int16_t* row, const std::vector<FormulaConstraint>& constraints) const {
  const int v = RdbValue(row, constraints);
  return v >= kMinimumV && !(v == kMinimumV && lossMode == 1);
}

// Appends a row; returns -1 when the candidate limit is reached, else 0.
int FormulaEngine::StoreRow(const int16_t* row, int n, std::vector<int16_t>& buffer) {
  std::copy(row, row + n, buffer.begin() + static_cast<ptrdiff_t>(storedCount) * n);
  ++storedCount;
  return storedCount >= candidateLimit_ ? -1 : 0;
}

void FormulaEngine::EndEnumeration(int result) {
  if (result == -1) {
    message = "Too Many Formulas, A Partial Listing Is Shown";
    partialList = 1;
  }
  if (searchHook) searchHook(3);
}

namespace {

// What the odometer walks: constraints, their single-precision masses, the bound and the
// window on the running mass.
struct Walk {
  const std::vector<FormulaConstraint>& c;
  std::vector<float> mass;
  std::vector<int16_t> row;
  float bound;
};

}  // namespace

namespace {

// The running mass of a row as the odometer forms it: single-precision products added from
// the slowest element to the fastest, then the offset.
float RunningMass(const int16_t* row, const std::vector<float>& mass, float offset) {
  float above = 0;
  for (size_t k = mass.size(); k-- > 0;) above = above + static_cast<float>(row[k]) * mass[k];
  return offset + above;
}

// Every row within the window, found heaviest element first with the lightest one's counts
// computed from the remaining window, then sorted into odometer order. Gives the rows the
// odometer walk stores, in its order, far faster. Returns false when more than `limit` rows
// are found (the walk then decides which ones a partial listing keeps).
bool FastExactRows(const std::vector<FormulaConstraint>& c, const std::vector<float>& mass, float offset, float lo,
                   float hi, size_t limit, const std::function<bool(const int16_t*)>& accept,
                   const std::function<bool()>& stop, float bound, std::vector<std::vector<int16_t>>& rows) {
  const size_t n = c.size();
  std::vector<size_t> byMass(n);
  for (size_t i = 0; i < n; ++i) byMass[i] = i;
  std::sort(byMass.begin(), byMass.end(), [&](size_t a, size_t b) { return c[a].exact_wt > c[b].exact_wt; });
  if (c[byMass[n - 1]].exact_wt <= 0) return false;
  // Lightest and heaviest possible mass of the elements after position p in byMass.
  std::vector<double> restMin(n + 1, 0.0), restMax(n + 1, 0.0);
  for (size_t p = n; p-- > 0;) {
    restMin[p] = restMin[p + 1] + c[byMass[p]].min * c[byMass[p]].exact_wt;
    restMax[p] = restMax[p + 1] + c[byMass[p]].max * c[byMass[p]].exact_wt;
  }
  // The most V the elements from position p on can add; empty when that bound cannot be
  // had (see HighestVBelow).
  std::vector<FormulaConstraint> heaviestFirst(n);
  for (size_t p = 0; p < n; ++p) heaviestFirst[n - 1 - p] = c[byMass[p]];
  const std::vector<int> below = HighestVBelow(heaviestFirst);
  std::vector<int> restV;
  if (!below.empty()) {
    restV.assign(n + 1, 0);
    for (size_t p = 0; p <= n; ++p) restV[p] = below[n - p];
  }
  std::vector<int16_t> row(n);
  const double slack = 1e-3 + 1e-5 * std::max(std::fabs(static_cast<double>(lo)), std::fabs(static_cast<double>(hi)));
  const double dlo = static_cast<double>(lo) - static_cast<double>(offset) - slack;
  const double dhi = static_cast<double>(hi) - static_cast<double>(offset) + slack;
  bool ok = true;
  unsigned visits = 0;
  auto walk = [&](auto&& self, size_t p, double sum, int vSum) -> void {
    if (!ok) return;
    if ((++visits & 0x3ff) == 0 && stop()) {
      ok = false;
      return;
    }
    const size_t e = byMass[p];
    const double m = c[e].exact_wt;
    int vFirst = c[e].min, vLast = c[e].max;
    if (!restV.empty() && !FitVRange(vSum + restV[p + 1], c[e].rdb_val, vFirst, vLast)) return;
    if (p + 1 == n) {
      const double first = std::max<double>(vFirst, std::ceil((dlo - sum) / m));
      const double last = std::min<double>(vLast, std::floor((dhi - sum) / m));
      for (double v = first; v <= last && ok; ++v) {
        row[e] = static_cast<int16_t>(v);
        const float q = RunningMass(row.data(), mass, offset);
        if (q >= lo && q <= hi && q <= bound && accept(row.data())) {
          rows.push_back(row);
          if (rows.size() > limit) ok = false;
        }
      }
      return;
    }
    // Counts too small for the heaviest rest to reach the window are skipped.
    const double reachable = std::ceil((dlo - sum - restMax[p + 1]) / m);
    const int first = reachable > vFirst ? static_cast<int>(std::min<double>(reachable, vLast + 1.0)) : vFirst;
    for (int v = first; v <= vLast && ok; ++v) {
      const double s = sum + v * m;
      if (s + restMin[p + 1] > dhi) break;
      row[e] = static_cast<int16_t>(v);
      self(self, p + 1, s, vSum + v * c[e].rdb_val);
    }
  };
  walk(walk, 0, 0.0, 0);
  if (!ok) return false;
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
  });
  return true;
}

}  // namespace

int FormulaEngine::RunExactEnumeration(double targetMass, const std::vector<FormulaConstraint>& constraints,
                                       std::vector<int16_t>& buffer) {
  storedCount = 0;
  const int n = static_cast<int>(constraints.size());
  if (n == 0 || n > kMaxEnumeratedElements) return 0;
  candidateLimit_ = std::min(kCountBufferSize / n, kMaxCandidates);
  if (static_cast<int>(buffer.size()) < candidateLimit_ * n) buffer.assign(static_cast<size_t>(kCountBufferSize), 0);

  const float x = static_cast<float>(targetMass);
  const float hw = static_cast<float>((high - low) / 2);
  Walk w{constraints, std::vector<float>(static_cast<size_t>(n)), std::vector<int16_t>(static_cast<size_t>(n)), 0};
  float allowance = 0;
  bool negative = false;
  for (int i = 0; i < n; ++i) {
    w.mass[static_cast<size_t>(i)] = static_cast<float>(constraints[static_cast<size_t>(i)].exact_wt);
    if (constraints[static_cast<size_t>(i)].min < 0) {
      allowance += static_cast<float>(-constraints[static_cast<size_t>(i)].min) * w.mass[static_cast<size_t>(i)];
      negative = true;
    }
  }
  w.bound = x + hw + allowance;
  const float lo = static_cast<float>(low), hi = static_cast<float>(high);
  const float offsetF = static_cast<float>(massOffset);
  int result = 0;
  const auto stop = [this] { return StopRequested(); };

  std::vector<float> minBelow(static_cast<size_t>(n) + 1, 0);
  std::vector<double> maxBelow(static_cast<size_t>(n) + 1, 0);
  bool massive = true;  // every element has a mass: counts can be reckoned from masses
  for (int k = 0; k < n; ++k) {
    const auto& ck = constraints[static_cast<size_t>(k)];
    minBelow[static_cast<size_t>(k) + 1] = minBelow[static_cast<size_t>(k)] + static_cast<float>(ck.min) * w.mass[static_cast<size_t>(k)];
    maxBelow[static_cast<size_t>(k) + 1] = maxBelow[static_cast<size_t>(k)] + ck.max * ck.exact_wt;
    massive = massive && ck.exact_wt > 0;
  }
  // Mass skips are reckoned in double precision with a margin well above the
  // single-precision error of the running mass.
  const double margin = 1e-3 + 1e-5 * std::max(std::fabs(low), std::fabs(high));
  const double lowest = low - massOffset - margin;

  if (!negative && massive) {
    const auto accept = [&](const int16_t* row) { return AcceptRow(row, constraints); };
    std::vector<std::vector<int16_t>> rows;
    if (FastExactRows(constraints, w.mass, offsetF, lo, hi, static_cast<size_t>(candidateLimit_ - 1), accept, stop,
                      std::numeric_limits<float>::infinity(), rows)) {
      for (const auto& row : rows) StoreRow(row.data(), n, buffer);
      EndEnumeration(0);
      return storedCount;
    }
    // A partial list: the rows the odometer walk stores, in its order, found by fixing a slow
    // element's counts one after the other while more rows share the fixed counts than the
    // list has room for.
    std::vector<FormulaConstraint> fixed = constraints;
    bool full = false;
    auto fill = [&](auto&& self, int k, double exactAbove) -> bool {
      if (StopRequested()) return false;
      rows.clear();
      const size_t room = static_cast<size_t>(candidateLimit_ - storedCount);
      if (FastExactRows(fixed, w.mass, offsetF, lo, hi, room, accept, stop, w.bound, rows)) {
        for (const auto& row : rows) full = StoreRow(row.data(), n, buffer) < 0;
        return !full;
      }
      if (k < 0 || StopRequested()) return false;
      FormulaConstraint& ck = fixed[static_cast<size_t>(k)];
      const int from = constraints[static_cast<size_t>(k)].min, to = constraints[static_cast<size_t>(k)].max;
      for (int count = from; count <= to; ++count) {
        const double here = exactAbove + count * ck.exact_wt;
        if (here + minBelow[static_cast<size_t>(k)] > high - massOffset + margin) break;
        ck.min = ck.max = count;
        if (!self(self, k - 1, here)) return false;
      }
      ck.min = from;
      ck.max = to;
      return true;
    };
    fill(fill, n - 1, 0.0);
    if (StopRequested()) storedCount = 0;
    EndEnumeration(full ? -1 : 0);
    return storedCount;
  }

  // The odometer walk (negative minimums), e0 fastest; a level stops once the mass with the
  // faster elements at their minimums exceeds the bound. Counts with which even the faster
  // elements at their maximums stay below the window are skipped: they store nothing, and
  // the running mass grows with the count, so the walk stores the same rows in the same order.
  unsigned visits = 0;
  bool stopped = false;
  auto walk = [&](auto&& self, int k, float above, double exactAbove) -> bool {
    if ((++visits & 0x3ff) == 0 && StopRequested()) {
      stopped = true;
      return false;
    }
    const auto& ck = constraints[static_cast<size_t>(k)];
    const float mk = w.mass[static_cast<size_t>(k)];
    int first = ck.min;
    if (massive) {
      const double reachable = std::ceil((lowest - exactAbove - maxBelow[static_cast<size_t>(k)]) / ck.exact_wt);
      if (reachable > ck.max) return true;
      if (reachable > first) first = static_cast<int>(reachable);
    }
    for (int count = first; count <= ck.max; ++count) {
      w.row[static_cast<size_t>(k)] = static_cast<int16_t>(count);
      const float here = above + static_cast<float>(count) * mk;
      if (k == 0) {
        const float q = offsetF + here;
        if (q > w.bound) break;
        if (q >= lo && q <= hi && AcceptRow(w.row.data(), constraints) && StoreRow(w.row.data(), n, buffer) < 0) return false;
      } else {
        if (offsetF + here + minBelow[static_cast<size_t>(k)] > w.bound) break;
        if (!self(self, k - 1, here, exactAbove + count * ck.exact_wt)) return false;
      }
    }
    return true;
  };
  if (!walk(walk, n - 1, 0.0f, 0.0) && !stopped) result = -1;
  EndEnumeration(result);
  return storedCount;
}

int FormulaEngine::RunIsotopeSearchEnumeration(double targetMass, const std::vector<FormulaConstraint>& constraints,
                                               std::vector<int16_t>& buffer) {
  isotopeSearchTarget = target;
  storedCount = 0;
  const int n = static_cast<int>(constraints.size());
  if (n == 0 || n > kMaxEnumeratedElements) return 0;
  candidateLimit_ = std::min(kCountBufferSize / n, kMaxCandidates);
  if (static_cast<int>(buffer.size()) < candidateLimit_ * n) buffer.assign(static_cast<size_t>(kCountBufferSize), 0);

  const float x = static_cast<float>(targetMass);
  const float hw = static_cast<float>((high - low) / 2);
  std::vector<float> mass(static_cast<size_t>(n));
  float allowance = 0;
  std::vector<int16_t> row(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    mass[static_cast<size_t>(i)] = static_cast<float>(constraints[static_cast<size_t>(i)].exact_wt);
    if (constraints[static_cast<size_t>(i)].min < 0) allowance += static_cast<float>(-constraints[static_cast<size_t>(i)].min) * mass[static_cast<size_t>(i)];
    row[static_cast<size_t>(i)] = static_cast<int16_t>(constraints[static_cast<size_t>(i)].max);
  }
  // The heaviest formula allowed tells how far above the monoisotopic mass the tallest
  // isotope peak can lie.
  const Pattern heaviest(RowFormula(row.data(), constraints));
  const int tallest = heaviest.Tallest();
  if (tallest >= 0) {
    int reach = tallest;
    for (int k = tallest; k < kPatternBins; ++k) {
      if (heaviest.a[static_cast<size_t>(k)] >= 0.1) reach = k;
    }
    allowance = static_cast<float>(reach);
  }
  const float bound = x + hw + allowance;
  std::vector<float> minBelow(static_cast<size_t>(n) + 1, 0);
  for (int k = 0; k < n; ++k)
    minBelow[static_cast<size_t>(k) + 1] = minBelow[static_cast<size_t>(k)] + static_cast<float>(constraints[static_cast<size_t>(k)].min) * mass[static_cast<size_t>(k)];

  int result = 0;
  bool stopped = false;
  auto walk = [&](auto&& self, int k, float above) -> bool {
    const auto& ck = constraints[static_cast<size_t>(k)];
    for (int count = ck.min; count <= ck.max; ++count) {
      row[static_cast<size_t>(k)] = static_cast<int16_t>(count);
      const float here = above + static_cast<float>(count) * mass[static_cast<size_t>(k)];
      if (k == 0) {
        if (static_cast<float>(massOffset) + here > bound) break;
        if (StopRequested()) {
          stopped = true;
          return false;
        }
        const Pattern p(RowFormula(row.data(), constraints));
        const int t = p.Tallest();
        if (t < 0) continue;
        const double m = p.m[static_cast<size_t>(t)];
        if (m >= x - hw && m <= x + hw && AcceptRow(row.data(), constraints) && StoreRow(row.data(), n, buffer) < 0) return false;
      } else {
        if (static_cast<float>(massOffset) + here + minBelow[static_cast<size_t>(k)] > bound) break;
        if (!self(self, k - 1, here)) return false;
      }
    }
    return true;
  };
  if (!walk(walk, n - 1, 0.0f) && !stopped) result = -1;
  EndEnumeration(result);
  return storedCount;
}

int FormulaEngine::RunNominalEnumeration(int nominalTarget, const std::vector<FormulaConstraint>& constraints,
                                         std::vector<int16_t>& buffer) {
  storedCount = 0;
  const int n = static_cast<int>(constraints.size());
  if (n == 0 || n > kMaxEnumeratedElements || nominalTarget < 0) return 0;
  candidateLimit_ = std::min(kCountBufferSize / n, kMaxCandidates);
  if (static_cast<int>(buffer.size()) < candidateLimit_ * n) buffer.assign(static_cast<size_t>(kCountBufferSize), 0);
  std::vector<int16_t> row(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) row[static_cast<size_t>(i)] = static_cast<int16_t>(constraints[static_cast<size_t>(i)].min);

  auto store = [&]() -> bool {
    if (!AcceptRow(row.data(), constraints)) return true;
    if (decimals > 0) {
      double m = 0;
      for (int i = 0; i < n; ++i) m += row[static_cast<size_t>(i)] * constraints[static_cast<size_t>(i)].exact_wt;
      if (m < low || m > high) return true;
    }
    const bool full = StoreRow(row.data(), n, buffer) < 0;
    if (storedCount % 50 == 0 && searchHook) searchHook(2);
    return !full;
  };
  // Element k shares the remainder r with the faster elements.
  unsigned visits = 0;
  bool stopped = false;
  auto walk = [&](auto&& self, int k, int64_t r) -> bool {
    if ((++visits & 0x3ff) == 0 && StopRequested()) {
      stopped = true;
      return false;
    }
    const auto& ck = constraints[static_cast<size_t>(k)];
    const int64_t wt = ck.wt;
    for (int64_t i = 0; ck.min + i <= ck.max; ++i) {
      const int64_t used = i * wt;
      if (used > r) break;
      row[static_cast<size_t>(k)] = static_cast<int16_t>(ck.min + i);
      if (used == r) {
        const bool go = store();
        row[static_cast<size_t>(k)] = static_cast<int16_t>(ck.min);
        if (!go) return false;
        break;
      }
      if (k > 0 && !self(self, k - 1, r - used)) return false;
      if (wt <= 0) break;  // a massless entry cannot share a remainder
    }
    row[static_cast<size_t>(k)] = static_cast<int16_t>(ck.min);
    return true;
  };
  const int result = walk(walk, n - 1, nominalTarget) || stopped ? 0 : -1;
  EndEnumeration(result);
  return storedCount;
}

int FormulaEngine::CheckFormulaResults(const std::vector<int16_t>& rows, int count,
                                       const std::vector<FormulaConstraint>& constraints, ListedMass mass) {
  const size_t n = constraints.size();
  for (int r = 0; r < count; ++r) {
    const int16_t* row = rows.data() + static_cast<size_t>(r) * n;
    const int v = RdbValue(row, constraints);
    if (v < kMinimumV) {
      message = " Wrong RDB value\n";
      return 0;
    }
    rdb[static_cast<size_t>(r)] = v;
    rdbHigh[static_cast<size_t>(r)] = RdbHigh(row, constraints);
    rdbLow[static_cast<size_t>(r)] = RdbLow(row, constraints);
    if (mass == ListedMass::kExact) {
      double m = 0;
      for (size_t i = 0; i < n; ++i) m += row[i] * constraints[i].exact_wt;
      masses[static_cast<size_t>(r)] = m + massOffset;
    } else {
      const Pattern p(RowFormula(row, constraints));
      const int t = p.Tallest();
      masses[static_cast<size_t>(r)] = t < 0 ? -1 : p.m[static_cast<size_t>(t)] + massOffset;
    }
  }
  return 1;
}

}  // namespace brenzik
