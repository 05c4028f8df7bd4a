// The least-squares fit of isotope patterns: the decomposition and the coefficients against
// the closed-form normal-equation solution on random problems, and the telling cases
// (exact single fit, collinear components, no rows, display normalisation).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "brenzik/chem/isotope_fit.h"

namespace {

using brenzik::FitPlacement;
using brenzik::IsotopeFitResult;
using brenzik::MzFlagArray;

constexpr uint16_t kRow = brenzik::kFitActive | brenzik::kFitRowA;
constexpr uint16_t kComponent = brenzik::kFitActive | brenzik::kFitComponent;
constexpr uint16_t kTest = brenzik::kFitActive | brenzik::kFitTestA;

// Solves the normal equations (A^T A) x = A^T y in long double by Gaussian elimination.
std::vector<long double> NormalEquations(const std::vector<std::vector<double>>& a, const std::vector<double>& y) {
  const size_t m = a.size(), n = a[0].size();
  std::vector<std::vector<long double>> g(n, std::vector<long double>(n + 1, 0));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < m; ++k) g[i][j] += static_cast<long double>(a[k][i]) * a[k][j];
    for (size_t k = 0; k < m; ++k) g[i][n] += static_cast<long double>(a[k][i]) * y[k];
  }
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(g[r][c]) > std::fabs(g[pivot][c])) pivot = r;
    std::swap(g[c], g[pivot]);
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const long double f = g[r][c] / g[c][c];
      for (size_t k = c; k <= n; ++k) g[r][k] -= f * g[c][k];
    }
  }
  std::vector<long double> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = g[i][n] / g[i][i];
  return x;
}

TEST(MinfitSvd, SingularValuesAndSolutionOfRandomProblems) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(rng() % 6);
    const int m = n + static_cast<int>(rng() % 8);
    std::vector<std::vector<double>> rows(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
    std::vector<double> a(static_cast<size_t>(m * n)), y(static_cast<size_t>(m));
    double frobenius = 0;
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) {
        rows[static_cast<size_t>(i)][static_cast<size_t>(j)] = a[static_cast<size_t>(j * m + i)] = u(rng);
        frobenius += a[static_cast<size_t>(j * m + i)] * a[static_cast<size_t>(j * m + i)];
      }
      y[static_cast<size_t>(i)] = u(rng);
    }
    const auto expected = NormalEquations(rows, y);
    std::vector<double> w, v, uty = y;
    ASSERT_EQ(brenzik::MinfitSvd(m, n, a, w, uty, v), 0);
    double sumW2 = 0;
    for (double s : w) {
      EXPECT_GE(s, 0);
      sumW2 += s * s;
    }
    EXPECT_NEAR(sumW2, frobenius, 1e-10 * frobenius);
    // V is orthogonal.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double dot = 0;
        for (int k = 0; k < n; ++k) dot += v[static_cast<size_t>(i * n + k)] * v[static_cast<size_t>(j * n + k)];
        EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-12);
      }
    for (int j = 0; j < n; ++j) {
      double x = 0;
      for (int k = 0; k < n; ++k) x += uty[static_cast<size_t>(k)] / w[static_cast<size_t>(k)] * v[static_cast<size_t>(k * n + j)];
      EXPECT_NEAR(x, static_cast<double>(expected[static_cast<size_t>(j)]), 1e-8 * (1 + std::fabs(x))) << round;
    }
  }
}

// A pattern placed at several m/z values fitted to a spectrum made of it plus noise: the
// coefficients are those of the normal equations, and so are their standard errors.
TEST(IsotopeFit, AgreesWithNormalEquations) {
  const std::vector<double> pattern = {1.0, 0.35, 0.12, 0.03, 0.004};
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.01);
  // m/z 100..110; components at 100, 101, 103 (the molecular ion and hydrogen losses).
  std::vector<uint16_t> flags(11, kRow | kTest);
  for (int c : {0, 1, 3}) flags[static_cast<size_t>(c)] |= kComponent;
  const MzFlagArray array(100, flags);
  std::vector<double> spectrum(11);
  const double truth[] = {0.2, 0.1, 0, 0.6};
  for (int i = 0; i < 11; ++i) {
    for (int c : {0, 1, 3}) {
      const int k = i - c;
      if (k >= 0 && k < 5) spectrum[static_cast<size_t>(i)] += truth[c] * pattern[static_cast<size_t>(k)];
    }
    spectrum[static_cast<size_t>(i)] += noise(rng);
  }
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 11; ++i) {
    std::vector<double> row;
    for (int c : {0, 1, 3}) {
      const int k = i - c;
      row.push_back(k >= 0 && k < 5 ? pattern[static_cast<size_t>(k)] : 0);
    }
    rows.push_back(row);
  }
  const auto expected = NormalEquations(rows, spectrum);
  IsotopeFitResult r;
  std::vector<double> measured = spectrum;
  // Spectrum index i is m/z 100 + i (b + a - d = 100); pattern index m/z - component.
  ASSERT_EQ(brenzik::FitIsotopePatternLsq(array, pattern, 1e-8, FitPlacement{100, 0, 0, 0}, measured, 1, 0, r), 0);
  ASSERT_EQ(r.componentCount, 3);
  EXPECT_EQ(r.componentPositions, (std::vector<int>{100, 101, 103}));
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.coefficients[static_cast<size_t>(j)], static_cast<double>(expected[static_cast<size_t>(j)]), 1e-10);
  double s = 0;
  for (int i = 0; i < 11; ++i) {
    double f = 0;
    for (int j = 0; j < 3; ++j) f += static_cast<double>(expected[static_cast<size_t>(j)]) * rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
    EXPECT_NEAR(r.fitted[static_cast<size_t>(i)], f, 1e-10);
    s += (f - spectrum[static_cast<size_t>(i)]) * (f - spectrum[static_cast<size_t>(i)]);
  }
  EXPECT_NEAR(r.standardError, std::sqrt(s / 8), 1e-12);
  EXPECT_NEAR(r.rmsError, std::sqrt(s / 11), 1e-12);
  EXPECT_GT(r.coefficientErrors[0], 0);
  EXPECT_EQ(r.droppedSingularValues, 0);
  EXPECT_DOUBLE_EQ(r.residualCentre, 0.5);
  for (int i = 0; i < 11; ++i) {
    EXPECT_GE(r.residual[static_cast<size_t>(i)], 0.5 - 0.375 - 1e-12);
    EXPECT_LE(r.residual[static_cast<size_t>(i)], 0.5 + 0.375 + 1e-12);
  }
}

TEST(IsotopeFit, TellingCases) {
  const std::vector<double> pattern = {1.0, 0.2};
  IsotopeFitResult r;
  {
    // One component, one row: observed / pattern value, nothing to show.
    std::vector<double> spectrum = {0.5};
    ASSERT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {kRow | kComponent | kTest}), pattern, 1e-8,
                                            FitPlacement{50, 0, 0, 0}, spectrum, 1, 0, r), 0);
    EXPECT_DOUBLE_EQ(r.coefficients[0], 0.5);
    EXPECT_DOUBLE_EQ(r.residualCentre, 0);
    EXPECT_EQ(r.misfit, 0);
  }
  {
    // Two identical columns: components at 50 and 51 with the pattern {1, 1}, and m/z 51
    // the only row. One singular value is dropped; the coefficients split the intensity.
    const std::vector<double> p = {1.0, 1.0};
    std::vector<double> spectrum = {0, 0.8};
    ASSERT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {kComponent, kRow | kComponent}), p, 1e-8,
                                            FitPlacement{50, 0, 0, 0}, spectrum, 1, 0, r), 0);
    EXPECT_EQ(r.droppedSingularValues, 1);
    EXPECT_NEAR(r.coefficients[0], 0.4, 1e-12);
    EXPECT_NEAR(r.coefficients[1], 0.4, 1e-12);
  }
  {
    // No row: -1, the component count and no output arrays.
    std::vector<double> spectrum = {0.5, 0.1};
    EXPECT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {kComponent, kTest}), pattern, 1e-8, FitPlacement{50, 0, 0, 0},
                                            spectrum, 1, 0, r),
              brenzik::kFitNoRowOrComponent);
    EXPECT_EQ(r.componentCount, 1);
    EXPECT_TRUE(r.coefficients.empty());
    EXPECT_TRUE(r.fitted.empty());
    EXPECT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {}), pattern, 1e-8, FitPlacement{}, spectrum, 1, 0, r),
              brenzik::kFitNoRowOrComponent);
  }
  {
    // A zero pattern: every singular value below the cutoff.
    const std::vector<double> zero = {0.0, 0.0};
    std::vector<double> spectrum = {0.5, 0.1};
    EXPECT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {kRow | kComponent, kRow}), zero, 1e-8, FitPlacement{50, 0, 0, 0},
                                            spectrum, 1, 0, r),
              brenzik::kFitAllBelowCutoff);
  }
  {
    // A fitted maximum above 1: the spectrum comes back divided by it with the fit.
    std::vector<double> spectrum = {4.0, 0.8};
    ASSERT_EQ(brenzik::FitIsotopePatternLsq(MzFlagArray(50, {kRow | kComponent, kRow}), pattern, 1e-8,
                                            FitPlacement{50, 0, 0, 0}, spectrum, 1, 0, r), 0);
    EXPECT_DOUBLE_EQ(r.coefficients[0], 4.0);
    EXPECT_DOUBLE_EQ(r.fitted[0], 1.0);
    EXPECT_DOUBLE_EQ(spectrum[0], 1.0);
    EXPECT_DOUBLE_EQ(spectrum[1], 0.2);
  }
}

}  // namespace
