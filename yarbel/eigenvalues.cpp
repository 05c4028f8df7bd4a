// Householder reduction and implicit-shift QL, eigenvalues only. Sums run in long double,
// the widest the machine offers; results are stored as doubles.

#include "yarbel/eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace yarbel {

// Computes the eigenvalues of a symmetric matrix in two stages that share the vectors d and e.
// SymmetricEigenvalues copies the caller's matrix into a work matrix counted from 1,
// ReduceToTridiagonal leaves the diagonal in d and the off-diagonal in e, and
// TridiagonalQlEigenvalues turns d into the eigenvalues, which are then sorted. Hypotenuse serves
// the rotations of the second stage; it divides by the larger magnitude, so only a ratio of at
// most 1 is squared.
double Hypotenuse(double a, double b) {
  const double A = std::fabs(a), B = std::fabs(b);
  if (A > B) return A * std::sqrt(1.0 + (B / A) * (B / A));
  return B == 0.0 ? 0.0 : B * std::sqrt(1.0 + (A / B) * (A / B));
}

// Works from the last row up and reads only the diagonal and the lower triangle. Each pass clears
// row i left of its off-diagonal element and updates the smaller matrix above it.
void ReduceToTridiagonal(UnitOffsetMatrix& a, std::vector<double>& d, std::vector<double>& e) {
  const int n = a.n;
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    long double h = 0;
    if (l > 1) {
      // Scaling keeps the squares in range. A row of zeros needs no reflection and goes straight
      // to e.
      long double scale = 0;
      for (int k = 1; k <= l; ++k) scale += std::fabs(a.at(i, k));
      if (scale == 0) {
        e[i] = a.at(i, l);
      } else {
        for (int k = 1; k <= l; ++k) {
          a.at(i, k) = static_cast<double>(a.at(i, k) / scale);
          h += static_cast<long double>(a.at(i, k)) * a.at(i, k);
        }
        const double f = a.at(i, l);
        // The sign is opposite to f so that f - g adds magnitudes and nothing cancels. Row (3, 4)
        // has scale 7, h 25/49 and g -5/7, which makes e[i] -5.
        const double g = f >= 0 ? -std::sqrt(static_cast<double>(h)) : std::sqrt(static_cast<double>(h));
        e[i] = static_cast<double>(scale * g);
        h -= static_cast<long double>(f) * g;
        a.at(i, l) = f - g;
        long double fsum = 0;
        for (int j = 1; j <= l; ++j) {
          a.at(j, i) = static_cast<double>(a.at(i, j) / h);
          long double gsum = 0;
          for (int k = 1; k <= j; ++k) gsum += static_cast<long double>(a.at(j, k)) * a.at(i, k);
          for (int k = j + 1; k <= l; ++k) gsum += static_cast<long double>(a.at(k, j)) * a.at(i, k);
          // The entries of e below i are not final yet and serve as scratch space for the product
          // of matrix and reflection vector.
          e[j] = static_cast<double>(gsum / h);
          fsum += static_cast<long double>(e[j]) * a.at(i, j);
        }
        const long double hh = fsum / (h + h);
        for (int j = 1; j <= l; ++j) {
          const double f2 = a.at(i, j);
          const double g2 = static_cast<double>(e[j] - hh * f2);
          // The inner loop reads e[k] up to k = j, so e[j] must have its corrected value first.
          e[j] = g2;
          for (int k = 1; k <= j; ++k) {
            a.at(j, k) = static_cast<double>(a.at(j, k) - (static_cast<long double>(f2) * e[k] +
                                                            static_cast<long double>(g2) * a.at(i, k)));
          }
        }
      }
    } else {
      e[i] = a.at(i, l);
    }
    d[i] = static_cast<double>(h);
  }
  d[1] = 0;
  e[1] = 0;
  for (int i = 1; i <= n; ++i) d[i] = a.at(i, i);
}

int TridiagonalQlEigenvalues(std::vector<double>& d, std::vector<double>& e, int n) {
  // After the shift e[i] couples rows i and i + 1, and the zero in e[n] closes the last block.
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0;
  for (int l = 1; l <= n; ++l) {
    int iterations = 0;
    int m;
    do {
      for (m = l; m <= n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // Negligible when adding it does not change the sum at double precision.
        const volatile double sum = std::fabs(e[m]) + dd;
        if (sum == dd) break;
      }
      if (m != l) {
        if (iterations++ == 50) return -1;
        // The shift comes from the leading two by two block. With both diagonal values 2 and e[l]
        // 1 it is 1, one of that block's eigenvalues 1 and 3.
        double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
        double r = Hypotenuse(g, 1.0);
        g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
        double s = 1.0, c = 1.0, p = 0.0;
        int i;
        for (i = m - 1; i >= l; --i) {
          const double f = s * e[i];
          const double b = c * e[i];
          r = Hypotenuse(f, g);
          e[i + 1] = r;
          // A zero rotation length splits the matrix here; the sweep is abandoned and the search
          // for a negligible element starts again.
          if (r == 0.0) {
            d[i + 1] -= p;
            e[m] = 0.0;
            break;
          }
          s = f / r;
          c = g / r;
          g = d[i + 1] - p;
          r = static_cast<double>((static_cast<long double>(d[i]) - g) * s + 2.0L * c * b);
          p = s * r;
          d[i + 1] = g + p;
          g = c * r - b;
        }
        // Testing i as well tells the early break from a finished sweep whose last r happens to be
        // zero.
        if (r == 0.0 && i >= l) continue;
        d[l] -= p;
        e[l] = g;
        e[m] = 0.0;
      }
    } while (m != l);
  }
  return 1;
}

int SymmetricEigenvalues(int n, const double* matrix, std::vector<double>& out) {
  out.clear();
  if (n < 1 || matrix == nullptr) return -2;
  try {
    UnitOffsetMatrix a{n, std::vector<double>(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1))};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) a.at(i + 1, j + 1) = matrix[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)];
    }
    std::vector<double> d(static_cast<size_t>(n) + 1), e(static_cast<size_t>(n) + 1);
    ReduceToTridiagonal(a, d, e);
    if (TridiagonalQlEigenvalues(d, e, n) != 1) return -2;
    out.assign(d.begin() + 1, d.end());
    // Exact values: a tolerance in the comparison would not be an ordering at all, and the
    // two smallest values enter the hash key twice.
    std::sort(out.begin(), out.end());
    return 1;
  } catch (const std::bad_alloc&) {
    out.clear();
    return -69;
  }
}

}  // namespace yarbel
