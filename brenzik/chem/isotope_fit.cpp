/*
 * Fits a measured spectrum as a sum of shifted copies of one isotope pattern and prepares the fit
 * and its residuals for plotting. FitIsotopePatternLsq turns the flag bits into rows, components
 * and tested positions, fills a column-major matrix and passes it with the observations to
 * MinfitSvd, which overwrites both. Small singular values are dropped, the coefficients are summed
 * over the kept ones, and the error figures follow from them. Display scaling comes last because
 * it may divide the caller's spectrum in place.
 */
#include "brenzik/chem/isotope_fit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace brenzik {
namespace {

double MachineEpsilon() {
  // Halving stops at the smallest power of two that still changes 1.0 when added, 2^-52 for IEEE
  // doubles.
  double eps = 1.0;
  while (1.0 + eps / 2 != 1.0) eps /= 2;
  return eps;
}

// A sign of 0 counts as positive, so f - g below adds two magnitudes even at f = 0 and the
// reflection vector cannot vanish by cancellation.
double WithSign(double magnitude, double sign) { return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

}  // namespace

int MinfitSvd(int m, int n, std::vector<double>& a, std::vector<double>& w, std::vector<double>& y, std::vector<double>& v) {
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(j) * static_cast<size_t>(m) + static_cast<size_t>(i)]; };
  auto V = [&](int i, int j) -> double& { return v[static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)]; };
  w.assign(static_cast<size_t>(n), 0.0);
  v.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  std::vector<double> e(static_cast<size_t>(n), 0.0);  // superdiagonal
  const double eps = MachineEpsilon();

  // Householder reduction to bidiagonal form; the left reflections also act on y.
  double g = 0, scale = 0, norm = 0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    // scale and g still hold the row reflection of the previous pass, so e[i] is the element above
    // w[i]. On the first pass both are 0, and the split search further down relies on that e[0] =
    // 0.
    e[static_cast<size_t>(i)] = scale * g;
    g = scale = 0;
    if (i < m) {
      // Dividing by the column's absolute sum keeps the squares from overflowing or underflowing.
      // A column of zeros needs no reflection and leaves w[i] at 0.
      for (int k = i; k < m; ++k) scale += std::fabs(A(k, i));
      if (scale != 0) {
        double s = 0;
        for (int k = i; k < m; ++k) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        const double f = A(i, i);
        // g takes the sign opposite to f. For a column (3, 4) the scale is 7, f = 3/7, s = 25/49
        // and g = -5/7, so w[i] becomes -5; negative values are turned positive only after
        // convergence.
        g = -WithSign(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          double t = 0;
          for (int k = i; k < m; ++k) t += A(k, i) * A(k, j);
          const double ff = t / h;
          for (int k = i; k < m; ++k) A(k, j) += ff * A(k, i);
        }
        double t = 0;
        for (int k = i; k < m; ++k) t += A(k, i) * y[static_cast<size_t>(k)];
        const double ff = t / h;
        for (int k = i; k < m; ++k) y[static_cast<size_t>(k)] += ff * A(k, i);
        for (int k = i; k < m; ++k) A(k, i) *= scale;
      }
    }
    w[static_cast<size_t>(i)] = scale * g;
    g = scale = 0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(A(i, k));
      if (scale != 0) {
        double s = 0;
        for (int k = l; k < n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        const double f = A(i, l);
        g = -WithSign(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, l) = f - g;
        // The tail of e serves as scratch space here. Each of these entries gets its real value at
        // the top of the loop when i reaches it.
        for (int k = l; k < n; ++k) e[static_cast<size_t>(k)] = A(i, k) / h;
        for (int j = l; j < m; ++j) {
          double t = 0;
          for (int k = l; k < n; ++k) t += A(j, k) * A(i, k);
          for (int k = l; k < n; ++k) A(j, k) += t * e[static_cast<size_t>(k)];
        }
        for (int k = l; k < n; ++k) A(i, k) *= scale;
      }
    }
    // The largest |w| + |e| measures the size of the matrix; the tolerance for treating an element
    // as zero is taken from it.
    norm = std::max(norm, std::fabs(w[static_cast<size_t>(i)]) + std::fabs(e[static_cast<size_t>(i)]));
  }

  // Accumulation of the right-hand transformations into V.
  for (int i = n - 1, l = n; i >= 0; --i) {
    if (i < n - 1) {
      // g is the superdiagonal element right of w[i]. Where it is 0, no row reflection took place
      // and V only gains a unit row and column.
      if (g != 0) {
        for (int j = l; j < n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;  // two divisions avoid underflow
        for (int j = l; j < n; ++j) {
          double s = 0;
          for (int k = l; k < n; ++k) s += A(i, k) * V(k, j);
          for (int k = l; k < n; ++k) V(k, j) += s * V(k, i);
        }
      }
      for (int j = l; j < n; ++j) V(i, j) = V(j, i) = 0;
    }
    V(i, i) = 1;
    g = e[static_cast<size_t>(i)];
    l = i;
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR; the left rotations act
  // on y.
  const double tolerance = eps * norm;
  for (int k = n - 1; k >= 0; --k) {
    for (int iteration = 0;; ++iteration) {
      int l = k;
      bool cancel = true;
      // Looks upwards for the start l of a block that can be treated alone: either e[l] is
      // negligible and the matrix splits there, or w[l-1] is negligible and e[l] must first be
      // rotated away.
      for (; l >= 0; --l) {
        if (std::fabs(e[static_cast<size_t>(l)]) <= tolerance) {
          cancel = false;
          break;
        }
        if (std::fabs(w[static_cast<size_t>(l) - 1]) <= tolerance) break;  // e[0] is 0, so l > 0 here
      }
      if (cancel) {
        // w[l-1] is negligible: e[l] is chased away by rotations from the left.
        const int l1 = l - 1;
        double c = 0, s = 1;
        for (int i = l; i <= k; ++i) {
          const double f = s * e[static_cast<size_t>(i)];
          e[static_cast<size_t>(i)] *= c;
          if (std::fabs(f) <= tolerance) break;
          const double gg = w[static_cast<size_t>(i)];
          const double h = std::hypot(f, gg);
          w[static_cast<size_t>(i)] = h;
          c = gg / h;
          s = -f / h;
          const double y1 = y[static_cast<size_t>(l1)], z1 = y[static_cast<size_t>(i)];
          y[static_cast<size_t>(l1)] = y1 * c + z1 * s;
          y[static_cast<size_t>(i)] = -y1 * s + z1 * c;
        }
      }
      double z = w[static_cast<size_t>(k)];
      if (l == k) {
        if (z < 0) {
          // Singular values are returned non-negative. Flipping the column of V makes up for the
          // sign, so the product of the factors is unchanged and y needs no change.
          w[static_cast<size_t>(k)] = -z;
          for (int j = 0; j < n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      // The convergence test comes first, so 30 sweeps are made before giving up. The result
      // counts from 1, which keeps failure at k = 0 distinct from success.
      if (iteration == 30) return k + 1;
      // Shift from the bottom 2 x 2 minor.
      double x = w[static_cast<size_t>(l)];
      const int k1 = k - 1;
      double yy = w[static_cast<size_t>(k1)];
      double gg = e[static_cast<size_t>(k1)];
      double h = e[static_cast<size_t>(k)];
      // With l < k the search has found e[k], w[k-1] and w[l] above the tolerance; these are the
      // divisors of the shift.
      double f = ((yy - z) * (yy + z) + (gg - h) * (gg + h)) / (2 * h * yy);
      gg = std::hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((yy / (f + WithSign(gg, f))) - h)) / x;
      double c = 1, s = 1;
      for (int j = l; j <= k1; ++j) {
        const int i = j + 1;
        gg = e[static_cast<size_t>(i)];
        yy = w[static_cast<size_t>(i)];
        h = s * gg;
        gg = c * gg;
        z = std::hypot(f, h);
        e[static_cast<size_t>(j)] = z;
        c = f / z;
        s = h / z;
        f = x * c + gg * s;
        gg = gg * c - x * s;
        h = yy * s;
        yy *= c;
        // Rotations from the right are collected in V, those from the left further down act on y.
        // Exchanging them would break the pairing of y[k] with column k of V.
        for (int jj = 0; jj < n; ++jj) {
          const double xv = V(jj, j), zv = V(jj, i);
          V(jj, j) = xv * c + zv * s;
          V(jj, i) = zv * c - xv * s;
        }
        z = std::hypot(f, h);
        w[static_cast<size_t>(j)] = z;
        // When z is 0 any rotation will do, and c and s simply keep their values from the
        // right-hand rotation.
        if (z != 0) {
          c = f / z;
          s = h / z;
        }
        f = c * gg + s * yy;
        x = c * yy - s * gg;
        const double y1 = y[static_cast<size_t>(j)], z1 = y[static_cast<size_t>(i)];
        y[static_cast<size_t>(j)] = y1 * c + z1 * s;
        y[static_cast<size_t>(i)] = z1 * c - y1 * s;
      }
      // The first step of the sweep stored its z in e[l], which lies outside the block, so it is
      // cleared again. e[k] receives what is left of the coupling and is tested in the next
      // iteration.
      e[static_cast<size_t>(l)] = 0;
      e[static_cast<size_t>(k)] = f;
      w[static_cast<size_t>(k)] = x;
    }
  }
  return 0;
}

int FitIsotopePatternLsq(const MzFlagArray& flags, std::span<const double> pattern, double cutoff, FitPlacement p,
                         std::span<double> spectrum, double scale, int scaleMode, IsotopeFitResult& r) {
  r = IsotopeFitResult{};
  std::vector<int> rows, components, tested;
  // Ascending m/z fixes the order of rows and components, and so of the coefficients. kFitExcluded
  // removes a position as row and as tested position but not as component: 0x183 gives a component
  // only, 0x103 a component and a row.
  for (int mz = flags.FirstMz(); mz <= flags.LastMz(); ++mz) {
    const uint16_t f = flags.GetFlags(mz);
    if (!(f & kFitActive)) continue;
    if (!(f & kFitExcluded) && !(f & kFitNoRow) && (f & (kFitRowA | kFitRowB))) rows.push_back(mz);
    if (f & kFitComponent) components.push_back(mz);
    if (!(f & kFitNoTest) && !(f & kFitExcluded) && (f & (kFitTestA | kFitTestB))) tested.push_back(mz);
  }
  r.componentCount = static_cast<int>(components.size());
  if (rows.empty() || components.empty()) return kFitNoRowOrComponent;

  // m/z of spectrum[0]. With a = 5, b = 100 and d = 3 it is 102, so m/z 105 is read from
  // spectrum[3].
  const int spectrumBase = p.b + p.a - p.d;
  auto observed = [&](int mz, double& value) {
    const long i = long{mz} - spectrumBase;
    if (i < 0 || i >= static_cast<long>(spectrum.size())) return false;
    value = spectrum[static_cast<size_t>(i)];
    return true;
  };
  // Outside the computed pattern a component contributes 0. With b = c, a component at 100 gives
  // pattern[2] at m/z 102.
  auto patternAt = [&](int mz, int component) {
    const long i = long{mz} + p.c - component - p.b;
    return (i < 0 || i >= static_cast<long>(pattern.size())) ? 0.0 : pattern[static_cast<size_t>(i)];
  };

  const int m = static_cast<int>(rows.size()), n = static_cast<int>(components.size());
  const int ld = std::max(m, n);  // zero rows below the observations when they are fewer
  std::vector<double> a, y, w, v;
  try {
    a.assign(static_cast<size_t>(ld) * static_cast<size_t>(n), 0.0);
    y.assign(static_cast<size_t>(ld), 0.0);
    r.fitted.assign(spectrum.size(), 0.0);
    r.residual.assign(spectrum.size(), 0.0);
    r.componentPositions = components;
    r.coefficients.assign(static_cast<size_t>(n), 0.0);
    r.coefficientErrors.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    r = IsotopeFitResult{};
    return kFitNoMemory;
  }
  for (int g = 0; g < m; ++g) {
    // The column stride is ld, not m, and must equal the row count given to MinfitSvd. A row
    // outside the spectrum keeps an observation of 0.
    for (int f = 0; f < n; ++f) a[static_cast<size_t>(f) * static_cast<size_t>(ld) + static_cast<size_t>(g)] = patternAt(rows[static_cast<size_t>(g)], components[static_cast<size_t>(f)]);
    double value = 0;
    if (observed(rows[static_cast<size_t>(g)], value)) y[static_cast<size_t>(g)] = value;
  }
  const int svd = MinfitSvd(ld, n, a, w, y, v);
  if (svd != 0) return svd;

  const double largest = *std::max_element(w.begin(), w.end());
  // With 4 rows, 1 component, cutoff 0.001 and largest value 2, tau is 2 * 0.001 * 2 = 0.004. If
  // all singular values are 0, tau becomes 1 and they are all dropped instead of being divided by.
  double tau = std::sqrt(static_cast<double>(m) * n) * cutoff * largest;
  if (tau == 0) tau = 1;
  std::vector<bool> kept(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    kept[static_cast<size_t>(k)] = w[static_cast<size_t>(k)] >= tau;
    if (!kept[static_cast<size_t>(k)]) {
      ++r.droppedSingularValues;
      continue;
    }
    // y now holds U^T y, so each kept k adds y[k] / w[k] times column k of V. Leaving out the
    // dropped ones gives the minimum-norm solution.
    const double factor = y[static_cast<size_t>(k)] / w[static_cast<size_t>(k)];
    for (int j = 0; j < n; ++j) r.coefficients[static_cast<size_t>(j)] += factor * v[static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(j)];
  }
  if (r.droppedSingularValues == n) return kFitAllBelowCutoff;

  for (size_t i = 0; i < spectrum.size(); ++i) {
    const int mz = static_cast<int>(i) + spectrumBase;
    for (int f = 0; f < n; ++f) r.fitted[i] += r.coefficients[static_cast<size_t>(f)] * patternAt(mz, components[static_cast<size_t>(f)]);
  }
  // Has no bounds check; callers must have had observed() succeed for the same m/z.
  auto fittedAt = [&](int mz) { return r.fitted[static_cast<size_t>(mz - spectrumBase)]; };

  double s = 0, o = 0;
  for (int mz : rows) {
    double value = 0;
    if (!observed(mz, value)) continue;
    s += (fittedAt(mz) - value) * (fittedAt(mz) - value);
    o += value * value;
  }
  if (o > 0) r.relativeError = std::sqrt(s / o);
  const int keptCount = n - r.droppedSingularValues;
  // Degrees of freedom count the kept singular values, not the components: 6 rows with 2 kept
  // divide by 4. Without a surplus of rows the standard error and the coefficient errors stay 0.
  if (m > keptCount) {
    r.standardError = std::sqrt(s / (m - keptCount));
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < n; ++k) {
        if (!kept[static_cast<size_t>(k)]) continue;
        const double t = v[static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(j)] / w[static_cast<size_t>(k)];
        sum += t * t;
      }
      r.coefficientErrors[static_cast<size_t>(j)] = r.standardError * std::sqrt(sum);
    }
  }
  r.rmsError = std::sqrt(s / m);

  double q = 5e-5;
  bool showResiduals = scaleMode != 0;
  if (!tested.empty()) {
    double sumSq = 0, so = 0, sf = 0, sof = 0, top = -200000, bottom = 0;
    bool any = false;
    std::vector<size_t> inside;
    for (int mz : tested) {
      double value = 0;
      if (!observed(mz, value)) continue;
      const size_t i = static_cast<size_t>(mz - spectrumBase);
      const double residual = value - r.fitted[i];
      r.residual[i] = residual;
      inside.push_back(i);
      sumSq += residual * residual;
      so += value * value;
      sf += r.fitted[i] * r.fitted[i];
      sof += value * r.fitted[i];
      top = std::max(top, residual);
      bottom = any ? std::min(bottom, residual) : residual;
      any = true;
    }
    r.residualRms = std::sqrt(sumSq / static_cast<double>(tested.size()));
    if (so > 0 && sf > 0) {
      // The sine of the angle between observed and fitted values, so a common factor does not
      // matter. Observed (3, 4) against fitted (4, 3) gives 1 - 576/625 and a misfit of 0.28.
      // Rounding can push x slightly below 0, hence the test.
      const double x = 1 - sof * sof / (so * sf);
      r.misfit = x > 0 ? std::sqrt(x) : 0;
    }
    const double smallest = bottom;
    const double negative = std::min(smallest, 0.0);
    // The floor of 5e-5 avoids a division by zero and keeps rounding noise of a perfect fit from
    // being blown up to full height.
    q = std::max({std::fabs(top), std::fabs(negative), 5e-5});
    const bool allRows = std::all_of(tested.begin(), tested.end(), [&](int mz) { return std::find(rows.begin(), rows.end(), mz) != rows.end(); });
    // As many components as rows can reproduce every row, so the residuals carry no information
    // and the centre is set to 0 below.
    const bool exact = allRows && m == n && r.misfit < 5e-5;
    if (exact) showResiduals = false;
    if (!showResiduals) {
      if (smallest < top) {
        // Maps -q..q to 0.125..0.875: a residual of -0.02 with q = 0.04 becomes 0.3125.
        for (size_t i : inside) r.residual[i] = 0.375 * r.residual[i] / q + 0.5;
        r.residualCentre = 0.5;
        r.residualScale = 0.375 / q;
      }
      if (exact) r.residualCentre = 0;
    } else {
      q *= scale;
      if (smallest < top) {
        for (size_t i : inside) r.residual[i] *= scale;
        r.residualCentre = 0.5;
      }
    }
    // Display normalisation.
    double fmax = 0;
    for (double f : r.fitted) fmax = std::max(fmax, f);
    // Leaves room for residuals on both sides of 0.5. With q = 0.8 after scaling, fmax is at least
    // 1.6, and a residual of 0.8 ends at 0.8 / 1.6 + 0.5 = 1.
    if (showResiduals) fmax = std::max(fmax, 2 * q);
    if (fmax > 1) {
      for (double& f : r.fitted) f /= fmax;
      for (double& x : spectrum) x /= fmax;
      // The residuals were mapped before the spectrum shrank, so their factor relative to the new
      // spectrum grows by fmax.
      r.residualScale *= fmax;
    }
    if (showResiduals) {
      for (size_t i : inside) r.residual[i] = (fmax > 1 ? r.residual[i] / fmax : r.residual[i]) + 0.5;
      // Here residuals and spectrum were divided by the same fmax, so their ratio is just scale
      // again.
      r.residualScale = scale;
    }
    return 0;
  }
  // Without tested positions there are no residuals to plot; only fit and spectrum are brought
  // down to a maximum of 1.
  double fmax = 0;
  for (double f : r.fitted) fmax = std::max(fmax, f);
  if (fmax > 1) {
    for (double& f : r.fitted) f /= fmax;
    for (double& x : spectrum) x /= fmax;
    r.residualScale *= fmax;
  }
  return 0;
}

}  // namespace brenzik
